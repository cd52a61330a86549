/*
 * Lets the user pick departments, and in the second dialog persons too, for a payroll table.
 * WjbDeptDialog builds the shared controls and leaves the choice itself to m_logic; clicks change
 * m_logic first, and the tree images and person grid are then brought in line with it. load() must
 * be called after construction, because it fills the tree and runs the afterLoad and showPersons
 * overrides. A successful confirmation leaves the result in m_choice and m_persons for the caller
 * and remembers the sub-department option in the run state.
 */
#include "reports/manager/ui/frmwjbdepts.h"

#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "reports/manager/ui/reportgrid.h"
#include "shell/session.h"
#include "shell/texthelpers.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// Gathers what the choice logic needs from the open category, the session and the request. It
// reads through state and session unchecked, so both must be set.
DeptChoiceContext contextOf(const DeptDialogEnv& env, const PickerRequest& request)
{
    DeptChoiceContext c;
    c.category = env.state->gGrade.cWjGradeNum;
    c.tableId = request.id;
    c.machine = env.session->gcMachine;
    c.month = env.session->giMonth;
    c.psnLen = env.state->gGrade.iPsn_len;
    c.codingRule = env.state->gGrade.cDepLevel;
    return c;
}

const QString kTick = u"√"_s;

struct PersonColumn
{
    const char16_t* heading;
    int width;
};
// The order is that of the values showPersons returns for a row, and the count below must match
// the number of entries. The department number has width 0 and its column is hidden.
const PersonColumn kPersonColumns[] = {{u"选择", 1000},     {u"部门", 1100},     {u"人员编码", 1100},
                                       {u"人员姓名", 1100}, {u"人员类别", 1100}, {u"部门编号", 0}};
constexpr int kPersonColumnCount = 6;

} // namespace

// The parameters are moved into m_env and m_request, and m_logic is then built from those members.
// This relies on the header declaring the three in that order. The database pointer is
// dereferenced here and must not be null.
WjbDeptDialog::WjbDeptDialog(DeptDialogEnv env, PickerRequest request, DeptChoiceLogic::Dialog dialog,
                             QWidget* parent)
    : QDialog(parent)
    , m_env(std::move(env))
    , m_request(std::move(request))
    , m_logic(*m_env.db, dialog, contextOf(m_env, m_request), m_env.rights)
{
    setWindowTitle(u"选择分析部门"_s);
    // A fixed dialog border, no minimise or maximise button, not in the taskbar.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    m_title = new QLabel(u"请选择若干部门"_s, this);
    m_title->setObjectName(u"SelNameTitle"_s);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setHeaderHidden(true);
    shell::setTreeImages(m_tree, shell::deptTreeImages());
    // The root carries the account name, not a department, so clicks on it are ignored, as are
    // items without a key.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const QString key = shell::nodeKey(item);
        if (!key.isEmpty() && key != QString::fromUtf16(shell::kDeptRootKey))
            clickDept(shell::codeOfDeptKey(key));
    });
    m_ok = new QPushButton(u"确 认"_s, this);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    m_close = new QPushButton(u"退 出"_s, this);
    m_close->setObjectName(u"cmdClose"_s);
    m_chkSel = new QCheckBox(u"选定下级部门"_s, this);
    m_chkSel->setObjectName(u"chkSel"_s);
    // Starts as the last confirmed dialog of this run left it.
    m_chkSel->setChecked(m_env.state->gbSelSubDepts);
    // The toggled signal is connected only on the next line, so the starting state has to be
    // handed over by hand.
    m_logic.setSubDepts(m_chkSel->isChecked());
    connect(m_chkSel, &QCheckBox::toggled, this, [this](bool on) { m_logic.setSubDepts(on); });
    connect(m_ok, &QPushButton::clicked, this, &WjbDeptDialog::cmdOK_Click);
    connect(m_close, &QPushButton::clicked, this, &WjbDeptDialog::cmdClose_Click);
}

WjbDeptDialog::~WjbDeptDialog() = default;

// Kept apart from the constructor because virtual calls made there would not reach the derived
// dialogs. Neither missing rights nor a failed load stops it: the message is shown and the dialog
// is filled with what the logic holds.
void WjbDeptDialog::load()
{
    shell::CenterForm(this);
    // The signature sheet and the pay slips filter by the rights the tree loaded with.
    m_env.state->tableFilter.setFieldDept(m_env.rights);
    if (m_logic.noRights())
        MessageService::current().message(DeptChoiceLogic::noRightsText(), MessageService::Icon::Warning,
                                          u"工资管理"_s);
    if (const Status loaded = m_logic.load(); !loaded.ok())
        MessageService::current().message(loaded.error().text(), MessageService::Icon::Critical, u"工资表"_s);
    // Before afterLoad, whose override in the person dialog ticks the nodes of this tree.
    fillTree();
    afterLoad();
    showPersons();
}

