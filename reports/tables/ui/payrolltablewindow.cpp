/*
 * Shows a payroll table for the department and month chosen in two lists, with a check box that
 * narrows the rows, and prints it singly or as a continuous run. load fills the lists, loads the
 * sheet and makes the first fill; later choices pass through listClicked or the check box's
 * handler. fillGrid takes a fill from m_sheet into the model, the labels and the column widths.
 * m_columns records the columns now in the grid, and the sort data, the widths and their storing
 * at closing all follow its order.
 */
#include "reports/tables/ui/payrolltablewindow.h"

#include "platform/core/log.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "platform/ui/messageservice.h"
#include "reports/manager/worktable.h"
#include "reports/tables/ui/deptprintdialog.h"
#include "reports/tables/ui/sheetmodel.h"
#include "shell/printrun.h"
#include "shell/session.h"
#include "shell/ui/frmwait.h"
#include "shell/ui/printkeys.h"
#include "shell/ui/windowhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// Switches the grid's redraw back on and closes the progress window on every way out of a fill.
class FillGuard
{
public:
    // Takes over a progress window the caller has made, or null for a fill without one, which is
    // why each use below tests it. Drawing is off from here until the guard goes.
    FillGuard(QWidget* grid, std::unique_ptr<shell::frmProgress> progress)
        : m_grid(grid)
        , m_progress(std::move(progress))
    {
        m_grid->setUpdatesEnabled(false);
    }
    ~FillGuard()
    {
        m_grid->setUpdatesEnabled(true);
        if (m_progress)
            m_progress->close();
    }
    FillGuard(const FillGuard&) = delete;
    FillGuard& operator=(const FillGuard&) = delete;
    void progress(int percent)
    {
        if (m_progress)
            m_progress->setValue(percent);
    }

private:
    QWidget* m_grid;
    std::unique_ptr<shell::frmProgress> m_progress;
};

// Runs within the initialiser list, because m_sheet is given the store's plain pointer right
// afterwards. A store passed in is kept; the shared pointer in m_services holds it for as long as
// the window needs it.
PayrollTableServices withStore(PayrollTableServices services)
{
    if (!services.store)
        services.store = std::make_shared<SheetStore>(*services.db);
    return services;
}

} // namespace

// The signal goes out before the list opens, so the connected windows can keep the grid's widths
// before a choice refills the grid.
void DropDownList::showPopup()
{
    Q_EMIT droppedDown();
    QComboBox::showPopup();
}

// m_services must be declared before m_sheet, which takes its pointers from it. state and session
// are dereferenced here and must not be null.
PayrollTableWindow::PayrollTableWindow(PayrollTableServices services, SheetKind kind, TableWindowRequest request,
                                       Numbers numbers, QList<Key> keys, QWidget* parent)
    : ReportTableWindow(parent)
    , m_services(withStore(std::move(services)))
    , m_sheet(SheetEnv{m_services.db, m_services.store.get(), m_services.run, m_services.state->gGrade.cWjGradeNum,
                       m_services.session->giAccYear, m_services.calendar, m_services.notifier},
              kind, std::move(request))
    , m_numbers(numbers)
{
    setObjectName(QString::fromUtf16(m_numbers.name));
    m_focusGridOnShow = false;
    buildWindow(keys);
}

PayrollTableWindow::~PayrollTableWindow()
{
    // The dialog reads the window's services and print run as it goes: it goes first.
    delete m_initGrid;
}

