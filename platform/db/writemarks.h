#pragma once

#include "platform/db/schema.h"
#include "platform/db/suitedatabase.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Whether a table was written since a point, without reading its rows.
// PostgreSQL stamps each row with the transaction that wrote it; SQLite keeps
// no such trace, so on SQLite triggers (wjw_<table>_i/u/d) put the table's
// name into a marks table at its first written row and cost one lookup per
// row after that. Writes that turn triggers off (RoundedWrites) note the mark
// themselves. A table whose triggers are gone counts as written.
namespace wj::db::writemarks {

QString marksTable();
TableDef marksDef();

// SQLite: marks cleared and triggers made on each table; schema is empty
// (the main file) or an attached file's alias, the tables its own. Call in
// the transaction that wrote them last. Does nothing on PostgreSQL.
Status arm(SuiteDatabase& db, const QString& schema, const QStringList& tables);
// SQLite: the triggers dropped, for a writer that rewrites the tables and
// arms them again in the same transaction.
Status disarm(SuiteDatabase& db, const QString& schema, const QStringList& tables);
// The tables (lower case) written since they were armed or not armed at all;
// every table on PostgreSQL.
Result<QSet<QString>> written(SuiteDatabase& db, const QString& schema, const QStringList& tables);

// Whether table has write marks, and then its mark set: for a writer about to
// skip the triggers. False when the table is not armed.
Result<bool> noteWritten(SuiteDatabase& db, const QString& schema, const QString& table);

} // namespace wj::db::writemarks
