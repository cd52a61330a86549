#pragma once

#include "platform/db/schema.h"
#include "platform/db/suitedatabase.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Whether a table was written since a point, without reading its rows:
// triggers put the table's name into a marks table at its first write. On
// SQLite one per kind of write and row (wjw_<table>_i/u/d), a lookup per row
// once marked; while a writer has the connection's triggers off
// (RoundedWrites), it marks every armed table its statements write. On
// PostgreSQL one per statement (wjw_written), which marks even a statement
// that wrote no row, in the marks table of the schema the table is in under
// whatever name it has now. A mark says "maybe changed", never "same": a
// table whose triggers are gone, off or left on the table of another name
// counts as written.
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

// Whether table has write marks, and then its mark set: for a write that
// fires no trigger (a column's type changed on PostgreSQL). False when the
// table is not armed.
Result<bool> noteWritten(SuiteDatabase& db, const QString& schema, const QString& table);
// The mark set without asking whether the table is armed.
Status note(SuiteDatabase& db, const QString& schema, const QString& table);

// PostgreSQL: the marks of a schema armed by an earlier version, whose
// function named the schema it was armed in, made to follow the schema of
// the table that fires them as arm() makes them now: for an account's
// migration. Nothing to do on SQLite, whose triggers name no file.
Status upgrade(SuiteDatabase& db, const QString& schema);

// SQLite: the armed tables (lower case) of every file of the connection, by
// its schema name (main, temp, an attached file's alias), a file without any
// too: what a writer that turns the connection's triggers off must mark itself.
Result<QHash<QString, QSet<QString>>> armedOnConnection(SuiteDatabase& db);
bool isMarksTrigger(QStringView name);

} // namespace wj::db::writemarks