void PayrollTableWindow::buildWindow(const QList<Key>& keys)
{
    buildToolbar(keys);
    // load makes the dialog after the toolbar exists, so the pointer is tested at the click;
    // before that, the key runs beforePrint alone.
    connect(button(u"PPrint"_s), &QAction::triggered, this, [this] {
        beforePrint(0);
        if (m_initGrid)
            m_initGrid->showRun();
    });

    QHBoxLayout* line = buildBand(u"lblTable"_s, u"lblDate"_s);
    m_lblDept = new QLabel(u"部门："_s, m_picture1);
    m_lblDept->setObjectName(u"lblDept"_s);
    m_cmbDept = new DropDownList(m_picture1);
    m_cmbDept->setObjectName(u"cmbDept"_s);
    m_cmbDept->setMinimumContentsLength(10);
    auto* monthLabel = new QLabel(u"会计月份："_s, m_picture1);
    monthLabel->setObjectName(u"Label1"_s);
    m_cmbMonth = new DropDownList(m_picture1);
    m_cmbMonth->setObjectName(u"cmbMonth"_s);
    m_check1 = new QCheckBox(u"实发合计为0不显示"_s, m_picture1);
    m_check1->setObjectName(u"Check1"_s);
    m_lblPsnAmt = new QLabel(m_picture1);
    m_lblPsnAmt->setObjectName(u"lblPsnAmt"_s);
    m_lblPsnAmt->setMinimumWidth(80);
    line->addWidget(m_lblDept);
    line->addWidget(m_cmbDept);
    line->addSpacing(16);
    line->addWidget(monthLabel);
    line->addWidget(m_cmbMonth);
    line->addSpacing(16);
    line->addWidget(m_check1);
    line->addStretch(1);
    line->addWidget(m_lblPsnAmt);

    buildGrid(u"dbgd"_s);
    sortOnRightClick();
    // No column is fixed; fillGrid freezes the leading ones instead: two of five columns, one of
    // two or of one, and none of an empty set.
    m_grid->setFixedCols(0);

    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(u"Picture2"_s);
    auto* foot = new QHBoxLayout(m_picture2);
    foot->setContentsMargins(6, 2, 6, 2);
    foot->addWidget(new QLabel(u"制表："_s, m_picture2));
    foot->addStretch(1);
    foot->addWidget(new QLabel(u"审核："_s, m_picture2));
    foot->addStretch(1);

    buildFrame(std::make_unique<ui::GridPrinter>(), std::make_unique<SheetGridAccess>(*m_grid));

    connect(m_cmbDept, &DropDownList::droppedDown, this, &PayrollTableWindow::keepWidths);
    connect(m_cmbMonth, &DropDownList::droppedDown, this, &PayrollTableWindow::keepWidths);
    // listClicked gets the remembered position by reference and writes the new one back, so each
    // list keeps its own.
    connect(m_cmbDept, &QComboBox::activated, this, [this] { listClicked(m_cmbDept, m_deptPosition); });
    connect(m_cmbMonth, &QComboBox::activated, this, [this] { listClicked(m_cmbMonth, m_monthPosition); });
    // clicked fires for the user's click and not for setChecked. No earlier state needs
    // remembering, because a click on the box always changes it.
    connect(m_check1, &QCheckBox::clicked, this, [this] {
        if (m_bLoading)
            return;
        shell::WaitBegin(this);
        fillFromOption();
        shell::WaitEnd();
        // The widths are those kept last.
        applyLayout(true);
    });
}

QList<ReportTableWindow::Key> PayrollTableWindow::toolbarKeys(bool columnDialog)
{
    QList<Key> own{
        {u"PPrint", u"连打", QStyle::SP_FileDialogListView},
        {u"Set", u"设置", QStyle::SP_FileDialogInfoView},
    };
    if (columnDialog)
        own << Key{u"TableSet", u"格式", QStyle::SP_FileDialogNewFolder};
    return ReportTableWindow::toolbarKeys(own);
}

void PayrollTableWindow::load()
{
    const shell::Session& s = *m_services.session;
    // Until the first fill is over, list choices and check box clicks return early instead of
    // filling a window that is half set up.
    m_bLoading = true;
    keepWidths();
    m_title->setText(m_sheet.request().name);
    setWindowTitle(m_sheet.request().name);

    // The lists carry what they stand for: the department's code, the month's number.
    m_entries = m_sheet.entries();
    for (const SheetEntry& e : m_entries)
        m_cmbDept->addItem(e.name, e.code);
    m_cmbDept->setCurrentIndex(0);
    m_initGrid = makeContinuousDialog();
    // Months after the session's month are not offered. With giMonth = 5 the list holds 1 to 5,
    // and index 4, which is month 5, is chosen.
    for (int m = 1; m <= s.giMonth; ++m)
        m_cmbMonth->addItem(GetMonthName(m), m);
    m_cmbMonth->setCurrentIndex(s.giMonth - 1);

    // An error is shown and loading goes on, so the window still opens and the fill below still
    // runs.
    if (const Status read = m_sheet.load(); !read.ok())
        ui::MessageService::current().error(read.error().text());
    if (m_services.print)
        m_services.print->service.giPrnTableNum = m_numbers.printTable;

    fillFromLists();
    // Stored after the first fill, so that choosing the same entry again does nothing in
    // listClicked.
    m_deptPosition = m_cmbDept->currentIndex();
    m_monthPosition = m_cmbMonth->currentIndex();
    m_bLoading = false;
    shell::WaitEnd();

    applyToolbarCaptions();
    readMargins();
    applyLayout(false);
    m_iSetCount = 0;
    appendCategoryName();
}

