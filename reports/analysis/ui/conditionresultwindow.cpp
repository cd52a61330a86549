/*
 * Shows a finished condition report one month at a time, in a frame shared by three report kinds.
 * The base constructor builds the toolbar, header band and grid from the names and numbers a
 * subclass passes; load then fills the month list and shows the business month, and later choices
 * go to showMonth. That method gets the rows from the subclass's monthGrid and hands them to
 * showGrid, which also sets the column data the main window sorts by. While m_loading is set,
 * showMonth neither keeps widths nor applies the layout. closeSteps drops the request's tables, so
 * no month may be read after it.
 */
#include "reports/analysis/ui/conditionresultwindow.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgridaccess.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/analysis/conditionreportstore.h"
#include "reports/manager/ui/reportgrid.h"
#include "reports/manager/worktable.h"
#include "shell/grade.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* label(const QString& text, const char16_t* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromUtf16(name));
    return l;
}

} // namespace

// The members are initialised in the order the class declares them: services and request are moved
// in first, then the store and the report are built from the members, because the parameters are
// already moved from. monthGrid is virtual and cannot reach a subclass from here, so reading a
// month waits for load.
ConditionResultWindow::ConditionResultWindow(ConditionResultServices services, ConditionResultRequest request,
                                             Numbers numbers, QWidget* parent)
    : ReportTableWindow(parent)
    , m_services(std::move(services))
    , m_request(std::move(request))
    , m_store(std::make_unique<ConditionReportStore>(*m_services.db, m_services.state->gGrade.cWjGradeNum))
    , m_report(std::make_unique<ConditionReport>(*m_store, m_request.source))
    , m_numbers(numbers)
{
    setObjectName(QString::fromUtf16(m_numbers.name));
    setWindowIcon(shell::moduleIcon());
    setWindowTitle(QString::fromUtf16(m_numbers.title));

    m_focusGridOnShow = false;
    buildToolbar(toolbarKeys({{u"Set", u"设置", QStyle::SP_FileDialogInfoView}}));

    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(u"Picture1"_s);
    m_title = bandTitle(QString::fromUtf16(m_numbers.titleKey), QString::fromUtf16(m_numbers.title), m_picture1);
    m_date = label(QString(), m_numbers.dateKey, m_picture1);
    m_date->setAlignment(Qt::AlignCenter);
    m_condition = label(u"条件："_s, u"Label1", m_picture1);
    m_condition->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_months = new QComboBox(m_picture1);
    m_months->setObjectName(QString::fromUtf16(m_numbers.monthKey));
    m_months->setMinimumContentsLength(6);
    auto* heads = new QGridLayout(m_picture1);
    heads->setContentsMargins(6, 2, 6, 2);
    heads->addWidget(m_title, 0, 0, 1, 4);
    heads->addWidget(m_date, 1, 0, 1, 4);
    heads->addWidget(m_condition, 2, 0);
    // The empty column 1 takes the spare width, which keeps the condition at the left and the
    // month list at the right.
    heads->setColumnStretch(1, 1);
    heads->addWidget(label(u"会计月份："_s, m_numbers.monthLabelKey, m_picture1), 2, 2);
    heads->addWidget(m_months, 2, 3);
    heads->addWidget(makeMonthNotice(m_picture1), 3, 0, 1, 4);

    buildGrid(QString::fromUtf16(m_numbers.gridKey));
    sortOnRightClick();

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    m_picture2->setFixedHeight(8);

    buildFrame(std::make_unique<ui::GridPrinter>(), std::make_unique<ui::FlexGridAccess>(*m_grid));

    // activated comes from a user's choice and not from setCurrentIndex, so load can preselect a
    // month without showing it twice. List index 0 is month 1.
    connect(m_months, &QComboBox::activated, this, [this](int index) {
        if (!m_loading && index >= 0)
            showMonth(index + 1);
    });
}

ConditionResultWindow::~ConditionResultWindow() = default;

