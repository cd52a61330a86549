#pragma once

#include "payroll/calcengine.h"
#include "payroll/cellwriter.h"
#include "items/historyconnection.h"
#include "payroll/changewindowdata.h"
#include "payroll/payrollgridmodel.h"
#include "shell/calcstate.h"
#include "shell/popuptargets.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/waitrun.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolBar;

namespace wj::db {
class SuiteDatabase;
}

namespace wj::ui {
class FlexGrid;
class FlexGridAccess;
class GridPrinter;
}

namespace wj::shell {
struct PrintRun;
class MDIMain;
class TaskGate;
struct Grade;
struct LoginContext;
}

namespace wj::payroll {

// "工资变动": the business month's payroll of the open category in one grid,
// edited cell by cell. The state others need lives in ChangeWindowData; the
// grid shows a PayrollGridModel; saves go through a CellWriter.
class frmMainWjBD_c : public QWidget,
                      public shell::PayrollChangeTarget,
                      public shell::TbrWindow,
                      public shell::PrintableWindow
{
    Q_OBJECT

public:
    struct Services
    {
        db::SuiteDatabase* db = nullptr;
        const shell::Grade* grade = nullptr;
        shell::LoginContext* login = nullptr;
        shell::MDIMain* main = nullptr;   // menus, pop-up menus, toolbar captions; may be absent in tests
        shell::TaskGate* tasks = nullptr; // releases "WA0302" when the window goes
        ChangeWindowRights rights = ChangeWindowRights::everything();
        // Asked when a save met a lock: true to try again (the module's RetryOnLock).
        CellWriter::RetryDecider retry;
        // The month's income-tax rule (registered by the tax subsystem) and the
        // exchange-rate dialog shown modally; unset: no rule, no dialog.
        std::function<shell::MonthTaxRule()> taxRule;
        std::function<void()> showRateDialog;
        // Whether 动态计算 is ticked; unset: the main window's menu item says.
        std::function<bool()> dynamicCalculation;
        // The portal's function locks ("1301" replace, "1501" closing sum):
        // take answers the portal's refusal, with its text, when another run
        // holds the lock. Unset: no other run exists and every lock is granted.
        std::function<Status(const QString&)> takeLock;
        std::function<void(const QString&)> releaseLock;
        // Whether the main window is closing (the change window then refuses
        // to close in edit mode); unset: it is not.
        std::function<bool()> mainClosing;
        // The function wizard of the data replace: the LSSJ call it built,
        // empty when cancelled. Unset: no wizard.
        std::function<QString()> functionWizard;
        // Opens the other account year an LSSJ call of the data replace names,
        // under the operator's login. Unset: LSSJ is refused there.
        items::HistoryOpener openHistory;
        // The run's print, preview, export and margin services; unset: no printing.
        shell::PrintRun* print = nullptr;
    };

    explicit frmMainWjBD_c(Services services, QWidget* parent = nullptr);
    ~frmMainWjBD_c() override;

    // Runs the load. On a database failure it shows the reason, releases
    // "WA0302" and returns false; the caller then drops the window.
    bool load();

    ChangeWindowData& windowData() { return *m_data; }
    PayrollGridModel& gridModel() { return *m_model; }
    ui::FlexGrid* wjbFlex() const { return m_grid; }
    QLineEdit* Text1() const { return m_editor; }

    // Public state of the window (other windows set and read it).
    shell::CondSql tmpStr;
    bool bMnuState = false;
    bool FilterIsOk = false;
    int SelState = 0;
    bool IsViewData() const { return m_data->IsViewData(); }
    const GridQuery& ssqlbas_c() const { return m_query; }

    // Re-lay columns (widths, alignment, column 4 hidden) and refresh.
    void LayoutGrid(int mode = 0);
    void FormatGridData(int col = -1);
    void SetColRowHidden();
    // Runs when the current row changes outside an edit move; the calculation fills it.
    void setRowChangeHook(std::function<void(int previousRow, int row)> hook) { m_rowChange = std::move(hook); }

    // Markers of the window (changed: it saved something into the month;
    // calculated and summed since its last save; edited row, pending).
    bool changed() const { return m_changed; }
    bool calculated() const { return m_calculated; }
    bool summed() const { return m_summed; }
    int editedRow() const { return m_editedRow; }
    bool pending() const { return m_pending; }
    QString stateText() const;

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }

    // shell::PayrollChangeTarget: the commands arrive with the commands and
    // calculation work; until then their buttons and menus stay disabled.
    void DoItemSetFunc() override;
    // The item dialog and what follows it in the window, under the items' task;
    // true when the operator asked for the month to be calculated again.
    bool setItems();
    void ReCalculate() override;
    void DoItemFilterFunc() override;
    void DoDataRefresh() override;
    // The data filter: its dialog, then the grid reloaded with tmpStr.
    void DoDataFilter();
    // Reloads the grid with a data filter; false, with the grid as it was,
    // when no row matches.
    bool applyDataFilter(const shell::CondSql& filter);
    // The filter combo's choice: all items, a named filter, or the set-up.
    void filterChosen(int index);
    // Shows only these item columns (by name), each 120 x max(length, 10) twips.
    void showOnlyItems(const QStringList& names);
    void FillFilterCombo();
    // The page edit from this window's current row, in its grid's order;
    // false when there is no person to show.
    bool ShowPageEdit(int currentRow);
    // Data replace under the function lock "1301".
    void DoReplace();
    // Another window of this run wrote into the category's month: the grid
    // shows it at once, as after this window's own saves, and the month is to
    // be calculated again. Any other month or category is left alone.
    void monthWrittenElsewhere(const QString& category, int month);
    // The locate dialog over the grid (one at a time).
    void DoLocate();
    // Print (1), preview (2) or output (3) of the grid through the print service.
    void printCommand(int mode);

    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override;
    QObject* previewOwner() override;
    print::PrintControl& RTPrn1() override;
    print::GridAccess* printGrid() override;
    bool printFromMain(int mode) override
    {
        printCommand(mode);
        return true;
    }
    // Rebuilds the month's summary, which marks the month summed; true only when it summed.
    bool DoSum() override;
    // field "PSN", "NAME", "DEPT" or empty for the current column; mode 3/5
    // ascending, 4/6 descending. The order is remembered for the category.
    void DoSort(const QString& field, int mode) override;
    void setToolbarButtonsEnabled(bool enabled) override;
    int currentRow() const override;
    QString currentColumnHeader() const override;
    std::optional<ItemColumn> itemByCaption(const QString& caption) const override;

