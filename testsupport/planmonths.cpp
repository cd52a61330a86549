/*
 * Runs the statements of a step against payroll months of several sizes and states of table
 * statistics, and fails the test when a plan reads a table again for every row of another loop.
 * expectStepsFindRowsByKey drives it: for each case it opens a scratch database, builds the month,
 * lets the caller prepare, takes the clerk's role, then records and judges each step's plans. The
 * role comes last because altering and analysing tables needs their owner on PostgreSQL. The
 * building helpers hand back an error text, empty on success, which the driver asserts on.
 */
#include "testsupport/planmonths.h"

#include "platform/db/transaction.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/tablestatistics.h"

#include <algorithm>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

std::string PlanMonthCase::name() const
{
    return std::to_string(persons) + " persons, "
           + (statistics == MonthStatistics::Never ? "never analysed" : "analysed at a dozen rows");
}

QList<PlanMonthCase> planMonthCases()
{
    QList<PlanMonthCase> out;
    // Eight cases: the four sizes without statistics first, then the same four on top of the dozen
    // rows.
    for (const MonthStatistics s : {MonthStatistics::Never, MonthStatistics::OfADozenRows})
        for (const int persons : {100, 400, 999, 5000})
            out << PlanMonthCase{persons, s};
    return out;
}

namespace {

// PostgreSQL: the server's autovacuum leaves the schema's tables alone.
QString stopUpkeep(db::SuiteDatabase& db)
{
    if (db.isSqlite())
        return {};
    // The toast table, where PostgreSQL keeps long values, has an autovacuum switch of its own, so
    // both are set.
    for (const QString& t : db.tables())
        if (!db.execute(u"ALTER TABLE "_s + t + u" SET (autovacuum_enabled = false, toast.autovacuum_enabled = false)"_s))
            return db.lastError();
    return {};
}

// Six persons' rows of the month copied into the two months before, the
// month's rows and the file gone, and the account analysed as it then stood.
QString analyseADozenRows(db::SuiteDatabase& db, PayrollMonthBuilder& b)
{
    // Six persons copied into two months make the twelve rows the statistics are gathered over.
    b.persons(6);
    if (!b.ok())
        return b.error();
    const int month = b.currentMonth();
    QStringList columns;
    // The columns are read from the database, so the copy carries each one without a list to keep
    // in step here.
    for (const db::ColumnInfo& c : db.columns(u"WA_WjData"_s))
        columns << c.name;
    const Status moved = db::withTransaction(db, [&]() -> Status {
        // For a current month of 3 the copies go to months 1 and 2, so the current month must be
        // at least 3.
        for (const int earlier : {month - 2, month - 1}) {
            QStringList select;
            // The month columns are selected as the literal number, the others by name: the first
            // round reads the rows of month 3 and writes them with 1 in iMonth and iAccMonth.
            for (const QString& c : columns)
                select << (c.compare(u"iMonth"_s, Qt::CaseInsensitive) == 0 || c.compare(u"iAccMonth"_s, Qt::CaseInsensitive) == 0
                               ? QString::number(earlier)
                               : c);
            if (const db::ExecResult r = db.execute(u"INSERT INTO WA_WjData ("_s + columns.join(u", "_s) + u") SELECT "_s
                                                        + select.join(u", "_s) + u" FROM WA_WjData WHERE iMonth = ?"_s,
                                                    {month});
                !r)
                return r;
        }
        // The month's own rows go before the analysis, otherwise the statistics would already know
        // the month that the case writes later.
        if (const db::ExecResult r = db.execute(u"DELETE FROM WA_WjData WHERE iMonth = ?"_s, {month}); !r)
            return r;
        return db.execute(u"DELETE FROM WA_psn"_s);
    });
    if (!moved.ok())
        return moved.error().text();
    // Runs once the transaction is over, when WA_WjData has lost the current month and WA_psn is
    // empty.
    if (!analyseOwnTables(db))
        return db.lastError();
    return {};
}

} // namespace

QString buildPlanMonth(db::SuiteDatabase& db, PayrollMonthBuilder& b, const PlanMonthCase& c,
                       const QStringList& alsoForget)
{
    if (const QString stopped = stopUpkeep(db); !stopped.isEmpty())
        return stopped;
    if (c.statistics == MonthStatistics::OfADozenRows)
        if (const QString analysed = analyseADozenRows(db, b); !analysed.isEmpty())
            return analysed;
    // Must follow analyseADozenRows, which deletes the current month's rows and all of WA_psn; the
    // case's persons are then written on top of the old statistics.
    b.persons(c.persons);
    if (!b.ok())
        return b.error();
    // Forgotten after the rows are written, so that nothing gathered while the month was built
    // remains.
    if (c.statistics == MonthStatistics::Never)
        return forgetTableStatistics(db, QStringList{u"WA_WjData"_s, u"WA_psn"_s} + alsoForget);
    return {};
}