// The number comes from the item's data, not from its text or position. With no current item the
// data is an invalid QVariant, which converts to 0.
int PayrollTableWindow::month() const
{
    return m_cmbMonth->currentData().toInt();
}

SheetEntry PayrollTableWindow::listEntry() const
{
    // An index of -1 is raised to 0, and value() gives a default entry when there are none, so the
    // caller needs no check of its own.
    return m_entries.value(std::max(0, m_cmbDept->currentIndex()));
}

SheetEntry PayrollTableWindow::runEntry(int iNum) const
{
    // A number outside the dialog's list yields a default department, which entryOf then converts
    // like any other.
    return PayrollSheet::entryOf(gSelDeptLevels().value(iNum));
}

QList<shell::SelDept> PayrollTableWindow::gSelDeptLevels() const
{
    return m_initGrid ? m_initGrid->gSelDeptLevels() : QList<shell::SelDept>();
}

bool PayrollTableWindow::continuousRunning() const
{
    return m_initGrid && (m_initGrid->bPPrn() || m_initGrid->bFormexist());
}

// Cuts off the three characters of the prefix: 部门：财务部 gives 财务部. fillGrid replaces the whole label
// with the text of the fill, so that text has to start with the prefix too.
QString PayrollTableWindow::deptOfLabel() const
{
    return m_lblDept->text().mid(3);
}

void PayrollTableWindow::fillGrid(const SheetEntry& entry, bool progress, bool readAll)
{
    std::unique_ptr<shell::frmProgress> bar;
    if (progress) {
        bar = std::make_unique<shell::frmProgress>(1, m_services.session->gcAppPath, this);
        bar->show();
    }
    // The guard lives to the end of the method, so the new model, widths and heights appear
    // together. It owns the bar from here on.
    FillGuard guard(m_grid, std::move(bar));
    const SheetFill f = m_sheet.fill(entry, month(), m_check1->isChecked(), [&guard](int p) { guard.progress(p); });
    // Read after the fill so that the columns match the rows just delivered; the code below and
    // storeWidths use their position as the grid column.
    m_columns = m_sheet.columns();
    m_date->setText(f.lblDate);
    m_lblDept->setText(f.lblDept);
    m_lblPsnAmt->setText(f.lblPsnAmt);

    // The main window's sort reads what each column holds.
    WjbRun& run = *m_services.run;
    // Both lists are cleared and refilled together, so that entry c of each belongs to grid column
    // c.
    run.gColTypes.clear();
    run.gColDecimals.clear();
    const int cols = int(m_columns.size());
    for (const SheetColumn& col : m_columns) {
        run.gColTypes << col.type;
        run.gColDecimals << col.decimals;
    }
    setSheetModel(m_grid->gridModel(), m_columns, f, readAll);
    // Person number and name stay in place while the items scroll.
    m_grid->setFrozenCols(std::min(cols, cols > 2 ? 2 : 1));
    // The stored widths of the table's columns, 1500 twips where none is stored.
    for (int c = 0; c < cols; ++c) {
        // A stored width that is empty or no number reads as 0 and gets the default, as does a
        // negative one.
        const int stored = m_columns[c].colWidth.toInt();
        m_grid->setColWidth(c, stored > 0 ? stored : kDefaultColWidth);
    }
    layoutRowHeights();
    // The row-height dialog works on the current row.
    if (f.count > 0) {
        // Row 0 is the heading, so row 1 is the first with data. An empty fill has no such row,
        // and the current cell is left alone.
        m_grid->setRow(1);
        m_grid->setCol(0);
    }
    afterRows(entry, f);
    // Rows not read yet are measured by their extremes, not read for it.
    m_unread = {};
    // When all rows were read or none came, m_unread stays empty. Otherwise it covers 0 to count
    // with the lowest and highest figures, and it must be set before fitFigures measures.
    if (!readAll && f.rows && f.count > 0)
        m_unread = {0, int(f.count), {f.rows->figures().lows, f.rows->figures().highs}};
    fitFigures();
}

