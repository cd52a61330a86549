/*
 * Edits a list of field names through m_logic, which holds the entries, the current one and the
 * text of the name box. Handlers pass the user's action to it, show any notice and let showState
 * copy the result back into the controls. Typing is the exception: it changes just the current
 * row's text. m_showing keeps the signals raised by that copying from reaching m_logic as user
 * actions.
 */
#include "setup/ui/frmaddmsg.h"

#include "platform/ui/messageservice.h"
#include "setup/ui/categoryui.h"
#include "setup/ui/settingsui.h"
#include "shell/ui/windowhelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

frmAddMsg::frmAddMsg(db::SuiteDatabase& db, QWidget* parent)
    : QDialog(parent)
    , m_logic(db)
{
    setObjectName(u"frmAddMsg"_s);
    setWindowTitle(u"人员附加信息设置"_s);
    // No control box: the list is saved on the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedTwips(this, 4830, 3315);

    auto* nameLabel = new QLabel(u"信息名称："_s, this);
    m_box = new QLineEdit(this);
    m_box->setObjectName(u"txtMsg"_s);
    setNameRules(m_box, ExtraFieldList::refusedCharacters(), ExtraFieldList::kMaxNameBytes);
    // The filter sees Return and Escape before the dialog does. Otherwise Return would press the
    // default button "返回" and Escape would call reject(), and both would leave the dialog.
    m_box->installEventFilter(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"lstMsg"_s);
    m_up = new QToolButton(this);
    m_up->setObjectName(u"UpDown1Up"_s);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(u"UpDown1Down"_s);
    m_down->setArrowType(Qt::DownArrow);
    auto* refLabel = new QLabel(u"参照："_s, this);
    m_suggestions = new QComboBox(this);
    m_suggestions->setObjectName(u"cboMsg"_s);
    m_suggestions->addItems(ExtraFieldList::suggestions());
    m_suggestions->setCurrentIndex(0);

    m_add = settingsButton(this, u"cmdAdd"_s, u"增加"_s);
    m_del = settingsButton(this, u"cmdDel"_s, u"删除"_s);
    m_ok = settingsButton(this, u"cmdOK"_s, u"返回"_s);
    m_ok->setDefault(true);

    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    arrows->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_box, 0, 1);
    grid->addWidget(m_add, 0, 3);
    grid->addWidget(m_list, 1, 0, 3, 2);
    grid->addLayout(arrows, 1, 2, 3, 1);
    grid->addWidget(m_del, 1, 3);
    grid->addWidget(m_ok, 2, 3);
    grid->addWidget(refLabel, 4, 0);
    grid->addWidget(m_suggestions, 4, 1);

    connect(m_add, &QPushButton::clicked, this, &frmAddMsg::cmdAdd_Click);
    connect(m_del, &QPushButton::clicked, this, &frmAddMsg::cmdDel_Click);
    connect(m_ok, &QPushButton::clicked, this, &frmAddMsg::cmdOK_Click);
    connect(m_up, &QToolButton::clicked, this, &frmAddMsg::UpDown1_Up);
    connect(m_down, &QToolButton::clicked, this, &frmAddMsg::UpDown1_Down);
    connect(m_box, &QLineEdit::textChanged, this, [this](const QString& text) {
        // showState sets the box text too, and that must not count as typing.
        if (m_showing)
            return;
        // Only the current row is rewritten; a full showState would set the box again under the
        // user's cursor. item() gives null when no entry is current, as in an empty list.
        m_logic.textChanged(text);
        if (QListWidgetItem* item = m_list->item(m_logic.current()))
            item->setText(text);
    });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list and setting its row in showState raise this signal as well.
        if (m_showing)
            return;
        m_logic.clickEntry(row);
        showNotice(m_logic.notice());
        // Puts the selection back on the logic's current entry, which need not be the clicked row
        // if the click was refused.
        showState();
        if (!m_logic.notice().isEmpty())
            focusBox();
    });
    // activated comes only from the user, even when the same suggestion is picked again, so this
    // handler needs no m_showing test.
    connect(m_suggestions, &QComboBox::activated, this, [this](int index) {
        m_logic.chooseSuggestion(m_suggestions->itemText(index));
        showState();
        focusBox();
    });

    shell::CenterForm(this);
    m_logic.load();
    showState();
}

void frmAddMsg::showState()
{
    // Has to stay set until the last control is filled, because clear(), setCurrentRow() and
    // setText() all raise signals handled above.
    m_showing = true;
    m_list->clear();
    for (const ExtraField& f : m_logic.entries())
        m_list->addItem(f.name);
    // Possible only once the rows are back; a current index of -1 leaves nothing selected.
    m_list->setCurrentRow(m_logic.current());
    m_box->setText(m_logic.boxText());
    m_box->setEnabled(m_logic.boxEnabled());
    m_del->setEnabled(m_logic.deleteEnabled());
    m_showing = false;
}

void frmAddMsg::focusBox()
{
    m_box->selectAll();
    m_box->setFocus();
}

void frmAddMsg::cmdAdd_Click()
{
    const bool added = m_logic.add();
    showNotice(m_logic.notice());
    showState();
    // After a new entry the user types its name, and after a notice he corrects the present one;
    // otherwise the focus stays where it was.
    if (added || !m_logic.notice().isEmpty())
        focusBox();
}

void frmAddMsg::cmdDel_Click()
{
    // With nothing to delete the question is skipped, but remove() is still called because it
    // supplies the notice.
    if (m_logic.entries().isEmpty()) {
        m_logic.remove();
        showNotice(m_logic.notice());
        return;
    }
    if (ui::MessageService::current().message(u"是否删除？   "_s, ui::MessageService::Icon::Information,
                                              QString(), ui::MessageService::Buttons::YesNo) !=
        ui::MessageService::Answer::Yes)
        return;
    m_logic.remove();
    showNotice(m_logic.notice());
    showState();
}

void frmAddMsg::cmdOK_Click()
{
    // The notice is shown whether or not finish() succeeds. On false the dialog stays open with
    // the logic's current entry in the box, ready to be corrected.
    const bool done = m_logic.finish();
    showNotice(m_logic.notice());
    if (!done) {
        showState();
        focusBox();
        return;
    }
    accept();
}

void frmAddMsg::UpDown1_Up()
{
    m_logic.moveUp();
    showState();
}

void frmAddMsg::UpDown1_Down()
{
    m_logic.moveDown();
    showState();
}

// QDialog::reject() is not called, so the dialog ends as accepted, and it stays open as long as
// finish() refuses.
void frmAddMsg::reject()
{
    // A window manager's close box, or Esc outside the name box (where it
    // restores the name): the way out is "返回"'s, which saves the list.
    cmdOK_Click();
}

bool frmAddMsg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool named = m_logic.enter();
            showNotice(m_logic.notice());
            showState();
            if (named)
                m_add->setFocus();
            else
                focusBox();
            // True ends the key press here, so it does not travel on to the default button.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_logic.escape();
            showState();
            // With the focus off the box, a second Escape is no longer caught by this filter and
            // leaves the dialog through reject().
            m_list->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace wj::setup
