/*
 * Shows the cash breakdown of a wage category in three grids, one per tab: departments, persons
 * and the withdrawal sheet. CashList does the computing and holds the result; this window turns
 * its tables into grid contents. Wj_FQ() is the way in and runs the steps in their needed order:
 * prepare the window, show the headers, compute(), then LoadTap() to fill the grids. The CashState
 * passed in is shared with the dialogs opened from here, and DoCalc() and personFilter() read from
 * it whether to recompute. A grid's index in m_grids equals its tab index, and much of the code
 * relies on that.
 */
#include "payout/ui/frmfq_x.h"

#include "platform/core/log.h"
#include "payout/ui/listgrid.h"
#include "payout/ui/updown.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/taskcls.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

namespace {

constexpr int kPrintTable = 8;
const QString kInfoTitle = u"工资分钱清单信息提示"_s;

// Buttons 4 and 6 are the gaps between the groups.
constexpr PayoutWindow::Button kButtons[] = {
    {u"Print", u"打印", QStyle::SP_FileDialogDetailedView},
    {u"Preview", u"预览", QStyle::SP_FileDialogContentsView},
    {u"Export", u"输出", QStyle::SP_DialogSaveButton},
    {},
    {u"set", u"设置", QStyle::SP_FileDialogListView},
    {},
    {u"help", u"帮助", QStyle::SP_DialogHelpButton},
    {u"exit", u"退出", QStyle::SP_DialogCloseButton},
};

// Indexed by tab, in the order in which buildWindow() adds the pages.
const int kHelpContexts[] = {36050200, 36050300, 36050400};

} // namespace

// The base class copies its pointers out of services before the move into m_services. m_list is
// then built from m_services, so m_services must stay declared before m_list, and store and state
// must not be null.
frmfq_x::frmfq_x(Services services, QWidget* parent)
    : PayoutWindow(services.main, services.tasks, services.print, u"WA0303"_s, kPrintTable, parent)
    , m_services(std::move(services))
    , m_list(*m_services.store, *m_services.state, m_services.context)
{
    setObjectName(u"frmfq_x"_s);
    buildWindow();
}

frmfq_x::~frmfq_x() = default;

void frmfq_x::buildWindow()
{
    setWindowTitle(u"工资分钱清单"_s);

    buildToolbar(u"Toolbar1"_s, kButtons);
    wireCommonButtons();
    // Button 5 is “set”, counting from 1 with the gaps included. The callback is tested at the
    // click, so a window without one simply ignores the button.
    connect(m_buttons.value(5), &QAction::triggered, this, [this] {
        if (m_services.showDenominations)
            m_services.showDenominations();
    });

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    auto* band = new QHBoxLayout(m_picture1);
    band->setContentsMargins(0, 2, 0, 2);
    m_label3 = new QLabel(u"分 钱 清 单"_s, m_picture1);
    m_label3->setObjectName(u"Label3"_s);
    setTitleLook(m_label3);
    band->addStretch(1);
    band->addWidget(m_label3);
    band->addStretch(1);

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_picture2->hide();

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"SSTab1"_s);
    // The grids are created before the pages so that m_grids is complete early; adding each to a
    // page's layout later makes that page its parent. The event filter goes on the viewport too,
    // because a scroll area receives mouse and context menu events there.
    for (int i = 0; i < 3; ++i) {
        auto* grid = new ui::FlexGrid(this);
        grid->setObjectName(u"grid(%1)"_s.arg(i));
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
        m_grids << grid;
    }

    auto* page0 = new QWidget(m_tabs);
    auto* v0 = new QVBoxLayout(page0);
    auto* levelRow = new QHBoxLayout;
    auto* label2 = new QLabel(u"请选择部门级别："_s, page0);
    label2->setObjectName(u"Label2"_s);
    m_text1 = new QLineEdit(page0);
    m_text1->setObjectName(u"Text1"_s);
    // The level field is display only; its text changes through the arrows or from code, so it
    // always holds something levelOf() and nextLevel() are given by this class.
    m_text1->setEnabled(false);
    m_text1->setFixedWidth(80);
    m_upDown = makeUpDown(page0, u"UpDown1"_s, [this] { levelUp(); }, [this] { levelDown(); });
    levelRow->addWidget(label2);
    levelRow->addWidget(m_text1);
    levelRow->addWidget(m_upDown);
    levelRow->addStretch(1);
    v0->addLayout(levelRow);
    v0->addWidget(m_grids[0], 1);
    m_tabs->addTab(page0, u"部门分钱清单"_s);

    auto* page1 = new QWidget(m_tabs);
    auto* v1 = new QVBoxLayout(page1);
    auto* filterRow = new QHBoxLayout;
    auto* command1 = new QPushButton(u"人员过滤"_s, page1);
    command1->setObjectName(u"Command1"_s);
    connect(command1, &QPushButton::clicked, this, &frmfq_x::personFilter);
    filterRow->addWidget(command1);
    filterRow->addStretch(1);
    v1->addLayout(filterRow);
    v1->addWidget(m_grids[1], 1);
    m_tabs->addTab(page1, u"人员分钱清单"_s);

    auto* page2 = new QWidget(m_tabs);
    auto* v2 = new QVBoxLayout(page2);
    v2->addWidget(m_grids[2], 1);
    m_tabs->addTab(page2, u"工资发放取款单"_s);
    m_tabs->installEventFilter(this);
    // Connected after the pages are added, because adding the first one already emits
    // currentChanged. The help context and print grid of the first tab are therefore set by hand
    // below.
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmfq_x::tabChanged);
    setProperty("helpContextId", helpContext());

    setPrintGrid(*m_grids[0]);
}

