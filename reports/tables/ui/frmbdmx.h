#pragma once

#include "reports/manager/changereports.h"
#include "reports/manager/ui/reportsort.h"
#include "reports/tables/changetable.h"
#include "reports/tables/ui/changetablemodel.h"
#include "reports/tables/ui/payrolltablewindow.h"

namespace wj::reports {

// What the change window works with.
struct ChangeWindowServices : ReportWindowServices
{
    // PortalLogin.Parameter 10: January's previous month and the month list's first month.
    AccountParameter parameter10;
};

// The first month the change window offers: the month after the category's
// start month when it started in the accounting year, else January when the
// prior year's account exists, else February.
int firstChangeMonth(int startYear, int startPeriod, int accYear, bool lastYearExists);

// The payroll change window (frmBDMX): the change detail (table 9) or the
// change summary (table 10) of a month against the month before, in one of
// three display modes.
class frmBDMX : public ReportTableWindow, public SortableReport
{
    Q_OBJECT

public:
    frmBDMX(ChangeWindowServices services, ChangeWindowRequest request, QWidget* parent = nullptr);
    ~frmBDMX() override;

    // The loading steps: lists, the business month's table in 比较差额式, layout and margins.
    void load() override;

    const shell::AuthList& FieldDept() const { return m_request.FieldDept; }
    int tableId() const { return m_request.giWjbId; }
    int printTable() const { return tableId() == 9 ? 2 : 19; }
    int helpContext() const override { return tableId() == 9 ? 36610011 : 36161100; }
    int layoutNumber() const override { return tableId(); }
    int marginTable() const override { return printTable(); }
    // The month on show; 0 before the first build.
    int chosenMonth() const { return m_month; }

    QLabel* Label1() const { return m_label1; }
    QLabel* Label3() const { return m_title; }
    QLabel* Label4() const { return m_date; }
    DropDownList* cboMonth() const { return m_cboMonth; }
    DropDownList* cboDispMode() const { return m_cboDispMode; }
    ui::FlexGrid* Grid1() const { return m_grid; }
    ChangeTableModel& model() { return m_model; }

    // The month list's click and the mode list's click, by position.
    void chooseMonth(int position);
    void chooseMode(int position);
    // A toolbar key's print (1), preview (2) or export (3).
    void print(int mode) override;

    // The report sort: a person's or department's rows move together, the
    // totals stay last; column 0 or 1 with the columns after it, -1 the
    // grid's selected columns.
    void sortReport(int order, int column) override;

    // shell::PrintableWindow
    bool printFromMain(int mode) override;

protected:
    const ReportWindowServices& reportServices() const override { return m_services; }
    // The mode of the list again, with the height the dialog left on the body rows.
    void rowHeightsSet() override;
    void closeSteps() override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildWindow();
    // BuildChangeDetail or BuildChangeSummary for the month; false when it did not run.
    bool build(int month);
    // The table into the grid, the mode applied.
    void show(ChangeTable table);
    void ApplyDispMode(ChangeDispMode mode, int rowHeight);
    void fillPrintHead(shell::PrnHead& head) const;

    ChangeWindowServices m_services;
    ChangeWindowRequest m_request;
    QList<ChangeItem> m_items;
    ChangeTableModel m_model;
    int m_month = 0;
    bool m_loading = false;
    bool m_modeLock = false;
    int m_modeRowHeight = 300;

    QLabel* m_label1 = nullptr;
    DropDownList* m_cboMonth = nullptr;
    DropDownList* m_cboDispMode = nullptr;
};

} // namespace wj::reports
