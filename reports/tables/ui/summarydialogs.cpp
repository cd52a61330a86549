/*
 * Two choosers that put widgets over a logic object held as a member: a department tree whose
 * pictures act as ticks, and a column of five level boxes. A click is passed to m_logic first, and
 * the OK button is then set from what the logic answers. OK asks the logic to confirm and closes
 * the dialog only on Done; the other outcomes show the logic's message and leave the dialog open
 * for another try. The tree has to be filled with load() before it is shown, while the level boxes
 * are ready once constructed.
 */
#include "reports/tables/ui/summarydialogs.h"

#include "platform/ui/messageservice.h"
#include "platform/ui/windowmessages.h"
#include "reports/tables/summarystore.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Msg = ui::MessageService;

namespace {

const QString kCaption = u"部门工资汇总表"_s;
constexpr int kLevelHelp = 36160500;

// CustomizeWindowHint drops the default title-bar buttons, so just the title and the close button
// named here remain. Call it before the dialog is shown, because setWindowFlags hides a visible
// window.
void fixedDialog(QDialog* dialog)
{
    dialog->setWindowTitle(kCaption);
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                           | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

} // namespace

frmSelectDepartment::frmSelectDepartment(db::SuiteDatabase& db, SummaryChoiceContext context, shell::AuthList rights,
                                         QString rootText, QWidget* parent)
    : QDialog(parent)
    , m_logic(db, std::move(context), std::move(rights))
    , m_rootText(std::move(rootText))
{
    setObjectName(u"frmSelectDepartment"_s);
    fixedDialog(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"trvDepartment"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumSize(300, 320);
    shell::setTreeImages(m_tree, shell::deptTreeImages());
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        clickDept(shell::codeOfDeptKey(shell::nodeKey(item)));
    });
    m_ok = new QPushButton(u"确 认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_cancel = new QPushButton(u"取 消"_s, this);
    m_cancel->setObjectName(u"cmdCancel"_s);
    connect(m_ok, &QPushButton::clicked, this, &frmSelectDepartment::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);
}

void frmSelectDepartment::load()
{
    shell::CenterForm(this);
    // OK goes off before the rights are checked, so the early return below leaves a dialog that
    // can only be cancelled; otherwise showTicks() decides at the end.
    m_ok->setEnabled(false);
    if (m_logic.noRights()) {
        Msg::current().message(SummaryDeptChoice::noRightsText(), Msg::Icon::Warning, u"工资管理"_s);
        m_tree->clear();
        return;
    }
    // The tree is built from what could be read, even when the stored choice could not be.
    if (const Status loaded = m_logic.load(); !loaded.ok())
        Msg::current().message(loaded.error().text(), Msg::Icon::Critical, u"工资管理"_s);
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {m_rootText});
    root->setData(0, shell::NodeKeyRole, QString::fromUtf16(shell::kDeptRootKey));
    shell::setNodeImage(root, QString::fromUtf16(shell::kImageOpen));
    // Maps each node's key to its item so that children find their parent. The nodes must come
    // parents first: one whose parentKey is not in the map yet is hung directly under the root.
    QHash<QString, QTreeWidgetItem*> byKey{{shell::nodeKey(root), root}};
    for (const shell::DeptTreeNode& n : m_logic.forest().nodes()) {
        auto* node = new QTreeWidgetItem(byKey.value(n.parentKey, root), {n.name});
        node->setData(0, shell::NodeKeyRole, n.key);
        byKey.insert(n.key, node);
    }
    m_tree->expandAll();
    showTicks();
}

// Redraws every department node, not just the clicked one, so any other node the logic changed
// along with it shows its new state too. With a checked count of 0, OK is neither enabled nor the
// default button.
void frmSelectDepartment::showTicks()
{
    for (QTreeWidgetItem* node : shell::deptNodes(m_tree)) {
        const bool ticked = m_logic.isChecked(shell::codeOfDeptKey(shell::nodeKey(node)));
        shell::setNodeImage(node, QString::fromUtf16(ticked ? shell::kImageChecked : shell::kImageClosed));
    }
    const bool any = m_logic.iCheckedCount() != 0;
    m_ok->setEnabled(any);
    m_ok->setDefault(any);
}

void frmSelectDepartment::clickDept(const QString& code)
{
    m_logic.click(code);
    showTicks();
}

