#pragma once

#include "reports/analysis/conditionreport.h"
#include "reports/manager/ui/reporttablewindow.h"

#include <memory>

class QComboBox;

namespace wj::reports {

class ConditionReportStore;

// What a result window works with.
using ConditionResultServices = ReportWindowServices;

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
class ConditionResultWindow : public ReportTableWindow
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
    void load() override;
    // The month list's choice, 1 … 12.
    void showMonth(int month);
    int month() const { return m_month; }

    QLabel* titleLabel() const { return m_title; }
    QLabel* dateLabel() const { return m_date; }
    QLabel* Label1() const { return m_condition; }
    QComboBox* monthList() const { return m_months; }
    ui::FlexGrid* grid() const { return m_grid; }
    const Numbers& numbers() const { return m_numbers; }
    const ResultTables& tables() const { return m_request.tables; }

    void print(int mode) override;
    void fillPrintHead(shell::PrnHead& head) const;
    int helpContext() const override { return m_numbers.helpContext; }
    int layoutNumber() const override { return m_numbers.layout; }
    int marginTable() const override { return m_numbers.marginTable; }

    // shell::PrintableWindow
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

    const ReportWindowServices& reportServices() const override { return m_services; }
    void closeSteps() override;
    // The toolbar's pop-up on a right-button release only.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showGrid(const ConditionGrid& g);

    Numbers m_numbers;
    QLabel* m_condition = nullptr;
    QComboBox* m_months = nullptr;
    int m_month = 0;
    bool m_loading = false;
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
