#pragma once

#include "platform/db/schema.h"
#include "platform/db/suitedatabase.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Whether a table was written since a point, without reading its rows:
// triggers put the table's name into a marks table at its first write. On
// SQLite one per kind of write and row (wjw_<table>_i/u/d), a lookup per row
// once marked; writes that turn triggers off (RoundedWrites) note the mark
// themselves. On PostgreSQL one per statement (wjw_written), which marks even
// a statement that wrote no row. A mark says "maybe changed", never "same": a
// table whose triggers are gone or off counts as written.
namespace wj::db::writemarks {

QString marksTable();
TableDef marksDef();

// Marks cleared and triggers made on each table; schema is empty (the
// connection's own) or a schema / an attached file's alias holding the
// tables. Call in the transaction that wrote them last.
Status arm(SuiteDatabase& db, const QString& schema, const QStringList& tables);
// The triggers dropped, for a writer that rewrites the tables and arms them
// again in the same transaction.
Status disarm(SuiteDatabase& db, const QString& schema, const QStringList& tables);
// The tables (lower case) written since they were armed, or not armed at all.
Result<QSet<QString>> written(SuiteDatabase& db, const QString& schema, const QStringList& tables);

// SQLite: whether table has write marks, and then its mark set, for a writer
// about to skip the triggers. False when the table is not armed, and on
// PostgreSQL, whose triggers always fire.
Result<bool> noteWritten(SuiteDatabase& db, const QString& schema, const QString& table);

} // namespace wj::db::writemarks
