/*
 * Runs the signature sheet window on top of PayrollTableWindow. The lists, the option and the
 * continuous print dialog all end in FillSheetGrid, which differs only in the entry it is given;
 * afterRows then adds page subtotals when continuous printing wants them. The window also owns the
 * column dialog through a QPointer, which turns null by itself once the closed dialog is deleted.
 */
#include "reports/tables/ui/frmwjffb3.h"

#include "platform/ui/flexgrid.h"
#include "reports/manager/worktable.h"
#include "reports/tables/pagesubtotals.h"
#include "reports/tables/ui/deptprintdialog.h"
#include "reports/tables/ui/frmsetrows.h"

#include <QAction>
#include <QLabel>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

frmWjFFB3::frmWjFFB3(PayrollTableServices services, TableWindowRequest request, QWidget* parent)
    : PayrollTableWindow(std::move(services), SheetKind::SignatureSheet, std::move(request),
                         {u"frmWjFFB3", kPrintTable, kLayout, kHelpContext, u"工资打印标志"}, toolbarKeys(true), parent)
{
    connect(button(u"TableSet"_s), &QAction::triggered, this, &frmWjFFB3::showColumnDialog);
}

frmWjFFB3::~frmWjFFB3()
{
    // Deleted here, while the services and the sheet it refers to still exist; left to the QWidget
    // parent it would go only after the members. Deleting a null pointer does nothing.
    delete m_setRows;
}

frmSetRows* frmWjFFB3::columnDialog() const
{
    return m_setRows;
}

DeptPrintDialog* frmWjFFB3::makeContinuousDialog()
{
    auto* dialog = new frmWjFFBLD(*this, m_services);
    connect(dialog, &DeptPrintDialog::Preparedata, this, &frmWjFFB3::InitGrid_Preparedata);
    return dialog;
}

void frmWjFFB3::FillSheetGrid(const SheetEntry& entry)
{
    // The progress window only outside continuous printing; page subtotals read every row.
    const bool running = continuousRunning();
    // m_initGrid is read only when running is true, so ordinary fills need no print dialog.
    fillGrid(entry, !running, running && m_initGrid->bPPrn() && m_initGrid->pageSubtotals());
}

void frmWjFFB3::fillFromLists()
{
    FillSheetGrid(listEntry());
}

void frmWjFFB3::fillFromOption()
{
    FillSheetGrid(listEntry());
}

void frmWjFFB3::InitGrid_Preparedata(int iNum)
{
    // A negative number means the entry chosen in the list, any other the entry of that number in
    // the print run.
    FillSheetGrid(iNum < 0 ? listEntry() : runEntry(iNum));
}

void frmWjFFB3::afterRows(const SheetEntry&, const SheetFill& fill)
{
    // Page subtotals only while continuous printing runs with 需要页小计.
    if (!m_initGrid || !m_initGrid->bPPrn() || !m_initGrid->bFormexist() || !m_initGrid->pageSubtotals())
        return;
    const int p = m_initGrid->rowsPerPage();
    ui::GridModel& model = dbgd()->gridModel();
    QList<SubtotalColumn> columns;
    for (const SheetColumn& c : m_columns)
        columns.append({c.number, c.captionDecimals});
    // Grid row r is model row r − 1; row 0 holds the captions.
    const auto text = [&model](int row, int col) {
        return row == 0 ? model.headerLabel(col) : model.text(row - 1, col);
    };
    // All subtotals are worked out before the first insertion, because text reads the live model
    // and inserted rows would shift what it returns.
    const QList<PageSubtotal> subtotals =
        InsertPageSubtotals(text, int(fill.count) + 2, columns, p, fill.hasTotals);
    for (const PageSubtotal& s : subtotals) {
        // The grid row becomes a model row, so a subtotal for grid row 21 goes in at model row 20.
        model.insertRows(s.row - 1, 1);
        for (int c = 0; c < s.texts.size(); ++c)
            model.setValue(s.row - 1, c, s.texts[c]);
    }
}

void frmWjFFB3::fillPrintHead(shell::PrnHead& head) const
{
    head.cPsnAmt = lblPsnAmt()->text();
    head.cDate = lblDate()->text();
    head.cFlag = u"工资打印标志"_s;
    head.cDept = deptOfLabel();
    head.cTitle = lblTable()->text();
}

void frmWjFFB3::showColumnDialog()
{
    if (!m_setRows) {
        m_setRows = new frmSetRows(m_services, *this);
        m_setRows->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Loaded on every press, so the ticks follow the grid as it is now; ticks not yet confirmed
    // are lost.
    m_setRows->load();
    m_setRows->show();
    m_setRows->raise();
}

void frmWjFFB3::closing()
{
    // The column dialog goes with its sheet.
    if (m_setRows)
        m_setRows->close();
    DropTable(*m_services.db, m_services.run->gcWjbTempTable);
}

} // namespace wj::reports
