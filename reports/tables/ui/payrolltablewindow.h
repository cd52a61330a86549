#pragma once

#include "platform/print/printcontrol.h"
#include "platform/ui/flexgridaccess.h"
#include "reports/manager/reporthooks.h"
#include "reports/tables/payrollsheet.h"
#include "reports/tables/sheetstore.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QToolBar;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class MDIMain;
class Notifier;
class frmProgress;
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

class DeptPrintDialog;
class SheetGridAccess;

// What the signature sheet and the pay-slip window work with.
struct PayrollTableServices
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    shell::RunState* state = nullptr;
    WjbRun* run = nullptr;
    const shell::PeriodCalendar* calendar = nullptr;
    shell::PrintRun* print = nullptr; // print service, margins and layouts
    shell::MDIMain* main = nullptr;   // pop-up menus and toolbar captions; absent in tests
    // What a build refused and the fallback's warning.
    shell::Notifier* notifier = nullptr;
    // TaskEnd("WA04011"), SetReportMenus(false) and gbReportTask cleared.
    std::function<void()> endReportTask;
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

// A mouse press on a table window's toolbar or one of its buttons, seen by the
// window's event filter: the right button shows popper9 with the caption tick,
// either button leaves the captions as the tick says and the window laid out
// again. Nothing without the main window.
void toolbarPress(QObject* watched, QEvent* event, shell::MDIMain* main, shell::TbrWindow& form, QWidget& window,
                  QToolBar* toolbar, QWidget* grid);

// The print service's view of a table window: its name and caption, its own
// print control, its grid, and the main window as the owner of a child's
// preview. The window hands over its parts when it builds its controls.
class TableWindowPrint : public shell::PrintableWindow
{
public:
    QString windowName() const override;
    QString caption() const override;
    bool isMdiChild() const override;
    QObject* previewOwner() override;
    print::PrintControl& RTPrn1() override;
    print::GridAccess* printGrid() override;

protected:
    void setPrintParts(QWidget* window, shell::MDIMain* main, print::PrintControl* control, print::GridAccess* grid);

private:
    QWidget* m_printWindow = nullptr;
    shell::MDIMain* m_printMain = nullptr;
    print::PrintControl* m_printControl = nullptr;
    print::GridAccess* m_printGrid = nullptr;
};

// The layout store's part of a table window: the stored layout (or the widths
// kept before a refill) applied, the widths kept, and at closing the layout
// saved as the row-height dialog left it, with the print margins. Nothing
// without a print run; failures are logged.
void applyTableLayout(shell::PrintRun* print, int layout, const QString& category, print::GridAccess& grid,
                      bool keptWidths);
void keepTableWidths(shell::PrintRun* print, const print::GridAccess& grid);
void saveTableLayout(shell::PrintRun* print, int layout, const QString& category, int iSetCount,
                     const print::GridAccess& grid, print::PrintControl& control, int printTable);
// The toolbar's caption layout again after the window was shown or resized.
void toolbarResized(shell::MDIMain* main, QToolBar* toolbar);

// What the signature sheet (frmWjFFB3) and the pay slips (frmWjFFT3) share:
// the header panel with the department and month lists and the net-pay
// option, the grid over a month's rows read a page at a time, the toolbar's
// printing, row heights, help and exit, the continuous-print dialog, the
// refills of the lists and the option, and the closing steps.
class PayrollTableWindow : public QWidget, public shell::TbrWindow, public TableWindowPrint
{
    Q_OBJECT

public:
    ~PayrollTableWindow() override;

    // The loading steps: lists, columns, the first fill, layout and margins.
    void load();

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
    QToolBar* Toolbar1() const { return m_toolbar; }
    QAction* button(const QString& key) const;
    QLabel* lblTable() const { return m_lblTable; }
    QLabel* lblDate() const { return m_lblDate; }
    QLabel* lblDept() const { return m_lblDept; }
    QLabel* lblPsnAmt() const { return m_lblPsnAmt; }
    DropDownList* cmbDept() const { return m_cmbDept; }
    DropDownList* cmbMonth() const { return m_cmbMonth; }
    QCheckBox* Check1() const { return m_check1; }
    ui::FlexGrid* dbgd() const { return m_grid; }
    ui::GridPrinter& printer() const { return *m_printer; }
    // The department name the print header shows (lblDept after "部门：").
    QString deptOfLabel() const;
    int iSetCount() const { return m_iSetCount; }

    // A toolbar key's print, preview or export.
    void print(int mode);
    // The run's department list of the last continuous print.
    QList<shell::SelDept> gSelDeptLevels() const;

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }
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
    struct Key
    {
        const char16_t* key; // nullptr for a separator
        const char16_t* caption;
        int icon; // QStyle::StandardPixmap
    };
    // The toolbar of the sheet, or of the slips without the column dialog's key "TableSet".
    static QList<Key> toolbarKeys(bool columnDialog);

protected:
    PayrollTableWindow(PayrollTableServices services, SheetKind kind, TableWindowRequest request, Numbers numbers,
                       QList<Key> keys, QWidget* parent);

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
    // After the layout store has set the grid's widths.
    virtual void afterLayout() {}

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
    // Layout number of the window with the kept widths or the stored ones.
    void applyLayout(bool keptWidths);
    void keepWidths();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    PayrollTableServices m_services;
    PayrollSheet m_sheet;
    Numbers m_numbers;
    QList<SheetEntry> m_entries;
    QList<SheetColumn> m_columns;
    bool m_bPPrn = false;
    bool m_bLoading = false;
    int m_deptPosition = 0;
    int m_monthPosition = 0;
    int m_iSetCount = 0;
    DeptPrintDialog* m_initGrid = nullptr;

private:
    void buildWindow(const QList<Key>& keys);
    void listClicked(QComboBox* list, int& remembered);
    void showHelp();
    void storeWidths();
    void setRowHeights();

    QList<Key> m_keys;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_picture1 = nullptr;
    QWidget* m_picture2 = nullptr;
    QLabel* m_lblTable = nullptr;
    QLabel* m_lblDate = nullptr;
    QLabel* m_lblDept = nullptr;
    QLabel* m_lblPsnAmt = nullptr;
    DropDownList* m_cmbDept = nullptr;
    DropDownList* m_cmbMonth = nullptr;
    QCheckBox* m_check1 = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<SheetGridAccess> m_access;
    bool m_closed = false;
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