void frmfq_x::loadHandling()
{
    // Runs once, since the title is extended in place and a second pass would append the category
    // again. The flag is set before m_list.load(), so a failed load is reported but not tried
    // again by a later Inital().
    if (m_loaded)
        return;
    m_loaded = true;
    m_grids[0]->raise();
    m_tabs->setCurrentIndex(0);
    if (!m_list.load())
        MessageService::current().message(u"分钱清单计算失败："_s + m_list.lastError(), MessageService::Icon::Critical,
                                          kInfoTitle);
    setWindowTitle(windowTitle() + u"-(工资类别："_s + m_services.context.gradeName + u')');
}

// relayout() comes after the caption change because it takes the toolbar height from the toolbar's
// size hint, which the captions can alter.
void frmfq_x::Inital()
{
    loadHandling();
    LoadTbrCap();
    if (m_services.main)
        m_services.main->toolbarCaptions().ChangTbr(*this, m_toolbar, m_grids[0], m_tabs);
    relayout();
    readMargins();
}

void frmfq_x::Wj_FQ()
{
    Inital();
    // DoCalc() recomputes only for values above 1, so -1 keeps it idle until something else raises
    // iCY.
    m_services.state->iCY = -1;
    shell::CenterForm(this);
    // Read after Inital(), which is where m_list.load() runs. This level is the upper limit for
    // the arrows and the one LoadTap() shows.
    m_iDeptMaxLevel = m_list.iDeptMaxLevel();
    m_text1->setText(levelText(m_iDeptMaxLevel));
    LoadStr_Grid();
    compute({});
    LoadTap();
}

// The first grid is missing here because it is passed to the toolbar functions as the main grid.
QList<QWidget*> frmfq_x::tbrSideGrids()
{
    return {m_grids[1], m_grids[2]};
}

void frmfq_x::LoadStr_Grid()
{
    if (!m_list.LoadStr_Grid())
        return;
    showList(0, m_list.departmentHeader());
    showList(1, m_list.personHeader());
    showList(2, m_list.sheetHeader());
}

// Computes into m_list and, on success, leaves the grids as they are; the caller follows with
// LoadTap(). When there are no persons or the computation fails, it reports that and empties the
// grids itself. The level arrows are enabled only with a result to step through.
void frmfq_x::compute(const QStringList& condition)
{
    const CashList::Outcome outcome = m_list.Wj_Calculte(condition);
    m_upDown->setEnabled(outcome == CashList::Outcome::Found);
    switch (outcome) {
    case CashList::Outcome::Found:
        return;
    case CashList::Outcome::NoPersons:
        MessageService::current().message(u"工资数据无记录"_s, MessageService::Icon::Information, kInfoTitle);
        break;
    case CashList::Outcome::Failed:
        MessageService::current().message(u"分钱清单计算失败："_s + m_list.lastError(), MessageService::Icon::Critical,
                                          kInfoTitle);
        break;
    }
    ClearGrid();
}