// Rebuilds the tree from the logic's department list, with the account name as its root.
void WjbDeptDialog::fillTree()
{
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {m_env.state->gcAccName});
    root->setData(0, shell::NodeKeyRole, QString::fromUtf16(shell::kDeptRootKey));
    shell::setNodeImage(root, QString::fromUtf16(shell::kImageOpen));
    // Maps each key to its item so that children find their parent. A parent has to come before
    // its children in the list; a node whose parent key is not yet known is hung under the root.
    QHash<QString, QTreeWidgetItem*> byKey{{shell::nodeKey(root), root}};
    for (const shell::DeptTreeNode& n : m_logic.forest().nodes()) {
        auto* node = new QTreeWidgetItem(byKey.value(n.parentKey, root), {n.name});
        node->setData(0, shell::NodeKeyRole, n.key);
        byKey.insert(n.key, node);
    }
    root->setExpanded(true);
    showTicks();
}

// Shows ticks as node images, read from the logic's selection and not kept in the tree. It opens
// the ancestors of ticked nodes but never folds anything up, so what the user opened stays open.
void WjbDeptDialog::showTicks()
{
    for (QTreeWidgetItem* node : shell::deptNodes(m_tree)) {
        const bool ticked = m_logic.picker().isSelected(shell::codeOfDeptKey(shell::nodeKey(node)));
        shell::setNodeImage(node, QString::fromUtf16(ticked ? shell::kImageChecked : shell::kImageClosed));
        // Ticked departments are in sight.
        if (ticked)
            for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
                up->setExpanded(true);
    }
}

void WjbDeptDialog::clickDept(const QString& code)
{
    m_logic.clickDept(code);
    // The whole tree is redrawn, since with 选定下级部门 one click can change more than the clicked
    // node.
    showTicks();
    // A department just ticked is opened to show its children; one just unticked is left as it is.
    if (QTreeWidgetItem* node = shell::findNode(m_tree, shell::deptKey(code)); node && m_logic.picker().isSelected(code))
        node->setExpanded(true);
    showPersons();
}

// Confirms through the logic and closes the dialog only when the outcome is Done. Otherwise the
// message is shown, the dialog stays open and m_choice is not touched.
void WjbDeptDialog::cmdOK_Click()
{
    shell::WaitBegin(this);
    m_logic.setSubDepts(m_chkSel->isChecked());
    // The window title is the table's name by now, as showEvent has set it.
    const DeptChoiceLogic::Confirmation c = m_logic.confirm(windowTitle());
    // Ended before any message, so the wait state does not cover the message box.
    shell::WaitEnd();
    if (c.outcome != DeptChoiceLogic::Confirmation::Outcome::Done) {
        const bool failed = c.outcome == DeptChoiceLogic::Confirmation::Outcome::Failed;
        MessageService::current().message(c.message,
                                          failed ? MessageService::Icon::Critical : MessageService::Icon::Information,
                                          c.title);
        return;
    }
    m_choice = c.choice;
    m_persons = c.persons;
    // The next picker's check box starts from this value.
    m_env.state->gbSelSubDepts = c.choice.gbSelSubDepts;
    accept();
}

void WjbDeptDialog::cmdClose_Click()
{
    m_choice.gbOptCancel = true;
    reject();
}

void WjbDeptDialog::showEvent(QShowEvent* event)
{
    // Replaces the caption given by the constructor each time the dialog is shown. A help context
    // of 0 means none, and the property is then not set.
    setWindowTitle(m_request.name);
    if (m_request.helpContext != 0)
        setProperty("helpContextId", m_request.helpContext);
    QDialog::showEvent(event);
}

// Has no person grid, so the base's empty showPersons stays in force.
frmWjBDepts_Z::frmWjBDepts_Z(DeptDialogEnv env, PickerRequest request, QWidget* parent)
    : WjbDeptDialog(std::move(env), std::move(request), DeptChoiceLogic::Dialog::Departments, parent)
{
    setObjectName(u"frmWjBDepts_Z"_s);
    shell::resizeTwips(this, 4545, 2865);
    // Fixes the size just set, so the controls placed by coordinates below need no layout.
    setFixedSize(size());
    placeTwips(m_title, 300, 300, 1365, 255);
    placeTwips(m_tree, 225, 645, 2535, 2085);
    placeTwips(m_ok, 3120, 660, 1125, 315);
    placeTwips(m_close, 3120, 1080, 1125, 315);
    placeTwips(m_chkSel, 2895, 2475, 1395, 255);
}

void frmWjBDepts_Z::afterLoad()
{
    // Enabled and default once a department is listed; an empty choice is refused at 确 认.
    const bool any = !m_logic.forest().isEmpty();
    m_ok->setEnabled(any);
    m_ok->setDefault(any);
}

