#pragma once

#include "platform/db/statementwatch.h"
#include "platform/db/suitedatabase.h"

#include <QString>
#include <QStringList>

namespace wj::test {

// One statement a step ran and the loops its plan runs once for every row of
// another loop, each as "SCAN <table>" (every row of it read again) or
// "SEARCH <table> (<what the lookup is by>)", lower case, on either backend;
// on PostgreSQL a set that is no table (a subquery's or a function's rows)
// made again for every row of a join as "SCAN (<its alias>)".
// A set-based statement whose inner loops are all searches by a row's key
// costs a lookup per row; a scan there grows with the square of the rows.
struct StatementPlan
{
    QString sql;
    QStringList innerLoops;
    QString text; // the plan as the database printed it, for a failure message
};

// While it lives, the plan of each statement the connection runs that starts
// with one of the prefixes, read through the kit's watch just before the
// statement runs (so a temporary table the step drops later is still there):
// EXPLAIN QUERY PLAN on SQLite, EXPLAIN on PostgreSQL.
class PlanRecorder
{
public:
    PlanRecorder(db::SuiteDatabase& db, QStringList prefixes);
    PlanRecorder(const PlanRecorder&) = delete;
    PlanRecorder& operator=(const PlanRecorder&) = delete;

    const QList<StatementPlan>& plans() const { return m_plans; }
    // A plan that could not be read, empty when none.
    const QString& error() const { return m_error; }

private:
    db::SuiteDatabase& m_db;
    QStringList m_prefixes;
    QList<StatementPlan> m_plans;
    QString m_error;
    db::StatementWatch m_watch;
};

// Whether name (lower case, maybe ending in '*', as rowByRowScans takes it) names table.
bool namesTable(const QString& name, const QString& table);

// The plan of one statement, read now.
StatementPlan planOf(db::SuiteDatabase& db, const QString& sql, const QVariantList& params = {});

// Why the plan costs more than a lookup per row: each inner loop that scans,
// or searches without naming one of keys (lower case column names), on a
// line; empty when every inner loop is a lookup by one of them. Only the
// loops over tables (lower case) when some are named, and sets made again
// for every row whatever is named; a name ending in '*' names every table it
// begins (the connection's stages, "wj_*").
QString rowByRowScans(const StatementPlan& plan, const QStringList& keys, const QStringList& tables = {});

} // namespace wj::test
