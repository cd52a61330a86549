#pragma once

#include "platform/ui/flexgridaccess.h"
#include "reports/manager/reporthooks.h"
#include "reports/manager/ui/reporttablewindow.h"
#include "reports/tables/payrollsheet.h"
#include "reports/tables/sheetstore.h"

#include <QComboBox>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;

namespace wj::shell {
class Notifier;
}

namespace wj::reports {

class DeptPrintDialog;
class SheetGridAccess;

// What the signature sheet, the pay-slip window and the card work with.
struct PayrollTableServices : ReportWindowServices
{
    // What a build refused and the fallback's warning.
    shell::Notifier* notifier = nullptr;
    // PortalServices.PrintJobNo: a job number for the text; nothing when it failed.
    std::function<std::optional<int>(QString& text)> printJobNo;
    // The statements of the window and its dialogs; one on the account database when absent.
    std::shared_ptr<SheetStore> store;
};

// A list whose drop-down is announced before it opens: the report windows
// keep their column widths then.
class DropDownList : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void showPopup() override;

Q_SIGNALS:
    void droppedDown();
};

// What the signature sheet (frmWjFFB3) and the pay slips (frmWjFFT3) share:
// the header panel with the department and month lists and the net-pay
// option, the grid over a month's rows read a page at a time, the toolbar's
// printing, row heights, help and exit, the continuous-print dialog, the
// refills of the lists and the option, and the closing steps.
class PayrollTableWindow : public ReportTableWindow
{
    Q_OBJECT

public:
    ~PayrollTableWindow() override;

    // The loading steps: lists, columns, the first fill, layout and margins.
    void load() override;

    // Public members of the window.
    const shell::AuthList& FieldItem() const { return m_sheet.request().FieldItem; }
    const shell::AuthList& FieldDept() const { return m_sheet.request().FieldDept; }
    void setBPPrn(bool on) { m_bPPrn = on; }
    // See PayrollSheet::setRebuild.
    void setRebuild(bool on) { m_sheet.setRebuild(on); }
    const QList<WjbColumn>& RecSetA() const { return m_sheet.RecSetA(); }
    int tableId() const { return m_sheet.request().id; }
    DeptPrintDialog* continuousDialog() const { return m_initGrid; }
    // Preparedata of the continuous print: -1 the list's department, else entry
    // iNum of the run's departments, for the month of the list.
    virtual void InitGrid_Preparedata(int iNum) = 0;

    // Controls.
    QLabel* lblTable() const { return m_title; }
    QLabel* lblDate() const { return m_date; }
    QLabel* lblDept() const { return m_lblDept; }
    QLabel* lblPsnAmt() const { return m_lblPsnAmt; }
    DropDownList* cmbDept() const { return m_cmbDept; }
    DropDownList* cmbMonth() const { return m_cmbMonth; }
    QCheckBox* Check1() const { return m_check1; }
    ui::FlexGrid* dbgd() const { return m_grid; }
    ui::GridPrinter& printer() const { return *m_printer; }
    // The department name the print header shows (lblDept after "部门：").
    QString deptOfLabel() const;

    // A toolbar key's print, preview or export.
    void print(int mode) override;
    int helpContext() const override { return m_numbers.helpContext; }
    int layoutNumber() const override { return m_numbers.layout; }
    int marginTable() const override { return m_numbers.printTable; }
    // The run's department list of the last continuous print.
    QList<shell::SelDept> gSelDeptLevels() const;

    // shell::PrintableWindow
    std::optional<bool> bPPrn() const override { return m_bPPrn; }
    shell::ContinuousPrintWindow* InitGrid() override;

    // What differs between the two windows.
    struct Numbers
    {
        const char16_t* name;   // objectName
        int printTable;         // 10, 11
        int layout;             // 1, 2
        int helpContext;        // 36160200, 36160300
        const char16_t* flag;   // gPrnHead.cFlag
    };
    // The toolbar of the sheet, or of the slips without the column dialog's key "TableSet".
    static QList<Key> toolbarKeys(bool columnDialog);

protected:
    PayrollTableWindow(PayrollTableServices services, SheetKind kind, TableWindowRequest request, Numbers numbers,
                       QList<Key> keys, QWidget* parent);

    const ReportWindowServices& reportServices() const override { return m_services; }
    // The continuous-print dialog of the window, made as it loads.
    virtual DeptPrintDialog* makeContinuousDialog() = 0;
    // The refills of a click in the department or month list, and of the option.
    virtual void fillFromLists() = 0;
    virtual void fillFromOption() = 0;
    // gPrnHead before a toolbar key's print.
    virtual void fillPrintHead(shell::PrnHead& head) const = 0;
    // Before a toolbar key's print, preview, export or continuous print.
    virtual void beforePrint(int mode) {}
    // What a fill adds once the rows are in (page subtotals, widening); the
    // texts of every row can be read then.
    virtual void afterRows(const SheetEntry& entry, const SheetFill& fill) {}
    // Closing steps of one window (after the common ones).
    virtual void closing() {}

    // One fill for an entry and the month of the list. progress: show
    // frmProgress while it runs; readAll: read every row at once (the rows'
    // texts are wanted as a whole).
    void fillGrid(const SheetEntry& entry, bool progress, bool readAll);
    // The list's department entry; a continuous print's entry iNum.
    SheetEntry listEntry() const;
    SheetEntry runEntry(int iNum) const;
    int month() const;
    // A continuous print is under way (InitGrid's bPPrn or bFormexist).
    bool continuousRunning() const;

    void closeSteps() override;
    ui::UnreadRows unreadRows() const override { return m_unread; }

    PayrollTableServices m_services;
    PayrollSheet m_sheet;
    Numbers m_numbers;
    QList<SheetEntry> m_entries;
    QList<SheetColumn> m_columns;
    bool m_bPPrn = false;
    bool m_bLoading = false;
    int m_deptPosition = 0;
    int m_monthPosition = 0;
    DeptPrintDialog* m_initGrid = nullptr;
    // The rows of the last fill left to be read as the grid scrolls.
    ui::UnreadRows m_unread;

private:
    void buildWindow(const QList<Key>& keys);
    void listClicked(QComboBox* list, int& remembered);
    void storeWidths();
    void layoutRowHeights();

    QLabel* m_lblDept = nullptr;
    QLabel* m_lblPsnAmt = nullptr;
    DropDownList* m_cmbDept = nullptr;
    DropDownList* m_cmbMonth = nullptr;
    QCheckBox* m_check1 = nullptr;
};

// The grid as the print and layout services read it. Every body row of these
// grids has one height, so a body row's height is the grid's default: a
// layout that sets every row costs no per-row work on a grid of many rows.
class SheetGridAccess final : public print::GridAccess
{
public:
    explicit SheetGridAccess(ui::FlexGrid& grid)
        : m_grid(grid)
    {
    }
    int rows() const override;
    int cols() const override;
    QString textMatrix(int row, int col) const override;
    int colWidth(int col) const override;
    void setColWidth(int col, int twips) override;
    int rowHeight(int row) const override;
    void setRowHeight(int row, int twips) override;
    int row() const override;

private:
    ui::FlexGrid& m_grid;
    ui::FlexGridAccess m_plain{m_grid};
};

} // namespace wj::reports