void frmfq_x::LoadTap()
{
    // Without a result the grids must stay as compute() left them, emptied down to the headers.
    if (!m_list.found())
        return;
    showList(2, m_list.sheet());
    showList(1, m_list.personList());
    showList(0, m_list.departmentList(m_iDeptMaxLevel));
}

void frmfq_x::ClearGrid()
{
    showList(0, m_list.emptyList(m_list.departmentHeader()));
    showList(1, m_list.emptyList(m_list.personHeader()));
    showList(2, m_list.emptyList(m_list.sheetHeader()));
}

void frmfq_x::showList(int index, const ListTable& table)
{
    const auto& layout = m_services.login->gLayout;
    showListInGrid(*m_grids[index], table, layout.iTitleRowHeight, layout.iRowHeight);
}

void frmfq_x::FilterDept()
{
    showList(0, m_list.departmentList(levelOf(m_text1->text())));
}

void frmfq_x::showLevel()
{
    shell::WaitBegin(this);
    // The whole text stands for the department tree; any other text is a single level, which
    // FilterDept() reads back from the field.
    if (m_text1->text().trimmed() == wholeText())
        showList(0, m_list.departmentTree());
    else
        FilterDept();
    m_grids[0]->raise();
    shell::WaitEnd();
}

void frmfq_x::stepLevel(bool down)
{
    // levelUp() and levelDown() are public and can be called without the arrows, so the disabled
    // state is checked here as well.
    if (!m_upDown->isEnabled())
        return;
    m_text1->setText(nextLevel(m_text1->text(), m_iDeptMaxLevel, down));
    showLevel();
}

void frmfq_x::levelDown()
{
    stepLevel(true);
}

void frmfq_x::levelUp()
{
    stepLevel(false);
}

void frmfq_x::DoCalcNew(const QStringList& condition)
{
    shell::WaitBegin(this);
    LoadStr_Grid();
    // Lets the fresh headers paint before the long computation. User input is held back, not
    // dropped, so no click can start a second computation in the middle of this one.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    compute(condition);
    LoadTap();
    shell::WaitEnd();
}

// An iCY of 1 or less, such as the -1 set by Wj_FQ(), leaves the lists as they are.
void frmfq_x::DoCalc(const QStringList& condition)
{
    if (m_services.state->iCY > 1)
        DoCalcNew(condition);
}

void frmfq_x::prepareForConfirmation()
{
    ui::GridModel& model = m_grids[0]->gridModel();
    // Row colours are cleared only while the tree is shown. Column 0 decides for the whole row: an
    // invalid colour means none was set, and such rows are skipped along with white ones.
    if (m_text1->text().trimmed() == wholeText()) {
        for (int r = 0; r < model.rowCount(); ++r) {
            const QColor back = model.backColor(r, 0);
            if (back.isValid() && back != QColor(Qt::white))
                for (int c = 0; c < model.columnCount(); ++c)
                    model.setBackColor(r, c, Qt::white);
        }
    }
    // The recomputation that follows refills the department grid at the deepest level through
    // LoadTap(), so the field has to name that level too.
    if (m_text1->text() != levelText(m_iDeptMaxLevel)) {
        m_text1->setText(levelText(m_iDeptMaxLevel));
        m_grids[0]->raise();
    }
}

void frmfq_x::personFilter()
{
    if (!m_services.showPersonFilter)
        return;
    // The filter is modal, so its outcome is already in the shared state when the call returns.
    // IsNotfq set means recompute: the filter's condition becomes the current one and is applied
    // at once.
    m_services.showPersonFilter();
    if (m_services.state->IsNotfq) {
        m_services.state->condition = m_services.state->strConditionFQ;
        DoCalcNew(m_services.state->condition);
    }
}

