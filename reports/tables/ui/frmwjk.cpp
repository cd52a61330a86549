/*
 * Shows the dialog that picks a person for the payroll card, by a tree of departments and persons
 * or by typed number and name. The rules sit in CardChooser (m_logic): the widgets pass clicks and
 * texts to it, then show what it holds. load() must run before the dialog is used, since it fills
 * the tree and sets the OK button. The result is gathered in m_answer and m_gSelDept, and a choice
 * is written there only after CheckChoice lets it through.
 */
#include "reports/tables/ui/frmwjk.h"

#include "platform/core/log.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/windowhelpers.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Msg = ui::MessageService;

namespace {

constexpr int kHelpContext = 36160400;
constexpr char16_t kImagePerson[] = u"Person";

Msg::Icon iconOf(ChooserMessage::Icon icon)
{
    // There is no default case, so a compiler that warns about switches can point out a new icon
    // value; Information leaves the switch for the final return.
    switch (icon) {
    case ChooserMessage::Icon::Warning:
        return Msg::Icon::Warning;
    case ChooserMessage::Icon::Critical:
        return Msg::Icon::Critical;
    case ChooserMessage::Icon::Information:
        break;
    }
    return Msg::Icon::Information;
}

} // namespace

bool CardTextValidator::refused(QChar c)
{
    static const QString kRefused = u"|,/\\\"#?*& '"_s;
    return kRefused.contains(c);
}

QValidator::State CardTextValidator::validate(QString& input, int&) const
{
    // One refused character makes the whole input Invalid, so the line edit rejects the keystroke
    // or paste. Empty text is Acceptable; whether it is enough for a choice is left to m_logic.
    return std::any_of(input.cbegin(), input.cend(), refused) ? Invalid : Acceptable;
}

frmWjK::frmWjK(CardChooserEnv env, QString appPath, QWidget* parent)
    : QDialog(parent)
    , m_appPath(std::move(appPath))
{
    setObjectName(u"frmWjK"_s);
    setWindowTitle(u"工资卡"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    // A caller may bring its own store; otherwise one is made on env.db and kept in m_store, as
    // env only gets its address. This has to come before env is moved into the chooser.
    if (!env.store) {
        m_store = std::make_unique<CardStore>(*env.db);
        env.store = m_store.get();
    }
    m_logic = std::make_unique<CardChooser>(std::move(env));

    auto* frame = new QGroupBox(u"人员选择框"_s, this);
    frame->setObjectName(u"Frame1"_s);
    m_tree = new QTreeWidget(frame);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setHeaderHidden(true);
    QHash<QString, QIcon> images = shell::deptTreeImages();
    // The department images have no picture for persons, so one is added under the key that
    // fillTree uses.
    images.insert(QString::fromUtf16(kImagePerson), style()->standardIcon(QStyle::SP_FileIcon));
    shell::setTreeImages(m_tree, images);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(m_tree);

    auto* hint = new QLabel(u"请输入员工编号和姓名..."_s, this);
    hint->setObjectName(u"Label3"_s);
    auto* deptCaption = new QLabel(u"部门名称： "_s, this);
    deptCaption->setObjectName(u"Label4"_s);
    m_deptName = new QLabel(this);
    m_deptName->setObjectName(u"DeptName"_s);
    m_deptName->setMinimumWidth(120);
    auto* numCaption = new QLabel(u"人员编号："_s, this);
    numCaption->setObjectName(u"Label1"_s);
    m_psnNum = new QLineEdit(this);
    m_psnNum->setObjectName(u"PsnNum"_s);
    m_psnNum->setValidator(new CardTextValidator(m_psnNum));
    // Enter in the number box is caught in eventFilter, where it looks the person up.
    m_psnNum->installEventFilter(this);
    auto* nameCaption = new QLabel(u"姓名："_s, this);
    nameCaption->setObjectName(u"Label2"_s);
    m_psnName = new QLineEdit(this);
    m_psnName->setObjectName(u"PsnName"_s);
    m_psnName->setValidator(new CardTextValidator(m_psnName));
    m_ok = new QPushButton(u"确 认"_s, this);
    m_ok->setObjectName(u"cmbOK"_s);
    m_exit = new QPushButton(u"取 消"_s, this);
    m_exit->setObjectName(u"cmbExit"_s);

    auto* fields = new QGridLayout;
    fields->addWidget(hint, 0, 0, 1, 2);
    fields->addWidget(deptCaption, 1, 0);
    fields->addWidget(m_deptName, 1, 1);
    fields->addWidget(numCaption, 2, 0);
    fields->addWidget(m_psnNum, 2, 1);
    fields->addWidget(nameCaption, 3, 0);
    fields->addWidget(m_psnName, 3, 1);
    fields->setRowStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    auto* right = new QVBoxLayout;
    right->addLayout(fields, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(right);
    resize(520, 340);

    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { clickNode(shell::nodeKey(item)); });
    // Typing writes straight into the logic, so its PsnNum matches the box before the OK button is
    // judged.
    connect(m_psnNum, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_logic->PsnNum = text;
        UpdateOkButton();
    });
    connect(m_psnName, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_logic->PsnName = text;
        UpdateOkButton();
    });
    connect(m_ok, &QPushButton::clicked, this, &frmWjK::cmbOK_Click);
    connect(m_exit, &QPushButton::clicked, this, &frmWjK::cmbExit_Click);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this,
            [this] { shell::ShowHelpPage(m_appPath, QString::number(kHelpContext)); });
}

