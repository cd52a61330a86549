#pragma once

#include "reports/analysis/conditionreport.h"
#include "shell/printservice.h"
#include "shell/ui/clschangetbr.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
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
class FlexGridAccess;
class GridPrinter;
} // namespace wj::ui

namespace wj::reports {

class ConditionReportStore;

// What a result window works with.
struct ConditionResultServices
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    const shell::RunState* state = nullptr;
    WjbRun* run = nullptr;
    const shell::PeriodCalendar* calendar = nullptr;
    shell::PrintRun* print = nullptr; // absent in tests
    shell::MDIMain* main = nullptr;   // pop-up menus and toolbar captions; absent in tests
    // TaskEnd("WA04011"), SetReportMenus(false) and gbReportTask cleared.
    std::function<void()> endReportTask;
};

// What step 2 hands the result window.
struct ConditionResultRequest
{
    ConditionSource source;
    ConditionColumns columns;
    QString TJstr;
    shell::AuthList FieldDept = shell::AuthList::all();
    // Summary and statistics: the tables it reads and drops when it closes.
    ResultTables tables;
    // Detail: the condition over the work table.
    db::Condition condition;
};

// The frame the three condition results share: toolbar, header band with the
// month list, the grid of the chosen month, printing as print table 13, row
// heights, help and exit, and the closing steps. Each report gives its names,
// numbers and month grid.
class ConditionResultWindow : public QWidget, public shell::TbrWindow, public shell::PrintableWindow
{
    Q_OBJECT

public:
    struct Numbers
    {
        const char16_t* name;      // objectName
        const char16_t* title;     // caption and title label
        const char16_t* titleKey;  // the title label's objectName
        const char16_t* dateKey;   // the date label's objectName
        const char16_t* monthLabelKey;
        const char16_t* monthKey;  // the month list's objectName
        const char16_t* gridKey;   // the grid's objectName
        int layout;                // RowColInit, RowColSave, RowColClose
        int widthTable;            // SyncColWidths
        int helpContext;
        int marginTable;           // MarginInit, MarginSave
    };
    static constexpr int kPrintTable = 13;

    ~ConditionResultWindow() override;

    // The loading steps; the business month shown.
    void load();
    // The month list's choice, 1 … 12.
    void showMonth(int month);
    int month() const { return m_month; }

    QToolBar* Toolbar1() const { return m_toolbar; }
    QAction* button(const QString& key) const;
    QLabel* titleLabel() const { return m_title; }
    QLabel* dateLabel() const { return m_date; }
    QLabel* Label1() const { return m_condition; }
    QComboBox* monthList() const { return m_months; }
    ui::FlexGrid* grid() const { return m_grid; }
    const Numbers& numbers() const { return m_numbers; }
    const ResultTables& tables() const { return m_request.tables; }

    void print(int mode);
    void fillPrintHead(shell::PrnHead& head) const;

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
    bool printFromMain(int mode) override;

protected:
    ConditionResultWindow(ConditionResultServices services, ConditionResultRequest request, Numbers numbers,
                          QWidget* parent);

    // The month's grid of the report.
    virtual Result<ConditionGrid> monthGrid(int month) = 0;

    ConditionResultServices m_services;
    ConditionResultRequest m_request;
    std::unique_ptr<ConditionReportStore> m_store;
    std::unique_ptr<ConditionReport> m_report;

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showGrid(const ConditionGrid& g);
    void applyLayout(bool keptWidths);
    void toolbarPressed(Qt::MouseButton button, const QPoint& globalPos);
    void showHelp();

    Numbers m_numbers;
    QToolBar* m_toolbar = nullptr;
    QWidget* m_picture1 = nullptr;
    QWidget* m_picture2 = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_date = nullptr;
    QLabel* m_condition = nullptr;
    QComboBox* m_months = nullptr;
    ui::FlexGrid* m_grid = nullptr;
    std::unique_ptr<ui::GridPrinter> m_printer;
    std::unique_ptr<ui::FlexGridAccess> m_access;
    int m_month = 0;
    int m_setCount = 0;
    bool m_loading = false;
    bool m_closed = false;
};

// 条件汇总表: the filtered persons of the month by department and person category.
class frmTJHZB3 : public ConditionResultWindow
{
    Q_OBJECT
public:
    frmTJHZB3(ConditionResultServices services, ConditionResultRequest request, QWidget* parent = nullptr);

protected:
    Result<ConditionGrid> monthGrid(int month) override;
};

// 条件统计表: per chosen column the month's total and the total per person.
class frmTJTJB3 : public ConditionResultWindow
{
    Q_OBJECT
public:
    frmTJTJB3(ConditionResultServices services, ConditionResultRequest request, QWidget* parent = nullptr);

protected:
    Result<ConditionGrid> monthGrid(int month) override;
};

// 条件明细表: the month's persons that meet the conditions, with a 合计 row.
class frmTJMXB3 : public ConditionResultWindow
{
    Q_OBJECT
public:
    frmTJMXB3(ConditionResultServices services, ConditionResultRequest request, QWidget* parent = nullptr);

protected:
    Result<ConditionGrid> monthGrid(int month) override;
};

} // namespace wj::reports
