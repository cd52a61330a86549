/*
 * Shows a month's payroll summed up by department or by person category, one row per group with a
 * head count and the chosen columns. SummaryFill computes a SummaryTable, fill() stores it in
 * m_table and show() writes it into the grid. load() has to read the columns and write the
 * captions before the first fill, because show() adds body rows under a heading that already
 * exists. Month changes give a flat list, while the level dialog gives a walk through the levels;
 * both use the levels last chosen, kept in m_levels.
 */
#include "reports/tables/ui/frmbmwjhzb3.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/manager/worktable.h"
#include "reports/manager/wjbrun.h"
#include "reports/tables/ui/payrolltablewindow.h"
#include "reports/tables/ui/summarydialogs.h"
#include "shell/grade.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"
#include "shell/windowregistry.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QStyle>
#include <QToolBar>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Msg = ui::MessageService;

namespace {

// Both widths come to 90 units a character: 18 x 90 = 1620 and 6 x 90 = 540.
constexpr int kNameWidth = 1620;  // 18 characters
constexpr int kCountWidth = 540;  // 6 characters

// The fill gets the address of the store, not a store of its own, so the store has to live as long
// as the fill.
SummaryFill makeFill(const SummaryWindowServices& s, SummaryStore& store, TableWindowRequest request)
{
    return SummaryFill(SummaryEnv{s.db, &store, s.run, s.state->gGrade.cWjGradeNum, s.session->gcMachine, s.calendar},
                       std::move(request));
}

} // namespace

// The fill is made from m_services and m_store, so both must be declared before it in the class:
// members are initialised in order of declaration, whatever the order written here.
frmBMWjHZB3::frmBMWjHZB3(SummaryWindowServices services, TableWindowRequest request, QWidget* parent)
    : ReportTableWindow(parent)
    , m_services(std::move(services))
    , m_store(*m_services.db)
    , m_fill(makeFill(m_services, m_store, std::move(request)))
{
    setObjectName(u"frmBMWjHZB3"_s);
    buildWindow();
}

frmBMWjHZB3::~frmBMWjHZB3() = default;

void frmBMWjHZB3::buildWindow()
{
    buildToolbar(toolbarKeys({
        {u"Set", u"设置", QStyle::SP_FileDialogInfoView},
        {nullptr, nullptr, QStyle::SP_CustomBase},
        {u"Level", u"级次", QStyle::SP_FileDialogListView},
    }));
    // The separator behind 级次 goes with it.
    const QList<QAction*> actions = m_toolbar->actions();
    // Found by its position directly behind the key. An action inserted between the two would be
    // shown and hidden in the separator's place.
    m_levelSeparator = actions.value(actions.indexOf(button(u"Level"_s)) + 1);
    connect(button(u"Level"_s), &QAction::triggered, this, &frmBMWjHZB3::chooseLevels);

    QHBoxLayout* line = buildBand(u"lblTable"_s, u"lblDate"_s);
    auto* monthLabel = new QLabel(u"会计月份："_s, m_picture1);
    monthLabel->setObjectName(u"lblMonth"_s);
    m_cmbMonth = new DropDownList(m_picture1);
    m_cmbMonth->setObjectName(u"cmbMonth"_s);
    m_cmbMonth->setMinimumContentsLength(6);
    line->addWidget(monthLabel);
    line->addWidget(m_cmbMonth);
    line->addStretch(1);

    buildGrid(u"dbgd"_s);
    sortOnRightClick();
    // No column is fixed while the grid is empty; show() fixes the name column after filling it.
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(0);

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    auto* foot = new QHBoxLayout(m_picture2);
    foot->setContentsMargins(6, 2, 6, 2);
    m_label1 = new QLabel(u"制表："_s, m_picture2);
    m_label1->setObjectName(u"Label1"_s);
    foot->addWidget(m_label1);
    foot->addStretch(1);

    buildFrame(std::make_unique<ui::GridPrinter>(), std::make_unique<SheetGridAccess>(*m_grid));

    // Runs as the list opens, so the widths are kept before a new month refills the grid.
    connect(m_cmbMonth, &DropDownList::droppedDown, this, &frmBMWjHZB3::keepWidths);
    connect(m_cmbMonth, &QComboBox::activated, this, &frmBMWjHZB3::chooseMonth);
}

