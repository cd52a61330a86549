/*
 * Shows how pay changed between a month and the one before it, as a detail (table 9) or a summary,
 * in one of three display modes. load() fills the month list and picks its last month; from there
 * chooseMonth() has build() compute a table, show() moves it into the model and ApplyDispMode()
 * sets the visible rows and their height. Changing the mode re-arranges the table already held and
 * runs no build. m_month changes only after a successful build, so a failed one leaves the old
 * month on show. m_modeRowHeight carries the body row height across months and modes.
 */
#include "reports/tables/ui/frmbdmx.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/manager/worktable.h"
#include "reports/manager/wjbrun.h"
#include "reports/tables/ui/payrolltablewindow.h"
#include "shell/grade.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTableView>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kColumnWidth = 1200;
constexpr int kTitleRowHeight = 480;
constexpr int kRowHeight = 300;

using Msg = ui::MessageService;

} // namespace

// A month needs a predecessor to be compared with, and the start month has none. With startYear =
// accYear = 2024 and startPeriod = 3 the result is 4. A start period of 12 gives 13, which leaves
// the caller's month list empty.
int firstChangeMonth(int startYear, int startPeriod, int accYear, bool lastYearExists)
{
    if (startYear == accYear)
        return startPeriod + 1;
    return lastYearExists ? 1 : 2;
}

frmBDMX::frmBDMX(ChangeWindowServices services, ChangeWindowRequest request, QWidget* parent)
    : ReportTableWindow(parent)
    , m_services(std::move(services))
    , m_request(std::move(request))
{
    setObjectName(u"frmBDMX"_s);
    buildWindow();
}

frmBDMX::~frmBDMX()
{
    // The grid is a child and outlives the model member: it lets go of it first.
    m_grid->setDataModel(nullptr);
}

void frmBDMX::buildWindow()
{
    buildToolbar(toolbarKeys({{u"Set", u"设置", QStyle::SP_FileDialogInfoView}}));

    QHBoxLayout* line = buildBand(u"Label3"_s, u"Label4"_s);
    auto* text2 = new QLabel(u"显示模式："_s, m_picture1);
    text2->setObjectName(u"Text2"_s);
    m_cboDispMode = new DropDownList(m_picture1);
    m_cboDispMode->setObjectName(u"cboDispMode"_s);
    // The positions are cast to and from ChangeDispMode, so this order has to match the
    // enumeration's values.
    m_cboDispMode->addItems({u"比较式"_s, u"比较差额式"_s, u"差额式"_s});
    auto* text1 = new QLabel(u"会计月份："_s, m_picture1);
    text1->setObjectName(u"Text1"_s);
    m_cboMonth = new DropDownList(m_picture1);
    m_cboMonth->setObjectName(u"cboMonth"_s);
    m_cboMonth->setMinimumContentsLength(6);
    m_label1 = new QLabel(m_picture1);
    m_label1->setObjectName(u"Label1"_s);
    m_label1->setMinimumWidth(90);
    line->addWidget(text2);
    line->addWidget(m_cboDispMode);
    line->addSpacing(16);
    line->addWidget(text1);
    line->addWidget(m_cboMonth);
    line->addStretch(1);
    line->addWidget(m_label1);

    buildGrid(u"Grid1"_s);
    m_grid->setDataModel(&m_model);
    // Serves the grid's own first column. The frozen columns are drawn by a separate view, which
    // gets its delegate in show().
    m_grid->setItemDelegateForColumn(0, new MergedNameDelegate(m_grid));

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_picture2->hide();

    buildFrame(std::make_unique<ui::GridPrinter>(), std::make_unique<SheetGridAccess>(*m_grid));

    // The widths are kept as a list opens, before a choice can refill the grid and reset its
    // columns to kColumnWidth.
    connect(m_cboMonth, &DropDownList::droppedDown, this, &frmBDMX::keepWidths);
    connect(m_cboDispMode, &DropDownList::droppedDown, this, &frmBDMX::keepWidths);
    // activated comes from the user's choice alone, not from setCurrentIndex(), so code that sets
    // a list calls chooseMonth() or ApplyDispMode() itself.
    connect(m_cboMonth, &QComboBox::activated, this, &frmBDMX::chooseMonth);
    connect(m_cboDispMode, &QComboBox::activated, this, &frmBDMX::chooseMode);
}

