#pragma once

#include "shell/calculatorengine.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace wj::shell {

// The notebook: the operator's notes of one day, kept in the operator's own settings.
class NotebookDialog : public QDialog
{
    Q_OBJECT

public:
    NotebookDialog(const QString& user, const QDate& day, QWidget* parent = nullptr);

    QString notes() const;
    void setNotes(const QString& text);
    // Stores the notes; empty notes remove the day's entry.
    void save();

    static QString storedNotes(const QString& user, const QDate& day);

private:
    static QString key(const QString& user, const QDate& day);

    QString m_user;
    QDate m_day;
    QPlainTextEdit* m_text;
};

// The calculator: keys on buttons and on the keyboard.
class CalculatorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CalculatorDialog(QWidget* parent = nullptr);

    void press(QChar key);
    QString display() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CalculatorEngine m_engine;
    QLineEdit* m_display;
};

} // namespace wj::shell
