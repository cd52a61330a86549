#pragma once

#include "reports/manager/tabledefinitions.h"
#include "reports/tables/deptprintchoice.h"
#include "reports/tables/sheetstore.h"
#include "shell/printservice.h"

#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace wj::reports {

class PayrollTableWindow;
struct PayrollTableServices;

// Continuous printing by department: the table window's grid refilled and
// printed once per ticked department, each on pages of its own. Made by its
// table window as it loads and loaded afresh at every showing; announced to
// the print service while it is open.
class DeptPrintDialog : public QDialog, public shell::ContinuousPrintWindow
{
    Q_OBJECT

public:
    ~DeptPrintDialog() override;

    // Loads the dialog afresh and shows it modally.
    void showRun();
    void load();

    // A click on a department node (the root's code is empty).
    void clickNode(const QString& code);
    void Cmdprn_Click();
    void Cmdcancel_Click();

    bool bFormexist() const { return m_bFormexist; }
    // 需要页小计 is ticked.
    bool pageSubtotals() const;
    QList<shell::SelDept> gSelDeptLevels() const { return m_levels; }
    const DeptPrintChoice& choice() const { return *m_choice; }

    QTreeWidget* TvwDep() const { return m_tree; }
    QCheckBox* ChkPageSum() const { return m_chkPageSum; }
    QLineEdit* EdtProws() const { return m_edtProws; }
    QGroupBox* Frame1() const { return m_frame; }
    QPushButton* Cmdprn() const { return m_cmdPrn; }
    QPushButton* Cmdcancel() const { return m_cmdCancel; }

    // shell::ContinuousPrintWindow
    bool bPPrn() const override { return m_bPPrn; }
    int rowsPerPage() const override;
    int iStopPrn() const override { return m_iStopPrn; }
    void setIStopPrn(int value) override { m_iStopPrn = value; }

Q_SIGNALS:
    // Asks the table window to refill its grid: a department of the run, or -1 its own choice.
    void Preparedata(int iNum);

protected:
    struct Twin
    {
        const char16_t* name;
        const char16_t* caption;
        const char16_t* flag;
        int printTable;
        bool rowsPerPage; // the frame of rows per page and page subtotals
    };
    DeptPrintDialog(PayrollTableWindow& owner, const PayrollTableServices& services, Twin twin);

    // Just before each department's print, and after the run's last one (also
    // when the run stopped early).
    virtual void beforeEachPrint(int i) {}
    virtual void afterPrints() {}

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    PayrollTableWindow& m_owner;
    const PayrollTableServices& m_services;

private:
    DeptPrintContext context() const;
    void showTicks();
    void followCount();
    void withdraw();

    QString m_ownerName;
    Twin m_twin;
    TableDefinitions m_definitions;
    std::unique_ptr<DeptPrintChoice> m_choice;
    QList<shell::SelDept> m_levels;
    bool m_bPPrn = false;
    bool m_bFormexist = false;
    int m_iStopPrn = 0;

    QTreeWidget* m_tree = nullptr;
    QGroupBox* m_frame = nullptr;
    QCheckBox* m_chkPageSum = nullptr;
    QLineEdit* m_edtProws = nullptr;
    QPushButton* m_cmdPrn = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

// Continuous printing of the signature sheet ("工资发放表连续打印").
class frmWjFFBLD final : public DeptPrintDialog
{
    Q_OBJECT

public:
    frmWjFFBLD(PayrollTableWindow& owner, const PayrollTableServices& services);
};

// Continuous printing of the pay slips ("工资发放条连续打印"): no rows per page
// nor page subtotals; every department's job is named and numbered, and the
// print dialog comes once, before the first.
class frmWjFFTLD final : public DeptPrintDialog
{
    Q_OBJECT

public:
    frmWjFFTLD(PayrollTableWindow& owner, const PayrollTableServices& services);

protected:
    void beforeEachPrint(int i) override;
    void afterPrints() override;

private:
    std::optional<bool> m_dialogBefore; // the control's print-dialog setting before the run
};

} // namespace wj::reports
