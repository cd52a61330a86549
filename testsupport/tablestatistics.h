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

} // namespace wj::test
