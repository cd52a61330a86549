/*
 * Builds a small modal calendar dialog and turns the picked day into text. A day taken in the
 * calendar accepts the dialog; pick runs it through the message service and then reads the day
 * through dateText.
 */
#include "platform/ui/calendardialog.h"

#include "platform/ui/messageservice.h"

#include <QCalendarWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace wj::ui {

using namespace Qt::Literals::StringLiterals;

CalendarDialog::CalendarDialog(const QDate& start, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"SuiteDatePicker"_s);
    setWindowTitle(u"日期"_s);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(u"calendar"_s);
    m_calendar->setGridVisible(true);
    m_calendar->setSelectedDate(start.isValid() ? start : QDate::currentDate());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_calendar);
    // A click on a day, or Enter, takes it.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    connect(m_calendar, &QCalendarWidget::clicked, this, &QDialog::accept);
}

QDate CalendarDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

QString CalendarDialog::format(const QDate& date)
{
    return date.toString(u"yyyy-M-d"_s);
}

QString CalendarDialog::dateText() const
{
    return format(selectedDate());
}

// Without a field the dialog has no parent window and is not placed. A result other than Accepted
// gives nothing, so the caller can leave its field as it was.
std::optional<QString> CalendarDialog::pick(QWidget* field, const QDate& start)
{
    CalendarDialog dialog(start, field ? field->window() : nullptr);
    // The field's bottom left corner in screen coordinates.
    if (field)
        dialog.move(field->mapToGlobal(QPoint(0, field->height())));
    if (MessageService::current().exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.dateText();
}

} // namespace wj::ui