void frmBDMX::load()
{
    const shell::Session& s = *m_services.session;
    const QString category = m_services.state->gGrade.cWjGradeNum;
    // While this is set, chooseMonth() and chooseMode() leave the layout alone; load() applies it
    // once the first table is in.
    m_loading = true;
    const QString title = tableId() == 9 ? u"工资变动明细表"_s : u"工资变动汇总表"_s;
    setWindowTitle(title);
    m_title->setText(title);

    auto progress = std::make_unique<shell::frmProgress>(1, s.gcAppPath, this);
    progress->show();
    keepWidths();
    progress->setValue(20);

    // A failure is logged and shown but does not end the loading; the builds then run with an
    // empty item list.
    const Result<QList<ChangeItem>> items =
        ChangeTableBuilder::resolveItems(*m_services.db, category, m_request.itemIds);
    if (items.ok())
        m_items = *items;
    else
        Msg::current().error(logged(lcReports(), items.error(), u"reading the chosen items"_s).text());

    // An invalid start date counts as another year and is passed as year 0, which leads
    // firstChangeMonth() to its January or February answer. The prior year's account is looked up
    // in that case only. With a start in period 3 of the accounting year and giMonth = 6, the list
    // offers months 4, 5 and 6.
    const QDate start = m_request.gdWjbStart;
    const bool sameYear = start.isValid() && start.year() == s.giAccYear;
    const int first = firstChangeMonth(sameYear ? s.giAccYear : 0,
                                       sameYear && m_services.calendar ? m_services.calendar->periodOfDate(start) : 0,
                                       s.giAccYear,
                                       !sameYear && LastYearAccExists(m_services.parameter10, s.gcAccId, s.giAccYear));
    for (int m = std::max(first, 1); m <= s.giMonth; ++m)
        m_cboMonth->addItem(GetMonthName(m), m);
    m_cboDispMode->setCurrentIndex(int(ChangeDispMode::CompareDifference));

    if (m_services.print) {
        m_services.print->service.giPrnTableNum = printTable();
        applyLayout(false);
        readMargins();
    }
    m_label1->clear();
    // The business month stands here until show() replaces it with the month built, for which it
    // needs a calendar.
    m_date->setText(QString::number(s.giBizYear) + u"年"_s + QString::number(s.giBizMonth) + u"月"_s);
    m_modeRowHeight = kRowHeight;
    progress->setValue(40);

    // The list is empty when the first possible month lies after giMonth; the window then opens
    // without a table. Otherwise the last month is built by a direct call, and m_month being 0
    // makes sure it counts as new.
    if (m_cboMonth->count() > 0) {
        m_cboMonth->setCurrentIndex(m_cboMonth->count() - 1);
        chooseMonth(m_cboMonth->count() - 1);
    }

    applyToolbarCaptions();
    progress->close();
    // Applied again because show() has since given every column the default width.
    applyLayout(false);
    m_iSetCount = 0;
    m_loading = false;
    appendCategoryName();
}

