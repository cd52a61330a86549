#pragma once

#include "reports/tables/ui/payrolltablewindow.h"

#include <QPointer>

namespace wj::reports {

class frmSetRows;

// The signature sheet (工资发放签名表, table 1): one row per paid person of the
// chosen departments for a month, with a total row; page subtotals while its
// departments print one after the other; the column dialog.
class frmWjFFB3 final : public PayrollTableWindow
{
    Q_OBJECT

public:
    static constexpr int kPrintTable = 10;
    static constexpr int kLayout = 1;
    static constexpr int kHelpContext = 36160200;

    frmWjFFB3(PayrollTableServices services, TableWindowRequest request, QWidget* parent = nullptr);
    ~frmWjFFB3() override;

    void InitGrid_Preparedata(int iNum) override;
    // The column dialog the TableSet key opened, while it is open.
    frmSetRows* columnDialog() const;

protected:
    DeptPrintDialog* makeContinuousDialog() override;
    void fillFromLists() override;
    void fillFromOption() override;
    void fillPrintHead(shell::PrnHead& head) const override;
    void afterRows(const SheetEntry& entry, const SheetFill& fill) override;
    void closing() override;

private:
    // FillSheetGrid for an entry and the month of the list.
    void FillSheetGrid(const SheetEntry& entry);
    void showColumnDialog();

    QPointer<frmSetRows> m_setRows;
};

} // namespace wj::reports