void PayrollTableWindow::layoutRowHeights()
{
    const shell::Layout& layout = m_services.state->gLayout;
    m_access->setRowHeight(0, layout.iTitleRowHeight);
    // One call is enough for all data rows, because SheetGridAccess turns the height of row 1 into
    // the default height.
    m_access->setRowHeight(1, layout.iRowHeight);
}

void PayrollTableWindow::listClicked(QComboBox* list, int& remembered)
{
    // activated also fires when the current entry is chosen again; comparing with the position
    // last filled spares a needless refill.
    if (m_bLoading || list->currentIndex() == remembered)
        return;
    shell::WaitBegin(this);
    remembered = list->currentIndex();
    fillFromLists();
    shell::WaitEnd();
    applyLayout(true);
}

void PayrollTableWindow::print(int mode)
{
    if (!m_services.print)
        return;
    beforePrint(mode);
    shell::runPrintKey(m_services.print->service, *this, m_numbers.printTable, mode,
                       [this, mode](shell::PrnHead& head) {
                           fillPrintHead(head);
                           // Both flags are raised for a print to paper only; a preview or an
                           // export leaves them as they were.
                           if (mode == shell::PrintService::Print) {
                               m_printer->property1 = true;
                               m_bPPrn = true;
                           }
                           return true;
                       });
}

shell::ContinuousPrintWindow* PayrollTableWindow::InitGrid()
{
    return m_initGrid;
}

void PayrollTableWindow::storeWidths()
{
    // Each width goes to its own column row: columns the operator does not see keep theirs.
    TableDefinitions definitions(*m_services.db);
    // Both counts bound the loop, as m_columns and the grid may differ, for instance before a
    // first fill. A width that cannot be stored is logged, and the next column is still tried.
    for (int c = 0; c < m_columns.size() && c < m_grid->cols(); ++c)
        if (const Status stored = definitions.storeColumnWidth(m_columns[c].key, m_grid->colWidth(c)); !stored.ok())
            logged(lcReports(), stored.error(), u"storing a column's width"_s);
}

void PayrollTableWindow::closeSteps()
{
    shell::WaitEnd();
    // The dialog works with this window's services, so it closes before the report task ends. The
    // widths are stored after that, while the grid and m_columns are still there.
    if (m_initGrid)
        m_initGrid->close();
    endReportTask();
    storeWidths();
    saveLayout();
    closing();
}

// The rest as any FlexGrid's.
int SheetGridAccess::rows() const
{
    return m_plain.rows();
}

int SheetGridAccess::cols() const
{
    return m_plain.cols();
}

QString SheetGridAccess::textMatrix(int row, int col) const
{
    return m_plain.textMatrix(row, col);
}

int SheetGridAccess::colWidth(int col) const
{
    return m_plain.colWidth(col);
}

void SheetGridAccess::setColWidth(int col, int twips)
{
    m_plain.setColWidth(col, twips);
}

int SheetGridAccess::rowHeight(int row) const
{
    return m_plain.rowHeight(row);
}

int SheetGridAccess::row() const
{
    return m_plain.row();
}

// Data rows share one height: a call for row 5 changes the default size and with it all rows,
// which avoids a setting per row in long tables. Row 0, the heading, keeps a height of its own.
void SheetGridAccess::setRowHeight(int row, int twips)
{
    if (row <= 0) {
        m_plain.setRowHeight(row, twips);
        return;
    }
    QHeaderView* rowsHeader = m_grid.verticalHeader();
    // At 96 dots per inch, 300 twips make 300 * 96 / 1440 = 20 pixels. The comparison below skips
    // the header's work when the size is unchanged.
    const int pixels = ui::FlexGrid::twipsToPixels(twips, m_grid.logicalDpiY());
    if (rowsHeader->defaultSectionSize() != pixels)
        rowsHeader->setDefaultSectionSize(pixels);
}

} // namespace wj::reports
