/*
 * Shows a department tree beside a grid of persons and lets the operator narrow both down to those
 * the cash list is computed for. One PersonFilter holds the ticks and marks: each handler changes
 * the filter first and then redraws from it, so the tree images and grid rows never carry a choice
 * of their own. load() has to run after construction, since the constructor only builds empty
 * widgets. The result leaves through the shared CashState: cmdOK_Click() stores the condition and
 * raises IsNotfq, and done() lowers that flag on every other way out.
 */
#include "payout/ui/frmquery.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/gridtreehelpers.h"
#include "shell/ui/windowhelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

// The seven columns, then the stored number the condition is made of (hidden).
struct Column
{
    const char16_t* heading;
    // Width in twips (1440 to the inch), the unit setColWidth() takes; 0 marks a column that is
    // filled but hidden.
    int width;
    Qt::Alignment align;
};
// The order must match the cells showRows() builds: index 0 is the mark, index 7 the stored
// number. Columns 4, 5 and 7 have width 0 and so stay out of sight.
const Column kColumns[] = {
    {u"选择", 1000, Qt::AlignCenter}, {u"部门", 1100, Qt::AlignLeft},   {u"人员编码", 1100, Qt::AlignLeft},
    {u"人员姓名", 1500, Qt::AlignLeft}, {u"人员类别", 0, Qt::AlignLeft}, {u"", 0, Qt::AlignLeft},
    {u"银行账号", 1500, Qt::AlignLeft}, {u"", 0, Qt::AlignLeft},
};
// Must equal the number of entries in kColumns: the constructor's loops index the array by it, and
// a larger value would read past the end.
constexpr int kColumnCount = 8;
const QString kTick = u"√"_s;

} // namespace

