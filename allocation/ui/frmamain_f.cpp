/*
 * Lets the user choose a month and departments for the fund accrual and opens the detail window on
 * them. The tree keeps its ticks as node images: fillTree sets them from the stored choice,
 * clickNode keeps them from overlapping, and cmdOK_Click reads them back for FundAccrual to
 * confirm. An accepted choice closes the dialog and goes to openFundDetail; leaving in another way
 * returns the task and menus in done.
 */
#include "allocation/ui/frmamain_f.h"

#include "allocation/ui/allocationsite.h"
#include "allocation/ui/frmaft_q.h"
#include "allocation/ui/frmaze_f.h"
#include "platform/core/log.h"
#include "platform/db/suiterecordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menustates.h"
#include "shell/ui/frmmessage.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;
using Outcome = FundAccrual::Outcome;

namespace {

const QString kTitle = u"工资分摊"_s;
// Holds a node's department level, set in fillTree and read back when the ticked departments are
// collected.
constexpr int LevelRole = Qt::UserRole;
constexpr int kDetailJob = 10;

// Prefers the specific detail of an error and falls back to its general text when there is none.
QString reason(const Error& e)
{
    return e.detail.isEmpty() ? e.text() : e.detail;
}

} // namespace

frmaMain_f::frmaMain_f(AllocationSite& site, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
{
    setObjectName(u"frmaMain_f"_s);
    setWindowTitle(u"经费计提"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    shell::resizeTwips(this, 6600, 4200);
    setFixedSize(size());

    auto* monthLabel = new QLabel(u"计提月份"_s, this);
    monthLabel->setObjectName(u"Label1"_s);
    shell::placeTwips(monthLabel, 240, 240, 1200, 300);
    m_months = new QComboBox(this);
    m_months->setObjectName(u"cboMonth"_s);
    m_months->addItems(FundAccrual::monthNames());
    shell::placeTwips(m_months, 240, 540, 1500, 330);
    auto* deptLabel = new QLabel(u"计提部门"_s, this);
    deptLabel->setObjectName(u"Label2"_s);
    shell::placeTwips(deptLabel, 2040, 240, 1200, 300);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setHeaderHidden(true);
    shell::setTreeImages(m_tree, shell::deptTreeImages());
    shell::placeTwips(m_tree, 2040, 540, 4320, 2640);

    m_sum = new QPushButton(u"经费总额及计提基数"_s, this);
    m_sum->setObjectName(u"cmdSum"_s);
    shell::placeTwips(m_sum, 240, 3360, 2100, 360);
    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    shell::placeTwips(m_ok, 3900, 3360, 1100, 360);
    m_exit = new QPushButton(u"退出"_s, this);
    m_exit->setObjectName(u"cmdExit"_s);
    shell::placeTwips(m_exit, 5260, 3360, 1100, 360);

    connect(m_months, &QComboBox::currentIndexChanged, this, &frmaMain_f::monthChosen);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { clickNode(item); });
    connect(m_sum, &QPushButton::clicked, this, &frmaMain_f::cmdSum_Click);
    connect(m_ok, &QPushButton::clicked, this, &frmaMain_f::cmdOK_Click);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);

    shell::CenterForm(this);
    const int month = site.login->giMonth;
    // Month 5 selects index 4; a login month outside 1 to 12 falls back to the first entry.
    m_months->setCurrentIndex(month >= 1 && month <= 12 ? month - 1 : 0);
    // Called directly because index 0 is already current after the names were added: for January
    // setCurrentIndex changes nothing and sends no signal, and iMonth would stay unset.
    monthChosen(m_months->currentIndex());
    fillTree();
}