void ConditionResultWindow::load()
{
    const shell::Session& s = *m_services.session;
    m_loading = true;
    LoadTbrCap();
    shell::frmProgress progress(1, s.gcAppPath, this);
    progress.show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    int step = 0;
    // Five calls follow, 20 each, so the last one reaches 100.
    const auto advance = [&] { progress.setValue(std::min(100, step += 20)); };
    advance();
    // Months up to the business month are offered: with giMonth 3 the list has three entries and
    // load preselects index 2.
    for (int m = 1; m <= s.giMonth; ++m)
        m_months->addItem(GetMonthName(m), m);
    advance();
    m_condition->setText(conditionLine(m_request.TJstr));
    // A first text for the date line; showMonth replaces it when the calendar has a period for the
    // month.
    m_date->setText(QString::number(s.giBizYear) + u"年"_s + QString::number(s.giBizMonth) + u"月"_s);
    advance();
    m_months->setCurrentIndex(s.giMonth - 1);
    showMonth(s.giMonth);
    advance();
    applyToolbarCaptions();
    readMargins();
    advance();
    progress.close();
    applyLayout(false);
    m_loading = false;
    appendCategoryName();
}

// A failed read is logged and shown, then joins the normal path, so grid updates and the wait
// state are restored in both cases. An early return added in between would leave the grid frozen.
void ConditionResultWindow::showMonth(int month)
{
    // The widths as they were when another month was chosen.
    if (!m_loading)
        keepWidths();
    m_month = month;
    shell::WaitBegin(this);
    m_grid->setUpdatesEnabled(false);
    const Result<ConditionGrid> g = monthGrid(month);
    if (g.ok()) {
        showGrid(*g);
    } else {
        logged(lcReports(), g.error(), u"reading the condition report's month"_s);
        ui::MessageService::current().message(g.error().text(), ui::MessageService::Icon::Critical, kConditionTitle);
    }
    // The first four characters are the year and the last two the month: 202403 gives "2024 年 03
    // 月". A shorter text, or no calendar, leaves the date line as it was.
    const QString period = m_services.calendar ? m_services.calendar->periodText(month) : QString();
    if (period.size() >= 6)
        m_date->setText(period.left(4) + u" 年 "_s + period.right(2) + u" 月"_s);
    m_grid->setUpdatesEnabled(true);
    shell::WaitEnd();
    if (!m_loading)
        applyLayout(true);
}

void ConditionResultWindow::showGrid(const ConditionGrid& g)
{
    ui::GridModel& model = m_grid->gridModel();
    const int cols = int(g.headers.size());
    // Fixed columns go to 0 before the model changes and get their number back afterwards, capped
    // at the new column count, so a narrower grid is not left with more fixed columns than it has.
    m_grid->setFixedCols(0);
    m_grid->setFixedRows(1);
    QList<QVariantList> rows;
    for (const QStringList& r : g.cells) {
        QVariantList cells;
        for (const QString& c : r)
            cells << c;
        rows << cells;
    }
    model.setRows(std::move(rows));
    model.setColumnCount(cols);
    model.setHeaderLabels(g.headers);
    for (int c = 0; c < cols; ++c) {
        model.setColumnAlignment(c, g.right.value(c) ? Qt::AlignRight | Qt::AlignVCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
        // A missing or zero width leaves the column as it is.
        if (const int w = g.widths.value(c); w > 0)
            m_grid->setColWidth(c, w);
    }
    // The 合计 row's caption is centred in the detail.
    if (g.totalRow && objectName() == u"frmTJMXB3"_s && model.rowCount() > 0)
        model.setAlignment(model.rowCount() - 1, 0, Qt::AlignCenter);
    m_grid->setFixedCols(std::min(g.fixedCols, cols));
    BlankZeroCells(*m_grid);
    shell::ClearGridColor(m_grid);
    syncColWidths(m_numbers.widthTable, true);
    const shell::Layout& layout = m_services.state->gLayout;
    // Row 0 is the header and has its own height; the data rows start at 1.
    m_access->setRowHeight(0, layout.iTitleRowHeight);
    for (int r = 1; r < m_grid->rows(); ++r)
        m_access->setRowHeight(r, layout.iRowHeight);
    fitFigures();
    // What the main window's sort reads of each column.
    if (m_services.run) {
        // Rebuilt from empty so that the list index equals the grid column. Right-aligned columns
        // get type 7 and the others 10; a column without a decimals entry gets 100.
        m_services.run->gColTypes.clear();
        m_services.run->gColDecimals.clear();
        for (int c = 0; c < cols; ++c) {
            m_services.run->gColTypes << (g.right.value(c) ? 7 : 10);
            m_services.run->gColDecimals << g.decimals.value(c, 100);
        }
    }
}

// The texts come from the labels on screen, so the printed head matches the month on display.
void ConditionResultWindow::fillPrintHead(shell::PrnHead& head) const
{
    head.cFlag = u"工资打印标志"_s;
    head.cTitle = m_title->text();
    head.cDate = m_date->text();
    head.cStr2 = printedConditionLine(m_condition->text());
}

void ConditionResultWindow::print(int mode)
{
    if (!m_services.print)
        return;
    shell::runPrintKey(m_services.print->service, *this, kPrintTable, mode, [this](shell::PrnHead& head) {
        fillPrintHead(head);
        return true;
    });
}

bool ConditionResultWindow::printFromMain(int mode)
{
    print(mode);
    return true;
}

// The pop-up does not consume the event, which still goes to the base filter. The qualified call
// goes straight to QWidget's version, past any filter of ReportTableWindow.
bool ConditionResultWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (const QMouseEvent* mouse = shell::toolbarMouse(watched, event, QEvent::MouseButtonRelease, m_toolbar))
        if (mouse->button() == Qt::RightButton && m_services.main)
            m_services.main->showToolbarPopup(*this, this, m_toolbar, m_grid, nullptr,
                                              mouse->globalPosition().toPoint());
    return QWidget::eventFilter(watched, event);
}

