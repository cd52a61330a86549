#pragma once

#include "platform/portal/notebook.h"

#include <QDialog>
#include <QString>

class QCalendarWidget;
class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace wj::portal {

// The notebook window: one operator's notes, day by day.
class NotebookDialog : public QDialog
{
    Q_OBJECT

public:
    NotebookDialog(Notebook& notebook, const QString& userName, const QDate& date, QWidget* parent = nullptr);

private:
    void showDay();
    void showNote();
    void addNote();
    void saveNote();
    void deleteNote();
    void report(bool ok);

    Notebook& m_notebook;
    QString m_userName;
    QList<NoteEntry> m_notes;
    QCalendarWidget* m_calendar = nullptr;
    QListWidget* m_list = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_remind = nullptr;
};

// The notebook object the module creates: it is told the system database and
// the operator table, then reminds or shows the notes of an operator and a day
// ("yyyy-mm-dd").
class SuiteNotebook
{
public:
    bool SetDatabase(const QString& connection) { return m_notebook.SetDatabase(connection); }
    bool SetUserTable(const QString& table) { return m_notebook.SetUserTable(table); }
    // A message with the day's reminders; nothing when there are none.
    void Remind(const QString& userName, const QString& date);
    void ShowNotes(const QString& userName, const QString& date, QWidget* owner = nullptr);
    Notebook& notebook() { return m_notebook; }

private:
    Notebook m_notebook;
};

} // namespace wj::portal
