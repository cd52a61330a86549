#pragma once

#include "platform/db/suitedatabase.h"

#include <QString>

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

} // namespace wj::test