void frmaMain_f::fillTree()
{
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {m_site.accountName()});
    root->setData(0, shell::NodeKeyRole, QString::fromUtf16(shell::kDeptRootKey));
    shell::setNodeImage(root, QString::fromUtf16(shell::kImageOpen));

    const QString grade = m_site.grade->cWjGradeNum;
    FundAccrualStore store(m_site.store->database());
    const db::SuiteRecordset departments = store.categoryDepartments(grade);
    const Result<QSet<QString>> chosen = store.chosenDepartments(grade);
    // Both reads are checked before any department node is made, so a failure leaves the root
    // alone and never a tree with missing ticks.
    if (!departments.isOpen() || !chosen.ok()) {
        const Error e = chosen.ok() ? departments.failure().withMessage(u"Department"_s) : chosen.error();
        logged(lcAllocation(), e, u"reading the fund accrual's departments"_s);
        MessageService::current().message(reason(e), MessageService::Icon::Critical, kTitle);
        return;
    }
    if (departments.RecordCount() == 0) {
        MessageService::current().message(u"未设置部门，请先设置部门！"_s, MessageService::Icon::Information,
                                          kTitle);
        return;
    }
    QHash<QString, QTreeWidgetItem*> byKey{{QString::fromUtf16(shell::kDeptRootKey), root}};
    // A node is entered under its key once made, so a parent has to come before its children in
    // this list. A department whose parent key is not found hangs under the root.
    for (const shell::DeptTreeNode& d : shell::deptTreeNodes(departments, m_site.grade->cDepLevel)) {
        auto* node = new QTreeWidgetItem(byKey.value(d.parentKey, root), {d.name});
        node->setData(0, shell::NodeKeyRole, d.key);
        node->setData(0, LevelRole, d.grade);
        tick(node, chosen->contains(d.code));
        byKey.insert(d.key, node);
    }
    m_tree->expandAll();
}

void frmaMain_f::monthChosen(int index)
{
    // The list counts from 0 and the months from 1, so index 0 is month 1.
    iMonth = index + 1;
    cMonth = m_months->itemText(index);
}

// The image is the only record of a tick, so changing a department's image by other means than
// tick() changes the choice.
bool frmaMain_f::isTicked(const QTreeWidgetItem* node)
{
    return shell::nodeImage(node) == QString::fromUtf16(shell::kImageChecked);
}

void frmaMain_f::tick(QTreeWidgetItem* node, bool on)
{
    shell::setNodeImage(node, QString::fromUtf16(on ? shell::kImageChecked : shell::kImageClosed));
}

QTreeWidgetItem* frmaMain_f::node(const QString& code) const
{
    return shell::findNode(m_tree, shell::deptKey(code));
}

void frmaMain_f::clickNode(QTreeWidgetItem* node)
{
    // The root stands for the whole account and has no parent; it cannot be ticked.
    if (!node || !node->parent())
        return;
    // A second click takes off this tick alone and does not bring back those that ticking had
    // cleared.
    if (isTicked(node)) {
        tick(node, false);
        return;
    }
    // A department is accrued once: with itself, never with its parents or sub-departments.
    for (QTreeWidgetItem* up = node->parent(); up && up->parent(); up = up->parent())
        tick(up, false);
    // Held in a std::function so that the lambda can call itself by name; it reaches every level
    // below, not just the children. Ticking a department thus clears its whole branch and the line
    // above it, while its siblings keep their ticks.
    const std::function<void(QTreeWidgetItem*)> untickBelow = [&](QTreeWidgetItem* n) {
        for (int i = 0; i < n->childCount(); ++i) {
            tick(n->child(i), false);
            untickBelow(n->child(i));
        }
    };
    untickBelow(node);
    tick(node, true);
}

void frmaMain_f::cmdSum_Click()
{
    FrmaZE_f composition(m_site, this);
    // If the composition cannot be loaded, the window is not shown at all.
    if (composition.load())
        MessageService::current().exec(composition);
}