    // The calculation commands. DoRecalculateFunc takes the task "WA0109" beside the window's and
    // runs the month (or, in check mode, the data check); true when it ran and
    // succeeded. NewDoCalculate and DoCheckCalculate answer the engine's result.
    bool DoRecalculateFunc(bool checkMode = false);
    bool NewDoCalculate();
    bool DoCheckCalculate();
    // One person of grid row (1-based): the engine's one-person run, then the row refreshed.
    bool CalculateOnePerson(const QString& person, int row);
    void CalculateEditedRow();

    // The toolbar's summing and data-check buttons.
    void sumCommand();
    void checkCommand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void layoutControls();
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildWindow();
    // What every toolbar button does first: commit the editor, run a pending
    // dynamic calculation, forget the edited row.
    void beforeCommand();
    // The closing steps; false when the window stays open.
    bool closing();
    // The month's marks when 退出 must ask to calculate or sum: this window saved
    // or calculated, and the database says the month is not both calculated and summed.
    std::optional<shell::MonthMarks> marksToSettle() const;
    // A step holds the window still, its controls disabled, which takes the
    // keyboard focus away. Its end enables them again, keeps the window the
    // active one of the main window and gives the focus back to the grid: a
    // main window activated again with no focus inside hands the focus to the
    // desktop, which is then shown over this window.
    void holdForStep();
    void endOfStep();
    Status takeLock(const QString& name);
    void releaseLock(const QString& name);
    void setState(const QString& state);
    void setCounts();
    void applyCommandStates();
    bool fail(const QString& reason);
    bool fail(const Error& error);
    // A read of the window's data failed: the database's reason shown and logged.
    static void showFailure(const Error& error);

    // The calculation.
    CalcEngine::Settings calcSettings();
    void showCalcMessage(const CalcMessage& message);
    // Foreign currency with tax: the rate question, and the rate dialog when the month has no rate.
    void askRate(bool question);
    bool widthsAllowCalculation();
    // PB1 sits on the toolbar, which shows and hides it through its action.
    // The wait window over a step of a month of more than
    // DataReplace::kProgressRows rows, stepped 0 to 100; none for fewer.
    void showProgress(const QString& caption);
    void setProgress(int percent);
    void hideProgress();
    // Reads the month into the grid again, keeping its filter, order and current cell.
    void reloadGrid();
    void checkNegatives();
    void refreshRow(const QString& person, int row);
    void RowColChange();
    bool dynamicTicked() const;

    // Cell editing.
    bool editableCell(int row, int col) const;
    void startEdit(const QString& text, bool selectAll);
    // The cell as the editor starts with it on a double-click or Space.
    QString editingText(int row, int col) const;
    void placeEditor();
    void editorGotFocus();
    bool editorKey(QKeyEvent* event);
    bool gridKey(QKeyEvent* event);
    void endEdit(int key, bool shift);
    void saveEdit();
    // Something was written into the month here: it needs calculating and summing again.
    void noteSaved();
    // The month was closed elsewhere meanwhile: read again and shown in view mode.
    void showClosedMonth();
    void showMode();
    void moveAfterEnter();
    int NextVisibleColumn(int col) const;
    int PrevVisibleColumn(int col) const;
    void moveTo(int row, int col, bool rowChange);
    void cancelEditOnScroll();

    Services m_services;
    std::unique_ptr<ChangeWindowData> m_data;
    std::unique_ptr<CellWriter> m_writer;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<ui::FlexGridAccess> m_gridAccess;
    PayrollGridModel* m_model = nullptr;
    GridQuery m_query;

    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_buttons;
    std::unique_ptr<shell::WaitRun> m_wait;
    std::function<void(int, int)> m_waitStep;
    QWidget* m_picture1 = nullptr;
    QLabel* m_title = nullptr;
    QComboBox* m_filters = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    QLineEdit* m_editor = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QList<QLabel*> m_panels;
    QWidget* m_picture2 = nullptr;
    QLabel* m_lblMonth = nullptr;
    QLabel* m_lblPrnNum = nullptr;
    QLabel* m_lblCurNum = nullptr;
    QLabel* m_lblStatus = nullptr;

    // Markers.
    bool m_changed = false;
    bool m_calculated = false;
    bool m_summed = false;
    bool m_closing = false;
    int m_editedRow = -1;
    bool m_pending = false;
    bool m_suppress = true;
    bool m_loaded = false;
    bool m_taskHeld = true;
    int m_gridReads = 0; // reloadGrid's runs: a step tells whether one it called read the grid
    Qt::WindowStates m_stepFrameState; // the frame's state when a step began

    // The edit under way.
    struct Edit
    {
        int row = -1;
        int col = -1;
        QString startText;
        QVariant startValue;
        QString person;
        const ChangeItem* item = nullptr;
        bool escaped = false;
        bool savedOnce = true;
    } m_edit;
    std::function<void(int, int)> m_rowChange;
};

} // namespace wj::payroll
