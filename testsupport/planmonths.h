#pragma once

#include "platform/db/suitedatabase.h"
#include "testsupport/queryplans.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace wj::test {

class PayrollMonthBuilder;

// What a clerk's database may know of the month a step reads, when the step
// runs before the server's upkeep comes.
enum class MonthStatistics {
    // Written since anything analysed the tables: no statistics at all.
    Never,
    // Gathered over a dozen rows of the two months before, when the account
    // was new; the month read since written, on top of them.
    OfADozenRows,
};

struct PlanMonthCase
{
    int persons = 0;
    MonthStatistics statistics = MonthStatistics::Never;
    std::string name() const;
};

// The months every plan test reads: from a hundred persons to a few thousand,
// on each kind of statistics. Below a thousand rows a join that reads the
// whole month again for every row still costs nothing in time, so its plan's
// shape is what shows it.
QList<PlanMonthCase> planMonthCases();

// Builds the month a plan case reads with b, configured but for its persons
// (category, month, departments, person categories, items). Every table of
// the connection's schema is first kept from the server's upkeep
// (PostgreSQL's autovacuum would gather statistics whenever it came by);
// OfADozenRows analyses six persons' rows of the two months before the
// month, then writes the month; Never forgets what the tables' statistics
// held, those of `alsoForget` too. Empty when built, else why not.
QString buildPlanMonth(db::SuiteDatabase& db, PayrollMonthBuilder& b, const PlanMonthCase& c,
                       const QStringList& alsoForget = {});

// Statistics of tables forgotten as Never leaves them (tables a step wrote
// after the month was built, a composition or an allocation among them).
QString forgetTableStatistics(db::SuiteDatabase& db, const QStringList& tables);

// PostgreSQL: from now on the connection acts as a role that may read and
// write the schema but owns none of its tables, as an office's clerk may:
// the server skips every analysis the step asks for, so what the step's
// plans are is what its statements make of the statistics as they stand.
// SQLite: nothing. Empty when done, else why not.
QString actAsRoleThatCannotAnalyse(db::SuiteDatabase& db);

// Of plans, each loop that reads one of tables (lower case; a name ending in
// '*' names every table it begins) again for every row of another loop rather
// than looking the row up by one of keys (lower case column names), with the
// statement and its plan; empty when none. The number of statements that
// read one of the tables goes to `statements`.
QString rereadsOf(const QList<StatementPlan>& plans, const QStringList& tables, const QStringList& keys,
                  int* statements = nullptr);

// Category 001's March 2024 (February closed) as every plan test starts it:
// departments 01 办公室 and 02 销售部, person category 1 工人, number items
// 项目1 to 项目3.
void startPlanMonth(PayrollMonthBuilder& b);

// One clerk's step of a plan test: what it runs on the case's database,
// checking what it did with gtest's expectations.
struct PlanStep
{
    std::string name;
    std::function<void(db::SuiteDatabase&, const PlanMonthCase&)> run;
};

// What a plan test reads of each step.
struct PlanCheck
{
    QStringList prefixes{QStringLiteral("SELECT")}; // the statements recorded
    QStringList tables{QStringLiteral("wa_psn"), QStringLiteral("wa_wjdata")};
    QStringList keys{QStringLiteral("cpsn_num")};
    int statements = 1; // the fewest that must read one of the tables
};

// Every case of planMonthCases() in a scratch database of backend (the case
// skipped where the backend is missing): `start` on the builder (another
// category, the category's switches), the month started and built with
// startPlanMonth and buildPlanMonth, then `prepare` (what the steps need
// beside it; empty when done, else why not), then the steps in turn as a
// role that cannot analyse, each expected to find every row of the tables
// by a lookup on one of the keys.
void expectStepsFindRowsByKey(db::Backend backend, const QList<PlanStep>& steps, const PlanCheck& check = {},
                              const std::function<void(PayrollMonthBuilder&)>& start = {},
                              const std::function<QString(PayrollMonthBuilder&, const PlanMonthCase&)>& prepare = {});

} // namespace wj::test