void frmaMain_f::cmdOK_Click()
{
    shell::WaitBegin(this);
    QList<shell::SelDept> ticked;
    // Each ticked node gives its name, level and code; the code is taken back out of the node key.
    for (QTreeWidgetItem* n : shell::deptNodes(m_tree))
        if (isTicked(n))
            ticked.append(
                {n->text(0), quint8(n->data(0, LevelRole).toInt()), shell::codeOfDeptKey(shell::nodeKey(n))});

    FundAccrualStore store(m_site.store->database());
    FundAccrual accrual(store,
                        {m_site.grade->cWjGradeNum, m_site.login->giAccYear, m_site.grade->iLastYear,
                         m_site.grade->iLastMonth},
                        [](const QString& question) {
                            // Whatever the answer, anything other than Yes counts as no.
                            return MessageService::current().message(
                                       question, MessageService::Icon::Information, kTitle,
                                       MessageService::Buttons::YesNo) == MessageService::Answer::Yes;
                        });
    // May ask its question through the function above before it returns, so the wait state spans
    // that message as well.
    const Outcome outcome = accrual.confirm(iMonth, ticked);
    shell::WaitEnd();
    switch (outcome) {
    // The outcomes up to Failed return with the dialog still open, so the choice can be corrected
    // or cancelled; the closed and open month outcomes go on.
    case Outcome::NoDepartment:
        MessageService::current().message(u"未选择部门。"_s, MessageService::Icon::Information, kTitle);
        m_months->setFocus();
        return;
    case Outcome::TooEarly:
        MessageService::current().message(u"月份超前！当前月没有工资数据。"_s,
                                          MessageService::Icon::Information, kTitle);
        m_months->setFocus();
        return;
    case Outcome::Failed:
        MessageService::current().message(reason(accrual.error()), MessageService::Icon::Critical, kTitle);
        return;
    case Outcome::ClosedYear:
    case Outcome::ClosedMonth:
    case Outcome::OpenMonth:
        break;
    }
    m_choice = accrual.choice();
    // Must be set before accept(), which ends in done(); otherwise the task the detail window
    // needs would be ended there.
    m_confirmed = true;
    // What the opening needs is copied before accept(), so nothing after it relies on the dialog
    // still existing.
    const int month = iMonth;
    QWidget* owner = parentWidget();
    AllocationSite& site = m_site;
    accept();
    // The dialog is closed first, and the detail window's parent is this dialog's own owner. Only
    // ClosedMonth opens the window for viewing.
    openFundDetail(site, month, outcome == Outcome::ClosedMonth, owner);
}

// Cancel, Escape and the close box all arrive here through reject(), so the clean-up need not be
// repeated for each of them.
void frmaMain_f::done(int result)
{
    // Left other than by 确认, the allocation's task and menus are given back.
    if (!m_confirmed) {
        m_site.setGradeMenus();
        m_site.endTask();
    }
    QDialog::done(result);
}

void openFundDetail(AllocationSite& site, int month, bool closedMonth, QWidget* parent)
{
    AllocationRequest request;
    request.month = month;
    request.style = 0;
    // With detail false the detail window keeps its batch button off, whatever the month.
    request.detail = false;
    // Filled by the job while the message window runs, hence captured by reference; it is read
    // after exec returns and is still null if no window came of it.
    FrmaFT_q* detail = nullptr;
    shell::frmMessage message(
        kDetailJob,
        [&](const std::function<void()>& closeMessage) {
            detail = openDetail(site, request, false);
            closeMessage();
        },
        site.helpFolder(), parent);
    MessageService::current().exec(message);
    if (!closedMonth || !detail)
        return;
    // Follows the opening on purpose, since loading the window sets its own month state and would
    // undo an earlier call.
    detail->closeForVouchers();
    if (site.main) {
        // The voucher entry belongs to the main window, so it is switched off separately, together
        // with its portal counterpart. Later presses in the grid keep it off, as they copy the
        // state of the disabled voucher button.
        if (QAction* voucher = site.main->menuAction(u"mnuZD"_s))
            voucher->setEnabled(false);
        site.main->menus().SyncPortalMenu(u"mnuZD"_s, false);
    }
}

} // namespace wj::allocation
