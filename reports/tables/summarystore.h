#pragma once

#include "platform/core/result.h"
#include "shell/authlist.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// The departments a workstation chose for a payroll table (WA_WjBItemDept).
struct ChosenDepts
{
    QString category;
    int tableId = 0;
    QString machine;
};

// Which rows of the summary work table one row of a summary adds up: the
// month's rows within the department rights, and either the chosen
// departments (those whose code begins with the prefix, of minLevel and
// deeper) or one person category, or every row of the month.
struct SummaryScope
{
    int month = 0;
    std::optional<ChosenDepts> chosen;
    QString prefix;   // a department code; empty: every chosen department
    int minLevel = 0; // 0: every level
    std::optional<int> grade;
    shell::AuthList depts = shell::AuthList::all();
};

// The figures of one summary row.
struct SummarySums
{
    QVariant persons;   // SUM(iPsnAmt); Null when no row matched
    QVariantList sums;  // per summed column, Null when no row matched
    bool hasTextRow = false;
    QVariantList texts; // the first matching row's text columns
};

// A department as the level walk lists it.
struct SummaryDept
{
    QString code;
    QString name;
    int level = 0;
};

// A person category (WA_grade).
struct SummaryGrade
{
    int id = 0;
    QString name;
};

// The statements of the department and person-category summaries and of
// their level chooser. Values are bound; the only names put into SQL are the
// work table's (a plain identifier) and C_<n> of its columns.
class SummaryStore
{
public:
    explicit SummaryStore(db::SuiteDatabase& db);
    virtual ~SummaryStore();

    // MaxDeptLevel: the highest level among the category's departments; 0 when it has none.
    Result<int> maxDeptLevel(const QString& category);
    // Whether the category has a department at one of the levels.
    Result<bool> hasDeptsAtLevels(const QString& category, const QList<int>& levels);
    // The chosen departments of one level whose code begins with the prefix,
    // within the rights, by code.
    Result<QList<SummaryDept>> chosenAtLevel(const ChosenDepts& chosen, int level, const QString& prefix,
                                             const shell::AuthList& depts);
    // Every person category of the account, by id.
    Result<QList<SummaryGrade>> personCategories();

    // SUM(iPsnAmt) and the SUM of each summed column over the scope, with the
    // text columns of its first row (by department code, then person
    // category). No summed column reads no sums; no text column no texts.
    virtual Result<SummarySums> sums(const QString& workTable, const SummaryScope& scope,
                                     const QList<int>& sumColumns, const QList<int>& textColumns);

protected:
    db::SuiteDatabase& m_db;
};

} // namespace wj::reports
