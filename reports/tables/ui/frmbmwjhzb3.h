#pragma once

#include "reports/manager/reporthooks.h"
#include "reports/tables/summarychoice.h"
#include "reports/tables/summaryfill.h"
#include "reports/tables/summarystore.h"
#include "reports/tables/ui/payrolltablewindow.h"
#include "shell/gridlayout.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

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

// What the summary window works with.
struct SummaryWindowServices
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    shell::RunState* state = nullptr;
    WjbRun* run = nullptr;
    const shell::PeriodCalendar* calendar = nullptr;
    shell::PrintRun* print = nullptr; // print service, margins and layouts; absent in some tests
    shell::MDIMain* main = nullptr;   // pop-up menus, toolbar captions, the table list; absent in tests
    // TaskEnd("WA04011"), SetReportMenus(false) and gbReportTask cleared.
    std::function<void()> endReportTask;
    // The row-height dialog; frmSetRowCol when absent.
    shell::RowColDialog rowColDialog;
    // The level chooser; frmBMWjHZB, modal, when absent.
    std::function<std::optional<SummaryLevelChoice::Confirmation>(SummaryStore& store, int maxLevel,
                                                                  SummaryLevelChoice::Checks checks)>
        levelDialog;
};

// The department and person-category summary (frmBMWjHZB3, "单位工资汇总表"):
// one month of payroll table 4 or 5 from the summary work table, a row per
// chosen department or per person category and the total; the department
// summary walks its departments by level on the key 级次.
class frmBMWjHZB3 : public QWidget, public shell::TbrWindow, public TableWindowPrint
{
    Q_OBJECT

public:
    frmBMWjHZB3(SummaryWindowServices services, TableWindowRequest request, QWidget* parent = nullptr);
    ~frmBMWjHZB3() override;

    // The loading steps: columns, the business month's rows, layout and margins.
    void load();

    // Public members of the window.
    const shell::AuthList& FieldItem() const { return m_fill.request().FieldItem; }
    const shell::AuthList& FieldDept() const { return m_fill.request().FieldDept; }
    int lngQueryId() const { return m_fill.request().lngQueryId; }
    const QList<WjbColumn>& RecSetA() const { return m_fill.RecSetA(); }
    SummaryKind kind() const { return m_fill.kind(); }
    int printTable() const { return kind() == SummaryKind::Department ? 5 : 9; }
    int layoutNumber() const { return kind() == SummaryKind::Department ? 4 : 5; }
    int helpContext() const { return kind() == SummaryKind::Department ? 36160500 : 36160600; }
    // gcDeptLevelList and gDeptLevelChecks.
    const QList<int>& levels() const { return m_levels; }
    const SummaryLevelChoice::Checks& levelChecks() const { return m_levelChecks; }
    int maxLevel() const { return m_maxLevel; }
    // The month on show.
    int month() const { return m_month; }
    const SummaryTable& table() const { return m_table; }
    int iSetCount() const { return m_iSetCount; }

    // Controls.
    QToolBar* Toolbar1() const { return m_toolbar; }
    QAction* button(const QString& key) const;
    QLabel* lblTable() const { return m_lblTable; }
    QLabel* lblDate() const { return m_lblDate; }
    QLabel* Label1() const { return m_label1; }
    DropDownList* cmbMonth() const { return m_cmbMonth; }
    ui::FlexGrid* dbgd() const { return m_grid; }

    // The month list's click, by position.
    void chooseMonth(int position);
    // The keys "Level", "Set" and the print keys (1 print, 2 preview, 3 export).
    void chooseLevels();
    void setRowHeights();
    void print(int mode);

    // shell::TbrWindow
    void LoadTbrCap() override;
    QWidget* Picture1() override { return m_picture1; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    // One fill of the month: flat, or walked by the chosen levels.
    void fill(int month, bool walk);
    void show(const SummaryTable& table);
    void writeCaptions(const QList<SummaryColumn>& columns);
    void applyLayout(bool keptWidths);
    void keepWidths();
    void showHelp();

    SummaryWindowServices m_services;
    SummaryStore m_store;
    SummaryFill m_fill;
    SummaryTable m_table;
    QList<int> m_levels;
    SummaryLevelChoice::Checks m_levelChecks{};
    int m_maxLevel = 0;
    int m_month = 0;
    bool m_bLoading = false;
    int m_iSetCount = 0;
    bool m_closed = false;

    QToolBar* m_toolbar = nullptr;
    QAction* m_levelSeparator = nullptr;
    QWidget* m_picture1 = nullptr;
    QWidget* m_picture2 = nullptr;
    QLabel* m_lblTable = nullptr;
    QLabel* m_lblDate = nullptr;
    QLabel* m_label1 = nullptr;
    DropDownList* m_cmbMonth = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<SheetGridAccess> m_access;
};

} // namespace wj::reports