void frmBMWjHZB3::load()
{
    const shell::Session& s = *m_services.session;
    const shell::RunState& state = *m_services.state;
    keepWidths();
    // Makes chooseMonth() return at once until the first table is in place.
    m_bLoading = true;
    const QString name = m_fill.request().name;
    m_title->setText(name);
    setWindowTitle(name);
    // The list starts at month 1 without gaps, so a month's position is the month less one: with
    // giMonth = 6 the entry at position 5 is selected.
    for (int m = 1; m <= s.giMonth; ++m)
        m_cmbMonth->addItem(GetMonthName(m), m);
    m_cmbMonth->setCurrentIndex(s.giMonth - 1);

    // After a failed read the window still opens, with a heading made from whatever columns the
    // fill has.
    if (const Status read = m_fill.load(); !read.ok())
        Msg::current().message(read.error().text(), Msg::Icon::Critical, u"工资管理"_s);
    writeCaptions(m_fill.columns());

    const bool department = kind() == SummaryKind::Department;
    // Levels belong to departments; chooseLevels() makes the same test before it acts.
    button(u"Level"_s)->setVisible(department);
    m_levelSeparator->setVisible(department);
    if (m_services.print)
        m_services.print->service.giPrnTableNum = printTable();
    // Empty means that no levels have been chosen yet. The first fill runs this way, although the
    // dialog's checks set further down start ticked: the two are separate states.
    m_levels.clear();
    // Called directly, since setCurrentIndex() above does not raise activated.
    fill(m_cmbMonth->currentData().toInt(), false);
    applyLayout(false);

    if (m_services.main)
        m_services.main->registry().call(shell::hooks::UnloadTableList);
    m_bLoading = false;
    shell::WaitEnd();

    applyToolbarCaptions();
    readMargins();
    m_iSetCount = 0;

    // Every level that exists starts ticked.
    const Result<int> max = m_store.maxDeptLevel(state.gGrade.cWjGradeNum);
    // If the highest level cannot be read it counts as 0, and the initial checks are made for
    // that.
    m_maxLevel = max.valueOr(0);
    m_levelChecks = SummaryLevelChoice::initialChecks(m_maxLevel);
    m_label1->setText(u"制表："_s + s.gcOperator);
    appendCategoryName();
}

// Grid column 0 holds the name and column 1 the head count, so summary column k sits at k + 2.
// Three summary columns make a grid of five, with the summary in columns 2 to 4.
void frmBMWjHZB3::writeCaptions(const QList<SummaryColumn>& columns)
{
    m_grid->setRows(1);
    m_grid->setCols(int(columns.size()) + 2);
    const bool department = kind() == SummaryKind::Department;
    shell::SetGridHead(this, 0, department ? u"部 门"_s : u"类 别"_s, kNameWidth);
    shell::SetGridHead(this, 1, u"人数"_s, kCountWidth);
    for (qsizetype k = 0; k < columns.size(); ++k) {
        shell::SetGridHead(this, int(k) + 2, columns[k].title, CharsToTwips(columns[k].widthChars));
        // Texts read from the left, as in every other view.
        if (!columns[k].number)
            m_grid->gridModel().setColumnAlignment(int(k) + 2, Qt::AlignLeft | Qt::AlignVCenter);
    }

    // The main window's sort reads what each grid column holds.
    WjbRun& run = *m_services.run;
    run.gColTypes = {10, 7};
    run.gColDecimals = {0, 0};
    for (const SummaryColumn& c : columns) {
        run.gColTypes << c.type;
        run.gColDecimals << c.decimals;
    }
}

// walk matters for departments only; person categories have one way of filling.
void frmBMWjHZB3::fill(int month, bool walk)
{
    auto progress = std::make_unique<shell::frmProgress>(1, m_services.session->gcAppPath, this);
    progress->show();
    m_grid->setUpdatesEnabled(false);
    // Undoes the frozen painting and closes the progress window on both ways out. It is declared
    // after progress, so it is destroyed first and the pointer is still valid when it runs.
    const auto done = qScopeGuard([&] {
        m_grid->setUpdatesEnabled(true);
        progress->close();
    });
    const auto bar = [&progress](int percent) { progress->setValue(percent); };
    Result<SummaryTable> t = kind() == SummaryKind::PersonCategory ? m_fill.FillGradeRows(month, bar)
                             : walk                                ? m_fill.FillDeptLevels(month, m_levels, bar)
                                                                   : m_fill.FillDeptRows(month, m_levels, bar);
    // Set before the result is looked at, so that it agrees with the month list even when the
    // table stays empty.
    m_month = month;
    showSummaryNotice(month);
    if (!t.ok()) {
        // The captions stay, without rows; the reason is said and logged.
        logged(lcReports(), t.error(), u"filling the summary"_s);
        // The kind and columns are put back into the blank table because show() reads them. Its
        // title is empty, so show() falls back to the name in the request.
        m_table = SummaryTable{};
        m_table.kind = kind();
        m_table.columns = m_fill.columns();
        show(m_table);
        Msg::current().message(t.error().text(), Msg::Icon::Critical, u"工资管理"_s);
        return;
    }
    m_table = std::move(t).value();
    show(m_table);
}