void frmfq_x::tabChanged(int index)
{
    // Only the grid of the current tab can take the focus. For an index of -1 this turns focus off
    // for all of them before the range check returns.
    for (int i = 0; i < m_grids.size(); ++i)
        m_grids[i]->setFocusPolicy(i == index ? Qt::StrongFocus : Qt::NoFocus);
    if (index < 0 || index >= m_grids.size())
        return;
    ui::FlexGrid* grid = m_grids[index];
    grid->setRow(1);
    // The person list starts at column 2, the other two at column 1.
    grid->setCol(index == 1 ? 2 : 1);
    grid->raise();
    // Printing follows the visible tab because the print grid is switched here with it.
    setPrintGrid(*grid);
    // The page's help, for F1 and 帮助 alike.
    setProperty("helpContextId", helpContext());
}

int frmfq_x::helpContext() const
{
    const int index = m_tabs->currentIndex();
    // An index outside the three tabs, such as -1 for no current tab, falls back to the first
    // page's help.
    return index >= 0 && index < 3 ? kHelpContexts[index] : kHelpContexts[0];
}

void frmfq_x::fillPrintHead(shell::PrnHead& head) const
{
    head.cFlag = u"工资打印标志"_s;
    head.cTitle = m_tabs->tabText(m_tabs->currentIndex());
    switch (m_tabs->currentIndex()) {
    // The cut-out part is “部门级别：”, so the header reads as that caption followed by the text of the
    // level field.
    case 0:
        // Characters 4 to 8 of "请选择部门级别：".
        head.cDept = u"请选择部门级别："_s.mid(3, 5) + m_text1->text();
        break;
    case 1:
        head.cDept = u"单位名称："_s + m_services.context.unitName;
        break;
    // The header belongs to the caller and may still carry the text of another tab, so it is
    // cleared rather than left alone.
    default:
        head.cDept.clear();
        break;
    }
}

void frmfq_x::help()
{
    m_tabs->setFocus();
    PayoutWindow::help();
}

void frmfq_x::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Places the children by hand, stacked as toolbar, title band and tabs. With a margin of 8 pixels,
// a window 808 wide gets tabs 800 wide starting at 4. With a toolbar of 30, a band of 24 and a
// height of 600, the tabs start at 54 and are 600 - 54 - 4 = 542 high. Below the minimum width or
// height the tabs keep their last size, so they are clipped instead of squeezed.
void frmfq_x::relayout()
{
    const auto& layout = m_services.login->gLayout;
    const int dpiX = logicalDpiX();
    const int margin = ui::FlexGrid::twipsToPixels(layout.iMargin, dpiX);
    const int toolbarHeight = m_toolbar->sizeHint().height();
    m_toolbar->setGeometry(0, 0, width(), toolbarHeight);
    const int bandHeight = m_picture1->sizeHint().height();
    const int left = margin / 2;
    const int minWidth = ui::FlexGrid::twipsToPixels(layout.iMinWidth, dpiX);
    const int minHeight = ui::FlexGrid::twipsToPixels(layout.iMinHeight, logicalDpiY());
    const int tabWidth = width() >= minWidth ? width() - margin : m_tabs->width();
    const int top = toolbarHeight + bandHeight;
    const int tabHeight = height() >= minHeight ? height() - top - margin / 2 : m_tabs->height();
    m_picture1->setGeometry(left, toolbarHeight, tabWidth, bandHeight);
    m_tabs->setGeometry(left, top, tabWidth, tabHeight);
    m_picture2->move(left, top + tabHeight - 1);
}

void frmfq_x::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_services.main)
        m_services.main->showPopup(u"popper2"_s, this, event->globalPos());
}

// Handles context menu events of the watched widgets and returns true to keep them from being
// processed again by the widget itself. A toolbar request is consumed even without a main window.
// Its pop-up may change the toolbar, hence the new layout afterwards.
bool frmfq_x::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        if (watched == m_toolbar) {
            if (m_services.main) {
                m_services.main->showToolbarPopup(*this, this, m_toolbar, m_grids[0], m_tabs,
                                                  menuEvent->globalPos());
                relayout();
            }
            return true;
        }
        contextMenuEvent(menuEvent);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Goes straight to QWidget::closeEvent(), which accepts the event, so nothing here can refuse the
// closing.
void frmfq_x::closeEvent(QCloseEvent* event)
{
    // The work rows go with the window, whether or not the last computation found persons.
    m_list.clear();
    shell::NotifyFuncEnd(0);
    releaseWindow();
    QWidget::closeEvent(event);
}

} // namespace wj::payout
