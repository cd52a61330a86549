#pragma once

#include "reports/tables/ui/payrolltablewindow.h"

namespace wj::reports {

// The pay slips (工资发放条, table 2): one row per chosen person for a month
// with a total row; printed, every row is a slip under its own copy of the
// column captions (Header1).
class frmWjFFT3 final : public PayrollTableWindow
{
    Q_OBJECT

public:
    static constexpr int kPrintTable = 11;
    static constexpr int kLayout = 2;
    static constexpr int kHelpContext = 36160300;

    frmWjFFT3(PayrollTableServices services, TableWindowRequest request, QWidget* parent = nullptr);
    ~frmWjFFT3() override;

    void InitGrid_Preparedata(int iNum) override;
    // The captions repeated above every slip: one line of the grid's columns, as
    // the grid shows them at the print, whoever started it.
    std::optional<print::HeaderBlock> Header1() const override;

protected:
    DeptPrintDialog* makeContinuousDialog() override;
    void fillFromLists() override;
    void fillFromOption() override;
    void fillPrintHead(shell::PrnHead& head) const override;
    void beforePrint(int mode) override;
    void afterRows(const SheetEntry& entry, const SheetFill& fill) override;
    void afterLayout() override;

private:
    // The fill of one department entry (全部 too, from the option and continuous printing), widened.
    void FillSlipGrid(const SheetEntry& entry);
    // The fill of every chosen department, from the load and the lists: "部门：全部", not widened.
    void FillSlipGridAll();
    void widen();

    bool m_widen = false;
    QList<int> m_wanted; // the widths the texts of the last widened fill ask for
};

} // namespace wj::reports