// The filter is built from m_services, not from the parameter, which has been moved from by then.
// This works because m_services is declared before m_filter in the class, and it needs a non-null
// store.
frmQuery::frmQuery(Services services, QWidget* parent)
    : QDialog(parent)
    , m_services(std::move(services))
    , m_filter(*m_services.store, m_services.context)
{
    setObjectName(u"frmQuery"_s);
    setWindowTitle(u"查询"_s);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(u"TreeView1"_s);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(200);
    shell::setTreeImages(m_tree, shell::deptTreeImages());
    // Each item carries its key under NodeKeyRole, so a click reaches the filter as a key and not
    // as a tree position.
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { clickNode(shell::nodeKey(item)); });

    m_grid = new ui::FlexGrid(this);
    m_grid->setObjectName(u"MSGrid2"_s);
    m_grid->setMinimumWidth(460);
    // Key presses arrive at the grid itself but mouse events at its viewport, so the filter has to
    // sit on both.
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);

    m_check1 = new QCheckBox(u"全选"_s, this);
    m_check1->setObjectName(u"Check1"_s);
    m_check1->setChecked(true);
    // Wired to clicked, not toggled: setAllDepartments() sets the box itself, and toggled would
    // call it again from inside.
    connect(m_check1, &QCheckBox::clicked, this, &frmQuery::setAllDepartments);
    m_chkSel = new QCheckBox(u"选定下级部门"_s, this);
    m_chkSel->setObjectName(u"chkSel"_s);
    m_chkSel->setChecked(m_services.context.selSubDepts);
    // Connected after the box gets its starting value, so that first setChecked() does not reach
    // the filter as an operator's change.
    connect(m_chkSel, &QCheckBox::toggled, this, [this](bool on) { m_filter.setSelSubDepts(on); });

    auto* noAccount = new QPushButton(u"只选定无银行账号人员"_s, this);
    noAccount->setObjectName(u"Command1"_s);
    connect(noAccount, &QPushButton::clicked, this, &frmQuery::onlyWithoutAccount);
    auto* all = new QPushButton(u"全 选"_s, this);
    all->setObjectName(u"AllSelect"_s);
    connect(all, &QPushButton::clicked, this, [this] { markAll(true); });
    auto* none = new QPushButton(u"全 消"_s, this);
    none->setObjectName(u"AllCancel"_s);
    connect(none, &QPushButton::clicked, this, [this] { markAll(false); });
    auto* ok = new QPushButton(u"重新分钱"_s, this);
    ok->setObjectName(u"cmdOK"_s);
    connect(ok, &QPushButton::clicked, this, &frmQuery::cmdOK_Click);
    auto* exit = new QPushButton(u"退出"_s, this);
    exit->setObjectName(u"Command2"_s);
    connect(exit, &QPushButton::clicked, this, &frmQuery::quit);

    auto* top = new QVBoxLayout(this);
    auto* panes = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(m_tree, 1);
    left->addWidget(m_check1);
    left->addWidget(m_chkSel);
    panes->addLayout(left);
    panes->addWidget(m_grid, 1);
    top->addLayout(panes, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(noAccount);
    buttons->addStretch(1);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    top->addLayout(buttons);
    resize(720, 420);

    m_grid->setFixedRows(1);
    m_grid->setCols(kColumnCount);
    m_grid->setFixedCols(0);
    QStringList headings;
    for (int c = 0; c < kColumnCount; ++c) {
        headings << QString::fromUtf16(kColumns[c].heading);
        m_grid->setColWidth(c, kColumns[c].width);
        m_grid->gridModel().setColumnAlignment(c, kColumns[c].align | Qt::AlignVCenter);
    }
    m_grid->gridModel().setHeaderLabels(headings);
    // Hides every column whose width is 0; the cells stay in the model.
    for (int c = 0; c < kColumnCount; ++c)
        m_grid->setColumnHidden(c, kColumns[c].width == 0);
    // One heading row plus one blank row, the same picture showRows() gives when nobody is listed.
    m_grid->setRows(2);
    m_grid->setRowHeight(0, 300);
    // The vertical header wants pixels, unlike setRowHeight() above: 300 twips at 96 dpi are 20
    // pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(ui::FlexGrid::twipsToPixels(300, m_grid->logicalDpiY()));
    noAccount->setMinimumWidth(noAccount->fontMetrics().horizontalAdvance(noAccount->text()) + 24);
}

// After a refusal or a failure the tree is not rebuilt, but the rows are still drawn, so the grid
// always ends up matching the filter.
void frmQuery::load()
{
    shell::CenterForm(this);
    switch (m_filter.load()) {
    case PersonFilter::Outcome::NoRights:
        MessageService::current().message(u"你没有任何部门的访问权限！"_s, MessageService::Icon::Warning);
        break;
    case PersonFilter::Outcome::Failed:
        MessageService::current().message(m_filter.lastError(), MessageService::Icon::Critical, u"查询"_s);
        break;
    case PersonFilter::Outcome::Loaded:
        showTree();
        break;
    }
    showRows();
}

// Rebuilds the tree from the filter's flat node list in one pass. A parent must come before its
// children in that list, because a node whose parent key is not known yet is hung under the root.
void frmQuery::showTree()
{
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {m_services.context.unitName});
    root->setData(0, shell::NodeKeyRole, QString::fromUtf16(shell::kDeptRootKey));
    shell::setNodeImage(root, QString::fromUtf16(shell::kImageOpen));
    // Seeded with the root so that first-level departments find their parent by key like the
    // others.
    QHash<QString, QTreeWidgetItem*> byKey{{shell::nodeKey(root), root}};
    for (const FilterNode& n : m_filter.nodes()) {
        auto* node = new QTreeWidgetItem(byKey.value(n.parentKey, root), {n.name});
        node->setData(0, shell::NodeKeyRole, n.key);
        byKey.insert(n.key, node);
    }
    m_tree->expandAll();
    // Comes last because it looks the items up in the finished tree by key.
    showImages();
}

