#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <utility>

namespace wj::db {

class SuiteDatabase;

// Fresh planner statistics for tables a bulk write has just filled or
// rewritten, for a step whose own statements read them right after (a
// scenario program's load and its calculation, the withholding report's rows
// and the report), so that they are planned on what the tables now hold, not
// on what they held when statistics were last gathered: PostgreSQL, reckoning
// a freshly loaded month at a row, re-reads the person file for every row of
// it (minutes at 20,000 persons). A write that a later step reads (a
// month-end, an import) leaves the tables to that step's analyseBeforeRead.
//
// rows: how many the write changed. A table is analysed when they are
// kAnalysedWrite or more, or a tenth or more of what its statistics reckon it
// holds (nothing, when it was never analysed): a smaller write moves no plan,
// and the server's own upkeep follows in its time. Inside a transaction the
// tables are analysed once the outermost one commits (ANALYZE's lock, held to
// the end, would make two writers' analyses wait on each other) and forgotten
// when it rolls back. Tables are the caller's fixed names, a schema before one
// allowed. SQLite's statistics are kept by the same rule, save that a table
// it never analysed waits for a write of kAnalysedWrite rows: its planner,
// which reckons a table it knows nothing of at a million rows, plans a keyed
// statement well without them, but statistics of a few rows would tell it,
// long after the table grew, that the table is still small (PostgreSQL
// reckons by the pages a table has now). PostgreSQL's first statistics of a
// table are gathered at any size. An analysis runs on a connection and a
// thread of its own, so that the step that asked goes on at once, and it never
// waits for a lock: a table another session is analysing, or an SQLite file
// another program is writing, is left for later. A role that may not analyse a table (PostgreSQL: neither its
// owner, the database's owner nor a superuser) is logged once per connection
// and table. A failure is logged; it costs only speed: the statements that
// read these tables are planned to need no statistics (LinearJoins).
inline constexpr qint64 kAnalysedWrite = 1000;
void analyseAfterWrite(SuiteDatabase& db, const QStringList& tables, qint64 rows);

// Before statements that read a table's rows of some equal values (a month's
// payroll rows: category and month), for a reader whose plans depend on them
// (the month's calculation): the table is analysed when its statistics would
// reckon those rows at under a tenth of what it holds of them, and they are
// kAnalysedWrite or more. That is where gathering pays: an analysis of a year
// of payroll rows takes seconds, which the step that wrote them (a month-end,
// an import) would make its operator wait for, and a calculation planned on a
// month reckoned at a row takes minutes. So a write that precedes such a
// reader need not analyse, whichever workstation or program wrote it.
// The reckoning is the planner's for one value of a column: its share among
// the most common values, else an even share of the rest; the shares of
// several columns multiply. Columns are the caller's fixed names; a value is
// compared as text. SQLite reckons by the average its statistics give an
// index that leads with those columns. A table whose statistics were gathered
// over about the rows it holds now is not analysed again: a month far larger
// than the account's others stays misjudged by their average however often
// it is analysed. PostgreSQL's first statistics of a table are gathered at any
// size. Inside a transaction nothing is done: ANALYZE's lock would be held to
// its end. Never a wait, as analyseAfterWrite. A failure is logged, it costs
// only speed.
void analyseBeforeRead(SuiteDatabase& db, const QString& table, const QList<std::pair<QString, QVariant>>& equal);

// Waits until the analyses the two above set going for the connection are
// done (they run on a connection of their own, the step that asked going on
// at once); the connection's close calls it.
void waitForStatistics(const SuiteDatabase& db);

} // namespace wj::db