void frmBMWjHZB3::show(const SummaryTable& t)
{
    m_date->setText(t.lblDate);
    m_title->setText(t.lblTable.isEmpty() ? m_fill.request().name : t.lblTable);
    ui::GridModel& model = m_grid->gridModel();
    m_grid->setFixedCols(0);
    // Cutting the grid down to its heading first drops the old texts. The loop below skips empty
    // cells, so without this a cell that is now empty could keep last month's figure. Twelve table
    // rows then give 13 grid rows.
    m_grid->setRows(1);
    m_grid->setRows(int(t.rows.size()) + 1);
    const bool department = t.kind == SummaryKind::Department;
    for (int r = 0; r < t.rows.size(); ++r) {
        for (int c = 0; c < t.columnCount(); ++c)
            if (const QString text = t.text(r, c); !text.isEmpty())
                m_grid->setTextMatrix(r + 1, c, text);
        // Called for every name, so that the column can suit the longest one.
        if (department)
            shell::FitFirstColWidth(this, t.rows[r].name);
    }
    // Fixed only now that the cells are written, and released again at the top of the next call.
    m_grid->setFixedCols(1);
    shell::ClearGridColor(m_grid);
    syncColWidths(m_fill.request().id, true);
    // The names are left-aligned, so that the indentation shows and the
    // person categories read as texts do in every other view.
    const Qt::Alignment names = Qt::AlignLeft | Qt::AlignVCenter;
    model.setColumnAlignment(0, names);
    // The model counts body rows from 0, whereas setTextMatrix() above counts the heading as row
    // 0; hence r here and r + 1 there.
    for (int r = 0; r < t.rows.size(); ++r)
        model.setAlignment(r, 0, names);
    const shell::Layout& layout = m_services.state->gLayout;
    m_access->setRowHeight(0, layout.iTitleRowHeight);
    m_access->setRowHeight(1, layout.iRowHeight);
    fitFigures();
    if (!t.rows.isEmpty()) {
        m_grid->setRow(1);
        // Puts the cursor on the head count, beside the fixed names, or on column 0 if the grid
        // has no second column.
        m_grid->setCol(std::min(1, m_grid->cols() - 1));
    }
}

void frmBMWjHZB3::chooseMonth(int position)
{
    // Picking the month on show again changes nothing, not even after a level walk; the flat list
    // comes back with a different month.
    const int month = m_cmbMonth->itemData(position).toInt();
    if (m_bLoading || month == m_month)
        return;
    shell::WaitBegin(this);
    // After a level walk the month shows the flat list of the chosen levels.
    fill(month, false);
    shell::WaitEnd();
    applyLayout(true);
}

void frmBMWjHZB3::chooseLevels()
{
    if (kind() != SummaryKind::Department)
        return;
    // The widths are kept before the dialog opens, because the fill that follows its answer writes
    // the grid anew.
    keepWidths();
    // A levelDialog supplied by the services takes the place of the built-in one and receives the
    // same store, highest level and checks.
    const auto answer = m_services.levelDialog
                            ? m_services.levelDialog(m_store, m_maxLevel, m_levelChecks)
                            : frmBMWjHZB::choose(m_store, m_services.state->gGrade.cWjGradeNum, m_maxLevel,
                                                 m_levelChecks, m_services.session->gcAppPath, this);
    // A cancelled dialog leaves the levels, the checks and the table as they were.
    if (!answer)
        return;
    // The levels steer this fill and the later month changes; the checks are what the dialog opens
    // with next time.
    m_levels = answer->levels;
    m_levelChecks = answer->checks;
    fill(m_cmbMonth->currentData().toInt(), true);
    applyLayout(true);
}

void frmBMWjHZB3::print(int mode)
{
    if (!m_services.print)
        return;
    shell::runPrintKey(m_services.print->service, *this, printTable(), mode, [this](shell::PrnHead& head) {
        // The callback copies the labels, so the printed date and title are those of the table on
        // show.
        head.cDate = m_date->text();
        head.cFlag = u"工资打印标志"_s;
        head.cTitle = m_title->text();
        return true;
    });
}

// A wait still open is ended first, then the report task; the widths are synced before the layout
// is saved.
void frmBMWjHZB3::closeSteps()
{
    shell::WaitEnd();
    endReportTask();
    syncColWidths(m_fill.request().id, false);
    saveLayout();
}

} // namespace wj::reports
