/*
 * Runs the pay slip window on top of PayrollTableWindow, with two kinds of fill. FillSlipGrid
 * measures the texts and widens the columns to fit, while FillSlipGridAll leaves the widths alone.
 * m_widen tells afterRows which kind is running, and m_wanted keeps the measured widths so that
 * afterLayout can apply them again.
 */
#include "reports/tables/ui/frmwjfft3.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/gridprinter.h"
#include "reports/tables/ui/deptprintdialog.h"
#include "shell/session.h"

#include <QLabel>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

frmWjFFT3::frmWjFFT3(PayrollTableServices services, TableWindowRequest request, QWidget* parent)
    : PayrollTableWindow(std::move(services), SheetKind::PaySlips, std::move(request),
                         {u"frmWjFFT3", kPrintTable, kLayout, kHelpContext, u"工资条标志"}, toolbarKeys(false), parent)
{
}

frmWjFFT3::~frmWjFFT3() = default;

DeptPrintDialog* frmWjFFT3::makeContinuousDialog()
{
    auto* dialog = new frmWjFFTLD(*this, m_services);
    connect(dialog, &DeptPrintDialog::Preparedata, this, &frmWjFFT3::InitGrid_Preparedata);
    return dialog;
}

void frmWjFFT3::FillSlipGrid(const SheetEntry& entry)
{
    // Set before the fill, because afterRows decides by it whether to measure.
    m_widen = true;
    // Widening reads every text of the grid.
    fillGrid(entry, !continuousRunning(), true);
}

void frmWjFFT3::FillSlipGridAll()
{
    m_widen = false;
    // With no wanted widths left, a later afterLayout cannot widen by those of an earlier fill.
    m_wanted.clear();
    fillGrid(listEntry(), true, false);
}

void frmWjFFT3::fillFromLists()
{
    // Index 0 is the first entry and -1 no selection; both take the fill without widening.
    // fillFromOption widens whatever the index is.
    if (cmbDept()->currentIndex() <= 0)
        FillSlipGridAll();
    else
        FillSlipGrid(listEntry());
}

void frmWjFFT3::fillFromOption()
{
    FillSlipGrid(listEntry());
}

void frmWjFFT3::InitGrid_Preparedata(int iNum)
{
    FillSlipGrid(iNum < 0 ? listEntry() : runEntry(iNum));
    applyLayout(false);
}

void frmWjFFT3::afterRows(const SheetEntry&, const SheetFill&)
{
    m_wanted.clear();
    if (!m_widen)
        return;
    const ui::FlexGrid& grid = *dbgd();
    for (int c = 0; c < grid.cols(); ++c) {
        int wanted = 0;
        // Row 0 is measured too, so a caption longer than its values still fits.
        for (int r = 0; r < grid.rows(); ++r)
            wanted = std::max(wanted, slipCellWidth(grid.textMatrix(r, c)));
        m_wanted << wanted;
    }
    widen();
}

void frmWjFFT3::afterLayout()
{
    widen();
}

void frmWjFFT3::widen()
{
    // Wide enough for the longest text, never narrower than the width the column has.
    ui::FlexGrid& grid = *dbgd();
    // The second bound covers a grid that has fewer columns now than when it was measured. A
    // wanted width of 96 widens a column of 80 but leaves one of 120 as it is.
    for (int c = 0; c < m_wanted.size() && c < grid.cols(); ++c)
        if (m_wanted[c] > grid.colWidth(c))
            grid.setColWidth(c, m_wanted[c]);
}

std::optional<print::HeaderBlock> frmWjFFT3::Header1() const
{
    print::HeaderBlock header;
    header.levels = 1;
    const ui::FlexGrid& grid = *dbgd();
    // Read from the grid at the call, so the captions follow its present columns.
    for (int c = 0; c < grid.cols(); ++c)
        header.cells.append({0, c, 1, 1, grid.textMatrix(0, c)});
    return header;
}

void frmWjFFT3::beforePrint(int mode)
{
    if (mode != 0)
        printer().setJobName({}, 0);
}

void frmWjFFT3::fillPrintHead(shell::PrnHead& head) const
{
    // The business date, whatever month the slips show.
    const shell::Session& s = *m_services.session;
    head.cPsnAmt = lblPsnAmt()->text();
    // The month has no leading zero: year 2024 and month 3 give 2024年3月.
    head.cDate = QString::number(s.giBizYear) + u"年"_s + QString::number(s.giBizMonth) + u"月"_s;
    head.cFlag = u"工资条标志"_s;
    head.cTitle = lblTable()->text();
    head.cDept = deptOfLabel();
}

} // namespace wj::reports