QString forgetTableStatistics(db::SuiteDatabase& db, const QStringList& tables)
{
    if (!forgetStatistics(db, tables))
        return db.lastError();
    return {};
}

QString actAsRoleThatCannotAnalyse(db::SuiteDatabase& db)
{
    if (db.isSqlite())
        return {};
    // One role for every test of the server; tests made side by side may both create it.
    const QStringList steps{
        u"DO $$ BEGIN CREATE ROLE wj_clerk NOLOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$"_s,
        u"GRANT USAGE, CREATE ON SCHEMA "_s + db.schema() + u" TO wj_clerk"_s,
        u"GRANT ALL ON ALL TABLES IN SCHEMA "_s + db.schema() + u" TO wj_clerk"_s,
        u"GRANT ALL ON ALL SEQUENCES IN SCHEMA "_s + db.schema() + u" TO wj_clerk"_s,
        u"SET ROLE wj_clerk"_s,
    };
    // SET ROLE stands last, since the grants need the rights the connection has before it. A grant
    // on all tables covers those that exist at that moment, so tables the owner is to make must be
    // there before this runs.
    for (const QString& s : steps)
        if (!db.execute(s))
            return db.lastError();
    return {};
}

QString rereadsOf(const QList<StatementPlan>& plans, const QStringList& tables, const QStringList& keys,
                  int* statements)
{
    QString out;
    int reading = 0;
    for (const StatementPlan& plan : plans) {
        const QString sql = plan.sql.toLower();
        // The names are sought anywhere in the lower-cased statement, so they must be lower case
        // themselves; "wj_*" is cut to "wj_" and takes each statement with that text in it.
        if (std::none_of(tables.cbegin(), tables.cend(),
                         [&](const QString& t) { return sql.contains(t.endsWith(u'*') ? t.chopped(1) : t); }))
            continue;
        ++reading;
        const QString rereads = rowByRowScans(plan, keys, tables);
        if (!rereads.isEmpty())
            out += rereads + u'\n' + plan.sql + u'\n' + plan.text + u'\n';
    }
    // Counted whether or not a reread was found, so the caller can tell plans without rereads from
    // no statement read at all.
    if (statements)
        *statements = reading;
    return out;
}

void startPlanMonth(PayrollMonthBuilder& b)
{
    b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
    b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s).personCategory(1, u"工人"_s);
    b.numbers(3);
}

void expectStepsFindRowsByKey(db::Backend backend, const QList<PlanStep>& steps, const PlanCheck& check,
                              const std::function<void(PayrollMonthBuilder&)>& start,
                              const std::function<QString(PayrollMonthBuilder&, const PlanMonthCase&)>& prepare)
{
    for (const PlanMonthCase& c : planMonthCases()) {
        SCOPED_TRACE(c.name());
        ScratchDatabase scratch(backend);
        // The skip returns from the whole function, so the remaining cases are not tried either.
        if (scratch.mustSkip())
            GTEST_SKIP() << scratch.unavailable().toStdString();
        ASSERT_TRUE(scratch.unavailable().isEmpty()) << scratch.unavailable().toStdString();
        // Declared after scratch and so destroyed before it: the connection is gone when the
        // scratch database is cleared away.
        db::SuiteDatabase db;
        ASSERT_TRUE(scratch.open(db));
        PayrollMonthBuilder b(db);
        if (start)
            start(b);
        startPlanMonth(b);
        const QString built = buildPlanMonth(db, b, c);
        ASSERT_TRUE(built.isEmpty()) << built.toStdString();
        if (prepare) {
            const QString prepared = prepare(b, c);
            ASSERT_TRUE(prepared.isEmpty()) << prepared.toStdString();
        }
        // Taken after prepare, so the grants also cover the tables it made.
        const QString role = actAsRoleThatCannotAnalyse(db);
        ASSERT_TRUE(role.isEmpty()) << role.toStdString();
        for (const PlanStep& step : steps) {
            SCOPED_TRACE(step.name);
            // A recorder for each step, gone at the end of the round, so the plans judged below
            // are this step's alone.
            PlanRecorder plans(db, check.prefixes);
            step.run(db, c);
            // A statement whose plan could not be read has no inner loops and would otherwise pass
            // as one without rereads.
            EXPECT_TRUE(plans.error().isEmpty()) << plans.error().toStdString();
            int statements = 0;
            const QString rereads = rereadsOf(plans.plans(), check.tables, check.keys, &statements);
            // Without this floor a step that read none of the tables would pass with nothing
            // checked.
            EXPECT_GE(statements, check.statements);
            EXPECT_EQ(rereads.toStdString(), "");
        }
    }
}

} // namespace wj::test
