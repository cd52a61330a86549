/*
 * Asks for a new name for one payroll item and carries the rename out through an ItemWriter before
 * closing. Typing passes through an event filter that screens characters as they arrive, and
 * confirming checks the complete name again before RenameItem runs. The dialog is accepted only
 * once the rename has succeeded; a refusal or failure leaves it open with the text still there to
 * correct.
 */
#include "items/ui/frmrename_c.h"

#include "items/itemwriter.h"
#include "items/renameitem.h"
#include "platform/core/log.h"
#include "platform/ui/messageservice.h"
#include "shell/statustexts.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

frmRename_c::frmRename_c(db::SuiteDatabase& db, const QList<ItemRow>& rows, int row, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_rows(rows)
{
    setObjectName(u"frmRename_c"_s);
    setWindowTitle(u"重新命名"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);

    m_oldName = new QLineEdit(this);
    m_oldName->setObjectName(u"Text2"_s);
    m_oldName->setEnabled(false);
    // A row outside the list, such as -1 or rows.size(), leaves the old name empty instead of
    // indexing past the end.
    m_oldName->setText(row >= 0 && row < rows.size() ? rows[row].name : QString());
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(u"Text1"_s);
    m_newName->setMaxLength(20);
    m_newName->installEventFilter(this);

    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"Command1"_s);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(u"Command2"_s);
    connect(m_ok, &QPushButton::clicked, this, &frmRename_c::Command1_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"原项目名称："_s, this), 0, 0);
    grid->addWidget(m_oldName, 0, 1);
    grid->addWidget(new QLabel(u"新项目名称："_s, this), 1, 0);
    grid->addWidget(m_newName, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setFixedSize(330, 130);
    m_newName->setFocus();
}

bool frmRename_c::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_newName && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Only a key that yields one printable character is judged, against the text already in
        // the box, so Backspace and the arrows pass. Returning true swallows the key before the
        // line edit sees it.
        if (text.size() == 1 && text.at(0).isPrint() && !renameKeyAllowed(m_newName->text(), text.at(0))) {
            QApplication::beep();
            return true;
        }
    }
    if (watched == m_newName && event->type() == QEvent::KeyRelease) {
        const QString text = m_newName->text();
        // Drops one leading digit per key release: "12ab" becomes "2ab", then "ab" at the next
        // release.
        if (!text.isEmpty() && text.front() >= u'0' && text.front() <= u'9')
            m_newName->setText(text.mid(1));
    }
    return QDialog::eventFilter(watched, event);
}

void frmRename_c::Command1_Click()
{
    QString name = m_newName->text();
    const Prompt refusal = renameRefusal(m_db, m_rows, name);
    // Written back before the refusal is shown, so the box holds the same text that was checked.
    // Pasted text skips the key filter and is first checked here.
    m_newName->setText(name);
    if (!refusal.isEmpty()) {
        ui::MessageService::current().message(refusal.text, ui::MessageService::Icon::None);
        return;
    }
    const QString oldName = m_oldName->text();
    ItemWriter writer(m_db);
    if (const Status renamed = RenameItem(writer, oldName, name); !renamed.ok()) {
        // A refusal is an answer for the user and is not logged; other errors are logged and shown
        // as a warning.
        if (renamed.is(ErrorKind::Refused)) {
            ui::MessageService::current().message(renamed.error().message, ui::MessageService::Icon::None);
            return;
        }
        logged(lcItems(), renamed.error(), u"renaming an item"_s);
        ui::MessageService::current().message(
            shell::heldElsewhereOr(renamed.error(), u"工资项目重命名失败，未作任何修改。\n"_s + renamed.error().text()),
            ui::MessageService::Icon::Warning, u"重新命名"_s);
        return;
    }
    // Set only after the rename succeeded, and before accept() ends the dialog.
    m_stored = name;
    accept();
}

QString frmRename_c::oldName() const
{
    return m_oldName->text();
}

} // namespace wj::items
