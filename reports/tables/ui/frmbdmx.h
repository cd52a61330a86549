#pragma once

#include "reports/manager/changereports.h"
#include "reports/manager/ui/reportsort.h"
#include "reports/tables/changetable.h"
#include "reports/tables/ui/changetablemodel.h"
#include "reports/tables/ui/payrolltablewindow.h"
#include "shell/gridlayout.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QToolBar;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class MDIMain;
struct PeriodCalendar;
struct PrintRun;
struct RunState;
struct Session;
} // namespace wj::shell
namespace wj::ui {
class FlexGrid;
class GridPrinter;
} // namespace wj::ui

namespace wj::reports {

class DropDownList;
class SheetGridAccess;

// What the change window works with.
struct ChangeWindowServices
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    const shell::RunState* state = nullptr;
    WjbRun* run = nullptr;
    const shell::PeriodCalendar* calendar = nullptr;
    shell::PrintRun* print = nullptr; // print service, margins and layouts; absent in some tests
    shell::MDIMain* main = nullptr;   // pop-up menus and toolbar captions; absent in tests
    // TaskEnd("WA04011"), SetReportMenus(false) and gbReportTask cleared.
    std::function<void()> endReportTask;
    // PortalLogin.Parameter 10: January's previous month and the month list's first month.
    AccountParameter parameter10;
    // The row-height dialog; frmSetRowCol when absent.
    shell::RowColDialog rowColDialog;
};

// The first month the change window offers: the month after the category's
// start month when it started in the accounting year, else January when the
// prior year's account exists, else February.
int firstChangeMonth(int startYear, int startPeriod, int accYear, bool lastYearExists);

// The payroll change window (frmBDMX): the change detail (table 9) or the
// change summary (table 10) of a month against the month before, in one of
// three display modes.
class frmBDMX : public QWidget, public shell::TbrWindow, public TableWindowPrint, public SortableReport
{
    Q_OBJECT

public:
    frmBDMX(ChangeWindowServices services, ChangeWindowRequest request, QWidget* parent = nullptr);
    ~frmBDMX() override;

    // The loading steps: lists, the business month's table in 比较差额式, layout and margins.
    void load();

    const shell::AuthList& FieldDept() const { return m_request.FieldDept; }
    int tableId() const { return m_request.giWjbId; }
    int printTable() const { return tableId() == 9 ? 2 : 19; }
    int helpContext() const { return tableId() == 9 ? 36610011 : 36161100; }
    // The month on show; 0 before the first build.
    int chosenMonth() const { return m_month; }

    QToolBar* Toolbar1() const { return m_toolbar; }
    QAction* button(const QString& key) const;
    QLabel* Label1() const { return m_label1; }
    QLabel* Label3() const { return m_label3; }
    QLabel* Label4() const { return m_label4; }
    DropDownList* cboMonth() const { return m_cboMonth; }
    DropDownList* cboDispMode() const { return m_cboDispMode; }
    ui::FlexGrid* Grid1() const { return m_grid; }
    ChangeTableModel& model() { return m_model; }

    // The month list's click and the mode list's click, by position.
    void chooseMonth(int position);
    void chooseMode(int position);
    // A toolbar key's print (1), preview (2) or export (3).
    void print(int mode);
    // The key "Set".
    void setRowHeights();

    // The report sort: a person's or department's rows move together, the
    // totals stay last; column 0 or 1 with the columns after it, -1 the
    // grid's selected columns.
    void sortReport(int order, int column) override;

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }
    // shell::PrintableWindow
    bool printFromMain(int mode) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    // BuildChangeDetail or BuildChangeSummary for the month; false when it did not run.
    bool build(int month);
    // The table into the grid, the mode applied.
    void show(ChangeTable table);
    void ApplyDispMode(ChangeDispMode mode, int rowHeight);
    void applyLayout(bool keptWidths);
    void keepWidths();
    void fillPrintHead(shell::PrnHead& head) const;
    void showHelp();

    ChangeWindowServices m_services;
    ChangeWindowRequest m_request;
    QList<ChangeItem> m_items;
    ChangeTableModel m_model;
    int m_month = 0;
    bool m_loading = false;
    bool m_modeLock = false;
    int m_modeRowHeight = 300;
    int m_heightChanges = 0;
    bool m_closed = false;

    QToolBar* m_toolbar = nullptr;
    QWidget* m_picture1 = nullptr;
    QWidget* m_picture2 = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label3 = nullptr;
    QLabel* m_label4 = nullptr;
    DropDownList* m_cboMonth = nullptr;
    DropDownList* m_cboDispMode = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<SheetGridAccess> m_access;
};

} // namespace wj::reports