// Leaves m_month and the table untouched when it returns false, which chooseMonth() relies on to
// go back to the month on show.
bool frmBDMX::build(int month)
{
    const shell::Session& s = *m_services.session;
    ChangeBuildEnv env;
    env.db = m_services.db;
    env.category = m_services.state->gGrade.cWjGradeNum;
    env.accId = s.gcAccId;
    env.accYear = s.giAccYear;
    env.workTable = m_services.run ? m_services.run->gcWjbTempTable : QString();
    env.depts = m_request.FieldDept;
    env.parameter10 = m_services.parameter10;
    env.run = m_services.run;
    ChangeTableBuilder builder(std::move(env), m_items);

    shell::WaitBegin(this);
    Result<ChangeBuild> built = tableId() == 9 ? builder.BuildChangeDetail(month) : builder.BuildChangeSummary(month);
    // The wait ends before any message box opens.
    shell::WaitEnd();
    if (!built.ok()) {
        Msg::current().message(built.error().text(), Msg::Icon::Critical, u"工资管理"_s);
        return false;
    }
    // A refusal is a build that ran but declined to give a table; it has its own text and is shown
    // as information, not as an error.
    if (built->refusal) {
        Msg::current().message(built->refusalText(), Msg::Icon::Information, kPriorYearTitle);
        return false;
    }
    // Set before show(), which reads it for the date label.
    m_month = month;
    // The change summary adds up the month's summary; the detail reads its rows.
    if (tableId() != 9)
        showSummaryNotice(month);
    show(std::move(built->table));
    return true;
}

void frmBDMX::show(ChangeTable table)
{
    // These values are taken out first, because the table is moved into the model below and may
    // not be read afterwards.
    const bool empty = table.empty();
    const QString emptyText = table.emptyText();
    m_label1->setText(table.Label1());
    const int frozen = table.frozenColumns();
    m_grid->setUpdatesEnabled(false);
    m_model.setTable(std::move(table));
    for (int c = 0; c < m_model.columnCount(); ++c)
        m_grid->setColWidth(c, kColumnWidth);
    m_grid->setFrozenCols(frozen);
    // Looked up after setFrozenCols(), when the view for the frozen columns can exist. The test
    // for a delegate keeps later calls from adding another one.
    if (auto* frozenView = m_grid->findChild<QTableView*>(u"frozenColumns"_s);
        frozenView && !frozenView->itemDelegateForColumn(0))
        frozenView->setItemDelegateForColumn(0, new MergedNameDelegate(frozenView));
    m_access->setRowHeight(0, kTitleRowHeight);
    m_access->setRowHeight(1, kRowHeight);
    fitFigures();
    m_grid->setUpdatesEnabled(true);
    if (m_services.calendar) {
        // Takes the first four and the last two characters: a period text such as 202403 reads
        // 2024 年 03 月.
        const QString period = m_services.calendar->periodText(m_month);
        m_date->setText(period.left(4) + u" 年 "_s + period.right(2) + u" 月"_s);
    }
    // Comes last, so that the grid and its labels are already up to date behind the message.
    if (empty)
        Msg::current().message(emptyText, Msg::Icon::Information, u"工资管理"_s);
}

// A rowHeight of 0 or less keeps the present height.
void frmBDMX::ApplyDispMode(ChangeDispMode mode, int rowHeight)
{
    m_model.setMode(mode);
    // Another mode shows other rows: the differences, say, where the months were shown.
    fitFigures();
    if (rowHeight > 0 && m_model.rowCount() > 0)
        m_access->setRowHeight(1, rowHeight);
    if (m_model.rowCount() > 0) {
        // The cursor goes to the first column that scrolls. If all columns are frozen, say 2 of 2,
        // the cap puts it on column 1, the last one.
        m_grid->setRow(1);
        m_grid->setCol(std::min(m_model.table().frozenColumns(), m_model.columnCount() - 1));
    }
}

