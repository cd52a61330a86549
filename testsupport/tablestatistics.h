#pragma once

#include "platform/db/suitedatabase.h"

#include <QString>
#include <QStringList>

namespace wj::test {

// The rows PostgreSQL's planner reckons a table holds: what its last analysis
// counted, -1 when it was never analysed.
inline double reckonedRows(db::SuiteDatabase& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)"), {table})
        .valueOr(QVariant(-2))
        .toDouble();
}

// How many times a table of the connection's schema was analysed by a statement (the server's upkeep apart).
inline int analyses(db::SuiteDatabase& db, const QString& table)
{
    return db.scalar(QStringLiteral("SELECT analyze_count FROM pg_stat_user_tables WHERE relid = to_regclass(?)"),
                     {table})
        .valueOr(QVariant(-1))
        .toInt();
}

// Statistics for every table of the connection's own schema, as a database
// that lived with its rows would have. A bare ANALYZE on PostgreSQL reaches
// every schema of the database: it would analyse the tables of a test running
// beside it in the middle of its write.
inline bool analyseOwnTables(db::SuiteDatabase& db)
{
    if (db.isSqlite())
        return bool(db.execute(QStringLiteral("ANALYZE")));
    const QStringList tables = db.tables();
    return tables.isEmpty() || bool(db.execute(QStringLiteral("ANALYZE ") + tables.join(QStringLiteral(", "))));
}

} // namespace wj::test