// Changes only the pictures and keeps the items, so expanded branches and the current item survive
// a click. A node with no item in the tree is passed over.
void frmQuery::showImages()
{
    for (const FilterNode& n : m_filter.nodes())
        if (QTreeWidgetItem* node = shell::findNode(m_tree, n.key))
            shell::setNodeImage(node,
                                QString::fromUtf16(n.ticked ? shell::kImageChecked : shell::kImageClosed));
}

// Replaces all rows of the grid with the filter's. Filter row 0 becomes grid row 1, below the
// heading, and toggleMark() depends on that order staying the same.
void frmQuery::showRows()
{
    const QList<FilterRow>& rows = m_filter.rows();
    QList<QVariantList> cells;
    cells.reserve(rows.size());
    for (const FilterRow& r : rows)
        cells << QVariantList{r.marked ? kTick : QString(), r.deptName, r.shownNum, r.name, r.category, r.deptCode,
                              r.account, r.storedNum};
    // The grid keeps one blank row while it lists nobody.
    if (cells.isEmpty())
        cells << QVariantList(kColumnCount, QString());
    m_grid->gridModel().setRows(std::move(cells));
    m_grid->gridModel().setColumnCount(kColumnCount);
}

// Ticks and persons are both redrawn, since a department's tick can change who is listed.
void frmQuery::clickNode(const QString& key)
{
    m_filter.clickNode(key);
    showImages();
    showRows();
}

void frmQuery::setAllDepartments(bool on)
{
    // Needed when the call comes from code and not from the box; after a click it changes nothing.
    m_check1->setChecked(on);
    m_filter.setAllDepartments(on);
    showImages();
    showRows();
}

// gridRow counts the heading as row 0, so the first person is grid row 1 and filter row 0.
void frmQuery::toggleMark(int gridRow)
{
    m_filter.toggleMark(gridRow - 1);
    showRows();
}

void frmQuery::markAll(bool on)
{
    m_filter.markAll(on);
    showRows();
}

void frmQuery::onlyWithoutAccount()
{
    m_filter.onlyWithoutAccount();
    showRows();
}

// An empty condition means that nobody is marked: the window stays open and the shared state is
// left as it was.
void frmQuery::cmdOK_Click()
{
    const QStringList condition = m_filter.condition();
    if (condition.isEmpty()) {
        MessageService::current().message(u"请至少选择一个人！"_s, MessageService::Icon::Information, u"查询"_s);
        return;
    }
    m_services.state->strConditionFQ = condition;
    m_services.state->IsNotfq = true;
    // Must be set before accept(), which runs done(): there an unset flag would turn IsNotfq off
    // again.
    m_handedBack = true;
    accept();
}

void frmQuery::quit()
{
    reject();
}

// Accepting, rejecting and closing the window all pass through here, which makes it the one place
// to settle IsNotfq. Without a hand-back, strConditionFQ keeps its earlier value.
void frmQuery::done(int result)
{
    // 退出 and the close box: the cash list does not recompute.
    if (!m_handedBack)
        m_services.state->IsNotfq = false;
    QDialog::done(result);
}

// Toggles a mark on a left click in column 0 or on the space bar while the current cell is in that
// column.
bool frmQuery::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The index counts rows without the heading, hence the + 1 below: a click on the first
        // person has row 0 and calls toggleMark(1). The event still goes on to the grid
        // afterwards.
        const QModelIndex at = m_grid->indexAt(mouse->position().toPoint());
        if (at.isValid() && at.column() == 0 && mouse->button() == Qt::LeftButton)
            toggleMark(at.row() + 1);
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && m_grid->col() == 0) {
            // row() already counts the heading, so it is passed on as it is. It is kept because
            // toggleMark() replaces all rows, and the current row is put back from it, letting the
            // operator go on with the keyboard.
            const int row = m_grid->row();
            toggleMark(row);
            m_grid->setRow(row);
            // Swallows the key so that the grid does not act on the space as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace wj::payout
