/*
 * Shows one operator's notes for a chosen day in a window where they can be added, changed and
 * deleted, and puts a day's reminders into a message. A new date in the calendar runs showDay,
 * which reloads m_notes and rebuilds the list, and the list's current row then runs showNote to
 * fill the editor. A list row number is also the index into m_notes, so the two must change
 * together. Changes go to the notebook first and reach the list only afterwards.
 */
#include "platform/portal/ui/suitenotebook.h"

#include "platform/portal/calendar.h"
#include "platform/ui/messageservice.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"备忘录"_s;

// Only the text before the first line break counts, so " Buy milk \nand tea" gives "Buy milk", and
// a note that begins with an empty line is listed as （空） even when text follows.
QString firstLine(const QString& text)
{
    const QString line = text.section(u'\n', 0, 0).trimmed();
    return line.isEmpty() ? u"（空）"_s : line;
}

} // namespace

NotebookDialog::NotebookDialog(Notebook& notebook, const QString& userName, const QDate& date, QWidget* parent)
    : QDialog(parent)
    , m_notebook(notebook)
    , m_userName(userName)
{
    setObjectName(u"NotebookDialog"_s);
    setWindowTitle(kTitle + u" - "_s + userName);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(u"calDate"_s);
    // An invalid date opens the window on today. The list and the editor do not exist yet, so
    // showDay must not be connected before this call.
    m_calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
    m_list = new QListWidget(this);
    m_list->setObjectName(u"lstNotes"_s);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"txtNote"_s);
    m_remind = new QCheckBox(u"当天提醒"_s, this);
    m_remind->setObjectName(u"chkRemind"_s);

    const auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Push buttons in a QDialog are auto-default, so Enter could press one of them; with this
        // off it does not.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* add = button(u"cmdAdd"_s, u"新增"_s);
    QPushButton* save = button(u"cmdSave"_s, u"保存"_s);
    QPushButton* remove = button(u"cmdDelete"_s, u"删除"_s);
    QPushButton* close = button(u"cmdClose"_s, u"关闭"_s);

    connect(m_calendar, &QCalendarWidget::selectionChanged, this, &NotebookDialog::showDay);
    connect(m_list, &QListWidget::currentRowChanged, this, &NotebookDialog::showNote);
    connect(add, &QPushButton::clicked, this, &NotebookDialog::addNote);
    connect(save, &QPushButton::clicked, this, &NotebookDialog::saveNote);
    connect(remove, &QPushButton::clicked, this, &NotebookDialog::deleteNote);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* left = new QVBoxLayout;
    left->addWidget(m_calendar);
    left->addWidget(m_list);
    auto* right = new QVBoxLayout;
    right->addWidget(m_text);
    right->addWidget(m_remind);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {add, save, remove, close})
        buttons->addWidget(b);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);

    // The date was set before the signals were connected, so the first day has to be loaded by
    // hand.
    showDay();
}

// Call it straight after the notebook operation, because the text shown is the notebook's last
// error at this moment.
void NotebookDialog::report(bool ok)
{
    if (!ok)
        ui::MessageService::current().message(m_notebook.lastError(), ui::MessageService::Icon::Warning, kTitle);
}

void NotebookDialog::showDay()
{
    m_notes = m_notebook.notesOn(m_userName, m_calendar->selectedDate());
    m_list->clear();
    for (const NoteEntry& n : std::as_const(m_notes))
        m_list->addItem(firstLine(n.text));
    // With no notes there is no row to select and showNote would not touch the editor, so it is
    // emptied here. Otherwise selecting row 0 fills it through currentRowChanged.
    if (m_notes.isEmpty()) {
        m_text->clear();
        m_remind->setChecked(false);
    } else {
        m_list->setCurrentRow(0);
    }
}

void NotebookDialog::showNote()
{
    // The row is -1 when the list has no current item, and the editor is then left as it is.
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_notes.size())
        return;
    m_text->setPlainText(m_notes[row].text);
    m_remind->setChecked(m_notes[row].remind);
}

// Takes the text and the flag from the editor as they stand. After a failure the day is not
// reloaded, so what was typed stays in the editor.
void NotebookDialog::addNote()
{
    const auto id = m_notebook.add(m_userName, m_calendar->selectedDate(), m_text->toPlainText(),
                                   m_remind->isChecked());
    report(id.has_value());
    if (!id)
        return;
    showDay();
    // showDay selects the first row, and the new note may stand elsewhere in the list, so it is
    // looked up by its id.
    for (int i = 0; i < m_notes.size(); ++i)
        if (m_notes[i].id == *id)
            m_list->setCurrentRow(i);
}

void NotebookDialog::saveNote()
{
    const int row = m_list->currentRow();
    // With no note selected, as on an empty day, saving stores the editor's text as a new note.
    if (row < 0 || row >= m_notes.size())
        return addNote();
    const bool ok = m_notebook.update(m_notes[row].id, m_text->toPlainText(), m_remind->isChecked());
    report(ok);
    if (!ok)
        return;
    // showNote reads from m_notes when the operator comes back to this row, so the copy must
    // follow the stored note. The row is updated in place, which keeps the selection.
    m_notes[row].text = m_text->toPlainText();
    m_notes[row].remind = m_remind->isChecked();
    m_list->item(row)->setText(firstLine(m_notes[row].text));
}

void NotebookDialog::deleteNote()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_notes.size())
        return;
    // The day is read again whether or not the removal worked, so the list shows what the notebook
    // holds.
    report(m_notebook.remove(m_notes[row].id));
    showDay();
}

void SuiteNotebook::Remind(const QString& userName, const QString& date)
{
    const QList<NoteEntry> due = m_notebook.remindersOn(userName, parseDateText(date));
    if (due.isEmpty())
        return;
    QStringList lines{u"今天有 %1 条备忘提醒："_s.arg(due.size())};
    // The number is filled in first and the note's text last, so a "%1" inside a note is shown as
    // written.
    for (int i = 0; i < due.size(); ++i)
        lines << u"%1. %2"_s.arg(i + 1).arg(firstLine(due[i].text));
    ui::MessageService::current().message(lines.join(u'\n'), ui::MessageService::Icon::Information, kTitle);
}

void SuiteNotebook::ShowNotes(const QString& userName, const QString& date, QWidget* owner)
{
    NotebookDialog dialog(m_notebook, userName, parseDateText(date), owner);
    ui::MessageService::current().exec(dialog);
}

} // namespace wj::portal
