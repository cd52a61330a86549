#pragma once

#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"

#include <QString>
#include <QStringList>

namespace wj::test {

// The rows the planner reckons a table holds: what its last analysis
// counted, -1 when it was never analysed. Once the analyses the product set
// going are done: they run on a connection of their own.
inline double reckonedRows(db::SuiteDatabase& db, const QString& table)
{
    db::waitForStatistics(db);
    if (db.isSqlite()) {
        if (!db.exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'")).valueOr(false))
            return -1;
        return db.scalar(QStringLiteral("SELECT stat FROM sqlite_stat1 WHERE tbl = ? COLLATE NOCASE"), {table})
            .valueOr(QVariant(QStringLiteral("-1")))
            .toString()
            .section(u' ', 0, 0)
            .toDouble();
    }
    return db.scalar(QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)"), {table})
        .valueOr(QVariant(-2))
        .toDouble();
}

// How many times a table of the connection's schema was analysed by a statement (the server's upkeep apart).
inline int analyses(db::SuiteDatabase& db, const QString& table)
{
    db::waitForStatistics(db);
    // The server counts another connection's analysis once that connection ends.
    db.execute(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
    return db.scalar(QStringLiteral("SELECT analyze_count FROM pg_stat_user_tables WHERE relid = to_regclass(?)"),
                     {table})
        .valueOr(QVariant(-1))
        .toInt();
}

// Statistics for every table of the connection's own schema, as if each had
// been analysed after its last write: a benchmark's form beside the month as
// the product leaves it. A bare ANALYZE on PostgreSQL reaches every schema
// of the database: it would analyse the tables of a test running beside it
// in the middle of its write.
inline bool analyseOwnTables(db::SuiteDatabase& db)
{
    // Not beside an analysis the product set going: both would write the same statistics.
    db::waitForStatistics(db);
    if (db.isSqlite())
        return bool(db.execute(QStringLiteral("ANALYZE")));
    const QStringList tables = db.tables();
    return tables.isEmpty() || bool(db.execute(QStringLiteral("ANALYZE ") + tables.join(QStringLiteral(", "))));
}

// The tables' statistics gone, and the connection planning without them
// from its next statement on, as on a database nothing ever analysed
// (PostgreSQL: the test server's superuser resets the catalog's figures).
inline bool forgetStatistics(db::SuiteDatabase& db, const QStringList& tables)
{
    // An analysis the product set going would put them back meanwhile.
    db::waitForStatistics(db);
    if (db.isSqlite()) {
        if (!db.exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_stat1'")).valueOr(false))
            return true;
        for (const QString& t : tables)
            if (!db.execute(QStringLiteral("DELETE FROM sqlite_stat1 WHERE tbl = ? COLLATE NOCASE"), {t}))
                return false;
        return bool(db.execute(QStringLiteral("ANALYZE sqlite_schema")));
    }
    for (const QString& t : tables)
        if (!db.execute(QStringLiteral("DELETE FROM pg_statistic WHERE starelid = to_regclass(?)"), {t})
            || !db.execute(QStringLiteral("UPDATE pg_class SET reltuples = -1, relpages = 0 WHERE oid = to_regclass(?)"),
                           {t}))
            return false;
    return true;
}

} // namespace wj::test
