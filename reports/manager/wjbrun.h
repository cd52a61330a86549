#pragma once

#include "reports/manager/columnrights.h"
#include "reports/manager/expression.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace wj::reports {

// What one column of the last build became.
struct BuildColumn
{
    QString title;
    QString expression; // as stored; empty for Null
    ColumnKind kind = ColumnKind::Empty;
    bool date = false;
    int itemId = -1;      // the item named like the title
    bool allowed = false; // the operator holds every item the expression names
    QList<ExpressionTerm> terms;
};

enum class BuildKind
{
    Detail,    // BuildWjbData: a row per person and month
    ByPersons, // BuildWjbDataByPsn: the same for chosen persons
    Summary,   // BuildWjbSumData: a row per department, person category and month
};

// The facts of one build: its kind and what each column C_0, C_1, … became.
struct WjbBuildFacts
{
    BuildKind kind = BuildKind::Detail;
    QList<BuildColumn> columns;
    bool summary() const { return kind == BuildKind::Summary; }
};

// The columns of the last build a window shows, in order: those the operator may
// see and those without an expression. A column whose item he may not see is left
// out altogether, caption included, as the signature sheet and the slips do.
QList<int> shownColumns(const WjbBuildFacts& facts);

// The look of the payroll-table list while a build runs: its progress bar and
// the layout that shows it. The list registers itself with the run while it is
// the active window, and withdraws when it stops being so.
class TableListProgress
{
public:
    virtual ~TableListProgress() = default;
    virtual void setProgress(int percent) = 0;
    // SelTableWaitBegin: only the bar shows, at 0; SelTableWaitEnd: the list again.
    virtual void showProgressLook() = 0;
    virtual void showListLook() = 0;
};

// The payroll-table engine's state of one module run (the module globals of
// the tables' Parts), owned by the run and handed to whatever builds or shows
// a payroll table. Nothing here is shared between runs.
struct WjbRun
{
    // The work table: a TEMP table of the run's account connection, by its bare name.
    QString gcWjbTempTable;
    // The table being opened or shown.
    QString gcWjbName;
    int giWjbId = 0;
    // The category's table ids in id order, as the last initialisation found them:
    // the position in this list is the table's index.
    QList<int> tableIds;

    // The last build and what it leaves for the windows that read the work table.
    WjbBuildFacts facts;
    bool built = false;
    // Detail builds: C_n of the first column whose expression is 人员编号, -1 when none;
    // a summary build leaves it as it was.
    int gbWjbHasPsnNum = -1;
    // BuildWjbData: "and C_n<>0" for an allowed 实发合计 column, else empty; the
    // signature sheet appends it to hide rows without net pay.
    QString gcWjbNonZero;
    // The report-column rights of the last build.
    ColumnRights rights;

    // The pay slips' chosen persons (strCondition) as stored numbers; empty: everybody.
    QStringList chosenPersons;

    // The signature sheet's and pay slips' grid columns: type 7 (number item) or
    // 10, and decimals (100 for an expression that names no item).
    QList<int> gColTypes;
    QList<int> gColDecimals;

    // The payroll-table list while it is the active window.
    TableListProgress* activeList = nullptr;
};

// The list's progress (SetSelTableProgress), clamped to 0 … 100; nothing while no list is active.
void SetSelTableProgress(WjbRun& run, double percent);
// The list's progress look and back (SelTableWaitBegin, SelTableWaitEnd).
void SelTableWaitBegin(WjbRun& run);
void SelTableWaitEnd(WjbRun& run);

// Puts the list back in its own look when it goes, on every path.
class SelTableLook
{
public:
    explicit SelTableLook(WjbRun& run)
        : m_run(run)
    {
        SelTableWaitBegin(m_run);
    }
    ~SelTableLook() { SelTableWaitEnd(m_run); }
    SelTableLook(const SelTableLook&) = delete;
    SelTableLook& operator=(const SelTableLook&) = delete;

private:
    WjbRun& m_run;
};

} // namespace wj::reports
