#pragma once

#include "shell/authlist.h"
#include "shell/popuptargets.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"
#include "tax/taxmonth.h"
#include "tax/taxstore.h"
#include "tax/withholdingreport.h"
#include "tax/withholdingstore.h"
#include "tax/ui/reportcelleditor.h"

#include <QDate>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QToolBar;

namespace wj::db {
class SuiteDatabase;
}
namespace wj::ui {
class FlexGrid;
class FlexGridAccess;
class GridPrinter;
} // namespace wj::ui
namespace wj::shell {
class MDIMain;
struct Grade;
struct LoginContext;
struct PrintRun;
} // namespace wj::shell

namespace wj::tax {

struct RateTableEnv;

// What a withholding report window works with.
struct WithholdingEnv
{
    db::SuiteDatabase* db = nullptr;
    shell::LoginContext* login = nullptr;
    const shell::Grade* grade = nullptr;
    // The report's parameters of the window's currency, kept for the run.
    TaxReportParams* params = nullptr;
    // The operator's departments, taken when the window opens.
    shell::AuthList rights = shell::AuthList::all();
    shell::MDIMain* main = nullptr;     // pop-up menus and help; absent in tests
    shell::PrintRun* print = nullptr;   // print service and margins; absent in tests
    std::function<void()> askRate;      // the rate dialog, shown modally
    std::function<void()> endTask;      // TaskCls.TaskEnd "WA0304"
    std::function<void()> restoreMenus; // SetGradeMenus
    std::function<void()> openHelp;
    // The tax export (导出); nothing until it is there.
    std::function<void()> openExport;
    // The rate table, shown modally with its recompute.
    std::function<void(RateTableEnv&)> openRateTable;
    // PortalServices.ParseDate; unset: ISO dates only.
    std::function<QDate(const QString&)> parseDate;
    std::function<QDate()> today = [] {
        return QDate::currentDate();
    };
};

// "个人所得税" / "扣缴个人所得税——外币": the business month's withholding report
// of the open category in a grid, with three columns typed into the stored report.
class WithholdingWindow : public QWidget,
                          public shell::TaxReportTarget,
                          public shell::TbrWindow,
                          public shell::PrintableWindow
{
    Q_OBJECT

public:
    WithholdingWindow(WithholdingEnv env, bool foreign, QWidget* parent = nullptr);
    ~WithholdingWindow() override;

    // Wj_SDS / Wj_SDSWB: prepares and fills the window.
    void Wj_SDS();
    // Sds_Calc / Sds_CalcWB: true only when a filter or the taxable-only option found nothing.
    bool Sds_Calc(std::optional<QString> dept = std::nullopt,
                  std::optional<money::Decimal> rate = std::nullopt);
    // The filter dialog's call: no rate dialog while it is open.
    bool Sds_CalcFiltered(std::optional<QString> dept, std::optional<money::Decimal> rate);
    // The rate table's recompute: the month's rows deleted, the grid emptied, built anew.
    void recompute();

    int iSDMonth = 0;
    bool bFound = false;
    QList<int> gLocateRows; // grid rows found by the locate

    // shell::TaxReportTarget
    void mnLM_Click() override;
    void mnSLB_Click() override;
    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }
    // shell::PrintableWindow
    QString windowName() const override { return objectName(); }
    QString caption() const override { return windowTitle(); }
    bool isMdiChild() const override;
    QObject* previewOwner() override;
    print::PrintControl& RTPrn1() override;
    print::GridAccess* printGrid() override;

    // Commands of the toolbar and the window.
    void print(int mode);
    void locate();
    void filter();
    void UnSelect();
    void TimerSD_Timer();
    void CheckOnly_Click();

    // Ends a pending edit as Enter would; false when the typed date was refused.
    bool commitEdit();
    bool isEditing() const { return m_cellEditor->isEditing(); }

    bool isForeign() const { return m_foreign; }
    TaxReportParams* params() const { return m_env.params; }
    WithholdingReport& report() { return *m_report; }
    ui::FlexGrid* grdSDS() const { return m_grid; }
    QLineEdit* TxtAct() const { return m_cellEditor->editor(); }
    QLineEdit* txtZD() const { return m_preparer; }
    QTimer* TimerSD() const { return m_timer; }
    QAction* button(const QString& key) const { return m_buttons.value(key); }
    const QList<ReportColumn>& columns() const { return m_columns; }
    // The grid's data rows (the totals row not among them).
    int dataRows() const { return static_cast<int>(m_rows.size()); }
    QStringList gridNumbers() const { return m_rows.numbers(); }
    QStringList gridNames() const { return m_rows.names(); }
    // The column choice's rebuild: every row of the month with the chosen columns.
    void rebuildColumns();
    // Moves a column by grid index, as a header drag does; column 0 and 1 stay.
    bool moveColumn(int from, int to);

    static QString refusedCharacters() { return ReportCellEditor::refusedCharacters(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildWindow();
    void applyResult(const CalcResult& result);
    void showRows(ReportRows rows);
    void resetGrid();
    void refill();
    void setCount(int n);
    void showMessage(const ReportMessage& m);
    CalcRequest request() const;

    bool editable(int row, int col) const;
    bool acceptTyped(int col, QString& text);
    void storeTyped(int row, int col, const QString& text);

    WithholdingEnv m_env;
    bool m_foreign = false;
    std::unique_ptr<WithholdingStore> m_store;
    std::unique_ptr<TaxStore> m_taxStore;
    std::unique_ptr<WithholdingReport> m_report;
    bool m_filterOpen = false;

    QList<ReportColumn> m_columns;
    ReportRows m_rows;
    QStringList m_totals; // the totals row as shown, by column

    QToolBar* m_toolbar = nullptr;
    QHash<QString, QAction*> m_buttons;
    QWidget* m_picture1 = nullptr;
    QWidget* m_picture2 = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    QCheckBox* m_checkOnly = nullptr;
    QLabel* m_labDept = nullptr;
    QLabel* m_labName = nullptr;
    QLabel* m_lblNum = nullptr;
    QLabel* m_lblWBm = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    std::unique_ptr<ReportCellEditor> m_cellEditor;
    QLineEdit* m_preparer = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<ui::FlexGridAccess> m_gridAccess;

    int m_locatePos = 0;
    bool m_closing = false;
};

// The local-currency window.
class frmSDSDS_f : public WithholdingWindow
{
    Q_OBJECT

public:
    explicit frmSDSDS_f(WithholdingEnv env, QWidget* parent = nullptr)
        : WithholdingWindow(std::move(env), false, parent)
    {}
};

// The foreign-currency window.
class frmSDSDSWB_f : public WithholdingWindow
{
    Q_OBJECT

public:
    explicit frmSDSDSWB_f(WithholdingEnv env, QWidget* parent = nullptr)
        : WithholdingWindow(std::move(env), true, parent)
    {}
    void Wj_SDSWB() { Wj_SDS(); }
    bool Sds_CalcWB(std::optional<QString> dept = std::nullopt,
                    std::optional<money::Decimal> rate = std::nullopt)
    {
        return Sds_Calc(std::move(dept), std::move(rate));
    }
};

} // namespace wj::tax