frmWjK::~frmWjK() = default;

void frmWjK::load()
{
    shell::CenterForm(this);
    const Result<std::optional<ChooserMessage>> loaded = m_logic->load();
    // Two outcomes are told apart: an error of the load itself, and a message the logic wants
    // shown. Neither stops the steps below, so the tree is filled from the nodes there are.
    if (!loaded.ok())
        Msg::current().message(loaded.error().text(), Msg::Icon::Critical, u"工资管理"_s);
    else if (*loaded)
        say(**loaded);
    // Taken over at once, so the answer carries the right even if the user has chosen nothing yet.
    m_answer.HasDeptAuth = m_logic->HasDeptAuth();
    fillTree();
    UpdateOkButton();
    shell::WaitEnd();
}

void frmWjK::fillTree()
{
    m_tree->clear();
    QList<QTreeWidgetItem*> items;
    // A parent is given as an index into the nodes already built, so parents must come before
    // their children: a node with parent 0 hangs under items[0], one with a negative parent is a
    // top item.
    for (const CardNode& n : m_logic->nodes()) {
        QTreeWidgetItem* item = n.parent < 0 ? new QTreeWidgetItem(m_tree, {n.text})
                                             : new QTreeWidgetItem(items.value(n.parent), {n.text});
        item->setData(0, shell::NodeKeyRole, n.key);
        // Persons and departments keep what they stand for, whatever their text.
        item->setData(0, Qt::UserRole, n.kind == CardNode::Kind::Person ? n.num : n.code);
        shell::setNodeImage(item, n.kind == CardNode::Kind::Root         ? QString::fromUtf16(shell::kImageOpen)
                                  : n.kind == CardNode::Kind::Department ? QString::fromUtf16(shell::kImageClosed)
                                                                         : QString::fromUtf16(kImagePerson));
        // Every node is appended, which keeps items and nodes at the same index.
        items << item;
    }
    if (!items.isEmpty()) {
        items.first()->setExpanded(true);
        m_tree->setCurrentItem(items.first());
    }
}

void frmWjK::clickNode(const QString& key)
{
    // A key the logic does not know gives a negative index, and the click changes nothing.
    const int node = m_logic->nodeOfKey(key);
    if (node < 0)
        return;
    m_logic->clickNode(node);
    if (QTreeWidgetItem* item = shell::findNode(m_tree, key)) {
        // setCurrentItem does not emit itemClicked, so this does not call clickNode again.
        if (m_tree->currentItem() != item)
            m_tree->setCurrentItem(item);
        // Opens the whole chain of parents, so the node can be seen when the call did not come
        // from a click on it.
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
    }
    m_deptName->setText(m_logic->DeptName);
    // The boxes take the logic's texts as they are; their own changes follow the user.
    const QSignalBlocker numBlock(m_psnNum);
    const QSignalBlocker nameBlock(m_psnName);
    m_psnNum->setText(m_logic->PsnNum);
    m_psnName->setText(m_logic->PsnName);
    // Called by hand because the blocked signals did not run the handlers that would have done it.
    UpdateOkButton();
}

void frmWjK::UpdateOkButton()
{
    m_ok->setEnabled(m_logic->UpdateOkButton());
}

void frmWjK::enterInPsnNum()
{
    // Looks up the number last typed, which the textChanged handler has already stored in the
    // logic.
    const Result<std::optional<ChooserMessage>> found = m_logic->enterNumber();
    if (!found.ok()) {
        Msg::current().message(found.error().text(), Msg::Icon::Critical, u"工资管理"_s);
        return;
    }
    if (*found) {
        say(**found);
        return;
    }
    // Signals are not blocked here: textChanged puts the same name back into the logic and
    // refreshes the OK button.
    m_psnName->setText(m_logic->PsnName);
}

void frmWjK::cmbOK_Click()
{
    const Result<CardChooser::Choice> choice = m_logic->CheckChoice();
    if (!choice.ok()) {
        Msg::current().message(choice.error().text(), Msg::Icon::Critical, u"工资管理"_s);
        return;
    }
    // A refusal is a normal result, not an error: it is shown, the focus moves to the box it
    // names, and the dialog stays open with m_answer untouched.
    if (choice->refusal) {
        say(*choice->refusal);
        return;
    }
    // Filled before accept(), so the caller finds the full answer when the dialog ends.
    m_answer.HasDeptAuth = true;
    m_answer.gbOptCancel = false;
    m_answer.condition = choice->condition;
    m_gSelDept = choice->gSelDept;
    accept();
}

void frmWjK::cmbExit_Click()
{
    // The right is reported on cancel too, so the caller can tell a user who cancelled from one
    // who has no department right.
    m_answer.HasDeptAuth = m_logic->HasDeptAuth();
    m_answer.gbOptCancel = true;
    reject();
}

void frmWjK::say(const ChooserMessage& message)
{
    Msg::current().message(message.text, iconOf(message.icon), message.title);
    // The focus moves after the message call; a message that names neither box leaves it where it
    // is.
    if (message.focus == ChooserMessage::Focus::PsnName)
        m_psnName->setFocus();
    else if (message.focus == ChooserMessage::Focus::PsnNum)
        m_psnNum->setFocus();
}

bool frmWjK::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_psnNum && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Both the main Enter key and the one on the number pad count. Returning true consumes the
        // key; passed on, it would reach QDialog, which presses its default button on Enter.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            enterInPsnNum();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace wj::reports