// Adds a person grid and select-all controls to the shared dialog. 全选 works on departments, while
// 全 选 and 全 消 work on the persons listed.
frmWjBDeptsDetail::frmWjBDeptsDetail(DeptDialogEnv env, PickerRequest request, QWidget* parent)
    : WjbDeptDialog(std::move(env), std::move(request), DeptChoiceLogic::Dialog::Persons, parent)
{
    setObjectName(u"frmWjBDeptsDetail"_s);
    shell::resizeTwips(this, 8985, 4410);
    setFixedSize(size());
    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"MSGrid2"_s);
    m_grid->setFont(QFont(u"宋体"_s, 9));
    m_check1 = new QCheckBox(u"全选"_s, this);
    m_check1->setObjectName(u"Check1"_s);
    m_allSelect = new QPushButton(u"全 选"_s, this);
    m_allSelect->setObjectName(u"AllSelect"_s);
    m_allCancel = new QPushButton(u"全 消"_s, this);
    m_allCancel->setObjectName(u"AllCancel"_s);
    placeTwips(m_title, 195, 120, 1365, 255);
    placeTwips(m_tree, 120, 360, 2535, 3405);
    placeTwips(m_grid, 2760, 360, 6105, 3405);
    placeTwips(m_check1, 120, 3960, 855, 255);
    placeTwips(m_chkSel, 1200, 3960, 1395, 255);
    placeTwips(m_ok, 3840, 3960, 1125, 315);
    placeTwips(m_close, 5040, 3960, 1125, 315);
    placeTwips(m_allSelect, 6360, 3960, 1125, 315);
    placeTwips(m_allCancel, 7680, 3960, 1125, 315);

    m_grid->setFixedRows(1);
    m_grid->setCols(kPersonColumnCount);
    m_grid->setFixedCols(0);
    QStringList headings;
    for (int c = 0; c < kPersonColumnCount; ++c) {
        headings << QString::fromUtf16(kPersonColumns[c].heading);
        m_grid->setColWidth(c, kPersonColumns[c].width);
    }
    m_grid->gridModel().setHeaderLabels(headings);
    m_grid->gridModel().setColumnAlignment(0, Qt::AlignCenter);
    m_grid->setColumnHidden(5, true);
    // The person number as stored; the grid shows it fitted to the category's length.
    const int psnLen = m_env.state->gGrade.iPsn_len;
    m_grid->gridModel().setColumnFormatter(2, [psnLen](const QVariant& stored) {
        return stored.isNull() ? QString() : shell::ConvertPsnCode(stored.toString(), psnLen);
    });
    // Uses clicked and not toggled: setAllDepts sets this box itself, and setChecked emits toggled
    // but not clicked, so the slot is not entered again.
    connect(m_check1, &QCheckBox::clicked, this, &frmWjBDeptsDetail::setAllDepts);
    connect(m_allSelect, &QPushButton::clicked, this, [this] { choosePersons(true); });
    connect(m_allCancel, &QPushButton::clicked, this, [this] { choosePersons(false); });
    connect(m_grid, &QTableView::clicked, this,
            [this](const QModelIndex& index) { clickCell(index.row() + 1, index.column()); });
}

void frmWjBDeptsDetail::afterLoad()
{
    // The dialog opens with every department ticked and every person listed.
    setAllDepts(true);
}

// Serves both the check box and the opening of the dialog. The box is set first because at opening
// nobody has clicked it, and the sub-department option is handed over before the departments are
// ticked.
void frmWjBDeptsDetail::setAllDepts(bool on)
{
    m_check1->setChecked(on);
    m_logic.setSubDepts(m_chkSel->isChecked());
    m_logic.setAllDepts(on);
    showTicks();
    showPersons();
}

// Changes the ticks of the persons only; the departments stay as chosen.
void frmWjBDeptsDetail::choosePersons(bool chosen)
{
    m_logic.persons().chooseAll(chosen);
    showPersons();
}

void frmWjBDeptsDetail::clickCell(int row, int col)
{
    // Besides other columns and the header, this turns away the blank row of an empty list: with
    // no persons the size is 0, and row 1 is already beyond it.
    if (col != 0 || row < 1 || row > m_logic.persons().rows().size())
        return;
    // The list counts from 0, so grid row 3 toggles person 2. Only that one cell is then written,
    // without rebuilding the grid.
    m_logic.persons().toggle(row - 1);
    m_grid->setTextMatrix(row, 0, m_logic.persons().rows()[row - 1].chosen ? kTick : QString());
}

// Refills the grid from the logic's person list, so it has to follow each change that affects more
// than one row.
void frmWjBDeptsDetail::showPersons()
{
    const PersonChoiceList& list = m_logic.persons();
    const int count = int(list.rows().size());
    // The grid keeps one blank row while it lists nobody.
    m_grid->gridModel().setRows(std::max(count, 1), kPersonColumnCount, [&list, count](int row) -> QVariantList {
        if (row >= count)
            return QVariantList(kPersonColumnCount, QString());
        const PickerPerson& p = list.person(row);
        // In the order of kPersonColumns. The number goes in as stored, and the column's formatter
        // fits it for display.
        return {list.rows()[row].chosen ? kTick : QString(), p.deptName, p.storedNum, p.name, p.category, p.deptCode};
    });
    // The grid has room to spare: a long person number is shown whole.
    ui::widenToContents(*m_grid, 2);
    // Row 1 exists even for an empty list, thanks to the blank row.
    m_grid->setRow(1);
    m_grid->setCol(0);
}

} // namespace wj::reports
