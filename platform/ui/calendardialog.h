#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class QCalendarWidget;

namespace wj::ui {

// The suite's date picker: a small modal calendar titled "日期", shown under a
// date field, starting on the field's date and answering "yyyy-M-d".
class CalendarDialog : public QDialog
{
    Q_OBJECT

public:
    // start: the field's date; an invalid one starts on today.
    explicit CalendarDialog(const QDate& start, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    QDate selectedDate() const;
    // The chosen date as the fields show it ("2025-3-7").
    QString dateText() const;
    static QString format(const QDate& date);

    // Shows the picker under the field (through the message service, so tests answer it)
    // and returns the chosen date's text, or nothing when it was cancelled.
    static std::optional<QString> pick(QWidget* field, const QDate& start);

private:
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace wj::ui