void frmBDMX::chooseMonth(int position)
{
    const int month = m_cboMonth->itemData(position).toInt();
    // activated also fires when the same entry is picked again; this saves a rebuild.
    if (month == m_month)
        return;
    if (!build(month)) {
        // The list goes back to the month on show, so that choosing the failed month again retries.
        const int shown = m_cboMonth->findData(m_month);
        // Before the first successful build m_month is 0, findData() gives -1 and the list shows
        // no choice.
        m_cboMonth->setCurrentIndex(shown);
        return;
    }
    // Every new month shows 比较差额式.
    m_modeLock = true;
    m_cboDispMode->setCurrentIndex(int(ChangeDispMode::CompareDifference));
    m_modeLock = false;
    // The layout comes before the mode, so that the row height set by ApplyDispMode() is the one
    // that stays.
    if (!m_loading)
        applyLayout(true);
    ApplyDispMode(ChangeDispMode::CompareDifference, m_modeRowHeight);
}

void frmBDMX::chooseMode(int position)
{
    if (m_modeLock)
        return;
    if (!m_loading) {
        // The stored body height comes back with the kept widths.
        applyLayout(true);
        // Read after applyLayout(), which may have changed it, and kept for the next month as
        // well. A height of 0 falls back to kRowHeight.
        m_modeRowHeight = m_access->rowHeight(1) > 0 ? m_access->rowHeight(1) : kRowHeight;
    }
    const auto mode = static_cast<ChangeDispMode>(position);
    if (mode == m_model.mode())
        return;
    ApplyDispMode(mode, m_modeRowHeight);
}

void frmBDMX::rowHeightsSet()
{
    // Read before the mode is set again, since that may replace the rows. An empty table has no
    // row 1 to ask, so the last known height serves.
    const int height = m_model.rowCount() > 0 ? m_access->rowHeight(1) : m_modeRowHeight;
    m_model.setMode(static_cast<ChangeDispMode>(std::max(m_cboDispMode->currentIndex(), 0)));
    ApplyDispMode(m_model.mode(), height);
}

void frmBDMX::fillPrintHead(shell::PrnHead& head) const
{
    const shell::Session& s = *m_services.session;
    head.cPsnAmt = m_label1->text();
    // The printed date is the business month, which can differ from the chosen month shown in
    // m_date.
    head.cDate = QString::number(s.giBizYear) + u"年"_s + QString::number(s.giBizMonth) + u"月"_s;
    head.cTitle = m_title->text();
    head.cFlag = u"工资隐藏行标志"_s;
}

void frmBDMX::print(int mode)
{
    if (!m_services.print)
        return;
    shell::runPrintKey(m_services.print->service, *this, printTable(), mode, [this](shell::PrnHead& head) {
        fillPrintHead(head);
        return true;
    });
}

// Reports the call as handled even when there is no print service and print() did nothing.
bool frmBDMX::printFromMain(int mode)
{
    print(mode);
    return true;
}

void frmBDMX::sortReport(int order, int column)
{
    if (m_model.rowCount() == 0)
        return;
    QList<int> keys;
    // A given column sorts by itself and all columns after it. With -1 the selection counts, in
    // whichever direction it was dragged: col 5 and colSel 3 give the keys 3, 4, 5.
    const int from = column >= 0 ? column : std::min(m_grid->col(), m_grid->colSel());
    const int to = column >= 0 ? m_model.columnCount() - 1 : std::max(m_grid->col(), m_grid->colSel());
    for (int c = std::max(from, 0); c <= to; ++c)
        keys << c;
    // Saved across the sort and handed back through ApplyDispMode(), which also returns the cursor
    // to the first row.
    const int height = m_access->rowHeight(1);
    m_model.sortEntries(keys, order != 2);
    ApplyDispMode(m_model.mode(), height);
}

void frmBDMX::contextMenuEvent(QContextMenuEvent* event)
{
    // The grid's right click brings the report sort; the other controls have none.
    QWidget* under = childAt(event->pos());
    if (m_services.main && under && (under == m_grid || m_grid->isAncestorOf(under)))
        m_services.main->showPopup(u"popper10"_s, this, event->globalPos());
}

// The column widths are synced before the layout is saved.
void frmBDMX::closeSteps()
{
    endReportTask();
    syncColWidths(tableId(), false);
    saveLayout();
}

} // namespace wj::reports