void frmSelectDepartment::cmdOK_Click()
{
    shell::WaitBegin(this);
    const SummaryDeptChoice::Confirmation c = m_logic.confirm();
    // The wait state ends before the switch, so a message box never opens inside it.
    shell::WaitEnd();
    using Outcome = SummaryDeptChoice::Confirmation::Outcome;
    switch (c.outcome) {
    case Outcome::Done:
        // Set before accept(), so a caller reading choice() after the dialog closes finds the
        // confirmed one. On the other outcomes and on cancel, m_choice stays as it was
        // constructed.
        m_choice = c.choice;
        accept();
        return;
    case Outcome::NoneChosen:
        Msg::current().message(c.message, Msg::Icon::Information, u"工资管理"_s);
        return;
    case Outcome::Failed:
        Msg::current().message(c.message, Msg::Icon::Critical, u"工资管理"_s);
        return;
    }
}

frmBMWjHZB::frmBMWjHZB(SummaryStore& store, QString category, int maxLevel, SummaryLevelChoice::Checks checks,
                       QString appPath, QWidget* parent)
    : QDialog(parent)
    , m_logic(store, std::move(category), maxLevel, checks)
    , m_appPath(std::move(appPath))
{
    setObjectName(u"frmBMWjHZB"_s);
    fixedDialog(this);
    auto* hint = new QLabel(u"请选择部门范围..."_s, this);
    hint->setObjectName(u"Label1"_s);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    static const char16_t* const kCaptions[] = {u"一级部门", u"二级部门", u"三级部门", u"四级部门", u"五级部门"};
    // The index runs from 0, so box 0 is 一级部门 and box 4 is 五级部门; the logic, the checks array and
    // m_boxes all use this same index.
    for (int i = 0; i < 5; ++i) {
        auto* box = new QCheckBox(QString::fromUtf16(kCaptions[i]), this);
        box->setObjectName(u"Check1_"_s + QString::number(i));
        box->setEnabled(m_logic.isEnabled(i));
        box->setChecked(checks[std::size_t(i)] != 0);
        // clicked comes from the user and not from setChecked() above, so the starting values
        // reach the logic through its constructor. The lambda uses m_ok, which is created after
        // this loop; that works because no click can arrive before the constructor ends.
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) {
            m_logic.setChecked(i, on);
            m_ok->setEnabled(m_logic.okEnabled());
        });
        m_boxes[std::size_t(i)] = box;
        layout->addWidget(box);
    }
    m_ok = new QPushButton(u"确 认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    m_exit = new QPushButton(u"取 消"_s, this);
    m_exit->setObjectName(u"cmdExit"_s);
    connect(m_ok, &QPushButton::clicked, this, &frmBMWjHZB::cmdOK_Click);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);
    layout->addLayout(buttons);
    // A QShortcut on the dialog works for the whole window, so F1 opens the help page whichever
    // box or button has the focus.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this,
            [this] { shell::ShowHelpPage(m_appPath, QString::number(kLevelHelp)); });
    shell::CenterForm(this);
}

void frmBMWjHZB::cmdOK_Click()
{
    shell::WaitBegin(this);
    SummaryLevelChoice::Confirmation c = m_logic.confirm();
    shell::WaitEnd();
    using Outcome = SummaryLevelChoice::Confirmation::Outcome;
    switch (c.outcome) {
    case Outcome::Done:
        // Nothing else fills m_result, so it stays empty after a refusal, a failure or a cancel.
        // The message is read only in the other cases, which is why the whole confirmation can be
        // moved here.
        m_result = std::move(c);
        accept();
        return;
    case Outcome::NoDepartments:
        Msg::current().message(c.message, Msg::Icon::Information, u"工资表"_s);
        return;
    case Outcome::Failed:
        Msg::current().message(c.message, Msg::Icon::Critical, u"工资表"_s);
        return;
    }
}

// The dialog lives on the stack and the result is returned by value, copied out before the dialog
// is destroyed. The outcome is judged by confirmed(), not by what exec returns.
std::optional<SummaryLevelChoice::Confirmation> frmBMWjHZB::choose(SummaryStore& store, const QString& category,
                                                                   int maxLevel, SummaryLevelChoice::Checks checks,
                                                                   const QString& appPath, QWidget* parent)
{
    frmBMWjHZB dialog(store, category, maxLevel, checks, appPath, parent);
    ui::WindowMessages(parent).exec(dialog);
    return dialog.confirmed();
}

} // namespace wj::reports
