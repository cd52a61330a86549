#pragma once

#include "reports/manager/reporthooks.h"
#include "reports/tables/summarychoice.h"
#include "reports/tables/summaryfill.h"
#include "reports/tables/summarystore.h"
#include "reports/tables/ui/payrolltablewindow.h"

#include <functional>
#include <optional>

namespace wj::reports {

// What the summary window works with.
struct SummaryWindowServices : ReportWindowServices
{
    // The level chooser; frmBMWjHZB, modal, when absent.
    std::function<std::optional<SummaryLevelChoice::Confirmation>(SummaryStore& store, int maxLevel,
                                                                  SummaryLevelChoice::Checks checks)>
        levelDialog;
};

// The department and person-category summary (frmBMWjHZB3, "单位工资汇总表"):
// one month of payroll table 4 or 5 from the summary work table, a row per
// chosen department or per person category and the total; the department
// summary walks its departments by level on the key 级次.
class frmBMWjHZB3 : public ReportTableWindow
{
    Q_OBJECT

public:
    frmBMWjHZB3(SummaryWindowServices services, TableWindowRequest request, QWidget* parent = nullptr);
    ~frmBMWjHZB3() override;

    // The loading steps: columns, the business month's rows, layout and margins.
    void load() override;

    // Public members of the window.
    const shell::AuthList& FieldItem() const { return m_fill.request().FieldItem; }
    const shell::AuthList& FieldDept() const { return m_fill.request().FieldDept; }
    int lngQueryId() const { return m_fill.request().lngQueryId; }
    const QList<WjbColumn>& RecSetA() const { return m_fill.RecSetA(); }
    SummaryKind kind() const { return m_fill.kind(); }
    int printTable() const { return kind() == SummaryKind::Department ? 5 : 9; }
    int layoutNumber() const override { return kind() == SummaryKind::Department ? 4 : 5; }
    int helpContext() const override { return kind() == SummaryKind::Department ? 36160500 : 36160600; }
    int marginTable() const override { return printTable(); }
    // gcDeptLevelList and gDeptLevelChecks.
    const QList<int>& levels() const { return m_levels; }
    const SummaryLevelChoice::Checks& levelChecks() const { return m_levelChecks; }
    int maxLevel() const { return m_maxLevel; }
    // The month on show.
    int month() const { return m_month; }
    const SummaryTable& table() const { return m_table; }

    // Controls.
    QLabel* lblTable() const { return m_title; }
    QLabel* lblDate() const { return m_date; }
    QLabel* Label1() const { return m_label1; }
    DropDownList* cmbMonth() const { return m_cmbMonth; }
    ui::FlexGrid* dbgd() const { return m_grid; }

    // The month list's click, by position.
    void chooseMonth(int position);
    // The keys "Level" and the print keys (1 print, 2 preview, 3 export).
    void chooseLevels();
    void print(int mode) override;

protected:
    const ReportWindowServices& reportServices() const override { return m_services; }
    void closeSteps() override;

private:
    void buildWindow();
    // One fill of the month: flat, or walked by the chosen levels.
    void fill(int month, bool walk);
    void show(const SummaryTable& table);
    void writeCaptions(const QList<SummaryColumn>& columns);

    SummaryWindowServices m_services;
    SummaryStore m_store;
    SummaryFill m_fill;
    SummaryTable m_table;
    QList<int> m_levels;
    SummaryLevelChoice::Checks m_levelChecks{};
    int m_maxLevel = 0;
    int m_month = 0;
    bool m_bLoading = false;

    QAction* m_levelSeparator = nullptr;
    QLabel* m_label1 = nullptr;
    DropDownList* m_cmbMonth = nullptr;
};

} // namespace wj::reports