void ConditionResultWindow::closeSteps()
{
    // Every step goes on whatever the one before did.
    if (!m_request.tables.isEmpty())
        m_store->dropResultTables(m_request.tables);
    endReportTask();
    syncColWidths(m_numbers.widthTable, false);
    saveLayout();
}

// The braces fill Numbers in declaration order, so a value in the wrong place still compiles. Here
// 6 is both layout number and width table, 36160700 the help context and 21 the margin table.
frmTJHZB3::frmTJHZB3(ConditionResultServices services, ConditionResultRequest request, QWidget* parent)
    : ConditionResultWindow(std::move(services), std::move(request),
                            {u"frmTJHZB3", u"条件汇总表", u"lblTable", u"Label3", u"Label2", u"Combo1", u"MSFlexGrid1",
                             6, 6, 36160700, 21},
                            parent)
{
}

// The notice is set before the rows are read, so it follows the chosen month even when the read
// fails.
Result<ConditionGrid> frmTJHZB3::monthGrid(int month)
{
    showSummaryNotice(month);
    return m_report->summaryGrid(m_request.columns, m_request.tables.second, month);
}

frmTJTJB3::frmTJTJB3(ConditionResultServices services, ConditionResultRequest request, QWidget* parent)
    : ConditionResultWindow(std::move(services), std::move(request),
                            {u"frmTJTJB3", u"条件统计表", u"Label3", u"Label4", u"Label2", u"Combo1", u"flexgrid", 8, 8,
                             36163100, 13},
                            parent)
{
}

Result<ConditionGrid> frmTJTJB3::monthGrid(int month)
{
    showSummaryNotice(month);
    return m_report->statisticsGrid(m_request.columns, m_request.tables.second, month);
}

frmTJMXB3::frmTJMXB3(ConditionResultServices services, ConditionResultRequest request, QWidget* parent)
    : ConditionResultWindow(std::move(services), std::move(request),
                            {u"frmTJMXB3", u"条件明细表", u"Label3", u"Label4", u"Label5", u"Combo2", u"MSFlexGrid1", 7,
                             7, 36163200, 20},
                            parent)
{
}

// Reads through the run's work table instead of result tables. The context carries the business
// month and month the chosen one: with giMonth 5 and the list on the third entry, they are 5 and
// 3. Without a run, an empty table name and -1 are passed.
Result<ConditionGrid> frmTJMXB3::monthGrid(int month)
{
    const ConditionReport::Context context{m_services.session->giMonth, m_request.FieldDept,
                                           m_services.run ? m_services.run->gcWjbTempTable : QString()};
    return m_report->detailGrid(m_request.columns, m_request.condition, context,
                                m_services.run ? m_services.run->gbWjbHasPsnNum : -1, month);
}

} // namespace wj::reports
