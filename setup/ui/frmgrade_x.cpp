/*
 * Edits a list of person categories through one text box, with add and delete offered as buttons
 * and in a popup menu. A name is stored when the box loses the focus: txtGrade_LostFocus hands the
 * text to m_logic, shows its notice and repaints, and on a refusal puts the focus back. The list,
 * the box and the delete controls are redrawn from m_logic by showState after each change.
 * m_leaving marks that a leave is under way, so focus and row changes set off by it are not
 * handled as new ones.
 */
#include "setup/ui/frmgrade_x.h"

#include "platform/ui/messageservice.h"
#include "setup/ui/categoryui.h"
#include "setup/ui/settingsui.h"
#include "shell/ui/windowhelpers.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

frmgrade_x::frmgrade_x(db::SuiteDatabase& db, QWidget* parent)
    : QDialog(parent)
    , m_logic(db)
{
    setObjectName(u"frmgrade_x"_s);
    setWindowTitle(u"类别设置"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedTwips(this, 4440, 3156);

    m_label = new QLabel(u"类别："_s, this);
    m_label->setObjectName(u"Label1"_s);
    // Lets eventFilter open the popup menu for a right click on the label.
    m_label->installEventFilter(this);
    m_box = new QLineEdit(this);
    m_box->setObjectName(u"txtGrade"_s);
    setNameRules(m_box, u"|'\":"_s, 0);
    m_box->installEventFilter(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(u"lstGrade"_s);

    m_add = settingsButton(this, u"cmdAdd"_s, u"增 加"_s);
    m_del = settingsButton(this, u"cmdDel"_s, u"删 除"_s);
    m_print = settingsButton(this, u"cmdPrint"_s, u"打 印"_s);
    m_print->setVisible(false);
    m_cancel = settingsButton(this, u"cmdCancel"_s, u"返 回"_s);

    m_popup = new QMenu(this);
    m_popup->setObjectName(u"mnuPop"_s);
    QAction* add = m_popup->addAction(u"增加"_s);
    add->setObjectName(u"mnuAdd"_s);
    m_menuDel = m_popup->addAction(u"删除"_s);
    m_menuDel->setObjectName(u"mnuDel"_s);
    m_popup->addSeparator();
    QAction* quit = m_popup->addAction(u"退出"_s);
    quit->setObjectName(u"mnuExit"_s);

    auto* left = new QVBoxLayout;
    left->addWidget(m_label);
    left->addWidget(m_box);
    left->addWidget(m_list, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_add);
    right->addWidget(m_del);
    right->addWidget(m_print);
    right->addStretch();
    right->addWidget(m_cancel);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(right);

    connect(m_add, &QPushButton::clicked, this, &frmgrade_x::cmdAdd_Click);
    connect(add, &QAction::triggered, this, &frmgrade_x::cmdAdd_Click);
    // The button hands the focus to the list afterwards, also when the question was declined; the
    // menu entry leaves the focus alone.
    connect(m_del, &QPushButton::clicked, this, [this] {
        cmdDel_Click();
        m_list->setFocus();
    });
    connect(m_menuDel, &QAction::triggered, this, &frmgrade_x::cmdDel_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(quit, &QAction::triggered, this, &QDialog::reject);
    // textEdited reports the user's typing and not setText, so the repaint in showState does not
    // count as an edit.
    connect(m_box, &QLineEdit::textEdited, this, [this](const QString& text) { m_logic.typed(text); });
    // Row -1 means no selection, and the row m_logic already holds needs no second select.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_leaving || row < 0 || row == m_logic.current())
            return;
        m_logic.select(row);
        showState();
    });

    shell::CenterForm(this);
    m_logic.load();
    showState();
}

// Signals of the list are blocked because clear and setCurrentRow would otherwise reach the row
// handler and select entries while the list is being rebuilt.
void frmgrade_x::showState()
{
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const PersonCategory& c : m_logic.entries())
        m_list->addItem(c.name);
    m_list->setCurrentRow(m_logic.current());
    m_box->setText(m_logic.boxText());
    m_del->setEnabled(m_logic.canDelete());
    m_menuDel->setEnabled(m_logic.canDelete());
}

void frmgrade_x::cmdAdd_Click()
{
    // The menu's 增加 leaves the focus in the box: the name typed there is
    // stored before the box empties for the next one.
    if (m_logic.mode() != PersonCategoryList::Mode::None && !txtGrade_LostFocus())
        return;
    m_logic.beginAdd();
    // Has to come before setFocus: a disabled widget cannot take the focus.
    m_box->setEnabled(true);
    m_box->clear();
    m_box->setFocus();
}

void frmgrade_x::cmdDel_Click()
{
    // Checked here as well as through the disabled controls, since this method is public and can
    // be called directly.
    if (!m_logic.canDelete())
        return;
    if (ui::MessageService::current().message(u"是否确认删除？"_s, ui::MessageService::Icon::Question,
                                              u"类别设置提示信息"_s, ui::MessageService::Buttons::OkCancel, 0,
                                              true) != ui::MessageService::Answer::Ok)
        return;
    m_logic.removeCurrent();
    showNotice(m_logic.notice());
    showState();
}

// Stores or refuses the text in the box. A nested call, for example from the focus moving to a
// notice, returns true without asking m_logic again.
bool frmgrade_x::txtGrade_LostFocus()
{
    if (m_leaving)
        return true;
    m_leaving = true;
    const PersonCategoryList::Leave outcome = m_logic.leaveBox(m_box->text());
    showNotice(m_logic.notice());
    showState();
    const bool refused = outcome == PersonCategoryList::Leave::Refused;
    // The focus goes back before m_leaving is cleared, so focus events raised by this move are
    // still ignored.
    if (refused)
        m_box->setFocus();
    m_leaving = false;
    return !refused;
}

bool frmgrade_x::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box) {
        if (event->type() == QEvent::FocusOut)
            txtGrade_LostFocus();
        else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter stores the name by moving the focus out of the box, which brings the FocusOut
            // above. Returning true keeps the key from the dialog, where it could press a default
            // button.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                m_list->setFocus();
                m_add->setFocus();
                return true;
            }
            // The filter runs ahead of the line edit, so the text passed here is the one before
            // the deletion. If something is deleted, textEdited follows with the new text.
            if (key->key() == Qt::Key_Delete)
                m_logic.typed(m_box->text());
        }
    } else if (watched == m_label && event->type() == QEvent::ContextMenu) {
        m_popup->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        // Returning true ends the event here; passed on, it could travel up to contextMenuEvent
        // and open the menu again.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Serves right clicks on the dialog itself and those its child widgets leave unhandled.
void frmgrade_x::contextMenuEvent(QContextMenuEvent* event)
{
    m_popup->popup(event->globalPos());
}

} // namespace wj::setup
