#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace wj::db {

class SuiteDatabase;

// Fresh planner statistics for tables a bulk write has just filled or
// rewritten, so that the statements after it (a month's calculation) are
// planned on what the tables now hold, not on what they held when statistics
// were last gathered: PostgreSQL, reckoning a freshly loaded month at a row,
// re-reads the person file for every row of it (minutes at 20,000 persons).
//
// rows: how many the write changed. A table is analysed when they are
// kAnalysedWrite or more, or a tenth or more of what its statistics reckon it
// holds (nothing, when it was never analysed): a smaller write moves no plan,
// and the server's own upkeep follows in its time. Inside a transaction the
// tables are analysed once the outermost one commits (ANALYZE's lock, held to
// the end, would make two writers' analyses wait on each other) and forgotten
// when it rolls back. Tables are the caller's fixed names, a schema before one
// allowed. SQLite plans well without statistics and nothing gathers any
// there: nothing to do. A failure is logged; it costs only speed.
inline constexpr qint64 kAnalysedWrite = 1000;
void analyseAfterWrite(SuiteDatabase& db, const QStringList& tables, qint64 rows);

} // namespace wj::db
