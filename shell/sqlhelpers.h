#pragma once

#include <QString>
#include <QVariantList>

namespace wj::db {
class Dialect;
class SuiteDatabase;
struct ExecResult;
}

namespace wj::shell {

// A random whole number from 1 to 1,000,000,000 as decimal text, for the names
// of temporary tables and files.
QString RandomText();

// One filter condition of a data filter: SQL with placeholders and its values.
struct CondSql
{
    QString sql;          // empty when there is no condition
    QVariantList params;
    QString error;        // the message to show when the value is refused

    bool isEmpty() const { return sql.isEmpty(); }
};

// "field op value", where a Null field counts as the empty text (text items)
// or as 0 (number items), so that Null rows match exactly when that empty text
// or 0 would. The value is always bound. A number item compares as a formula
// compares it (db::FormulaNumbers): on SQLite an amount another program stored
// as 170.99999999999997 is 171 there. A number item with a value that is not
// a number gives no condition and the message " 条件值非法 ! ".
CondSql BuildCondSql(const db::Dialect& dialect, const QString& field, int textFlag, const QString& op,
                     const QString& value);

// Direction of TransferTable.
enum class Transfer { LocalToServer = 0, ServerToLocal = 1 };

// Copies a table between the account database and the run's temporary database.
// Local to server creates the server table (texts as varchar of their size, any
// other column numeric(18, 6)) and copies the rows. Server to local reads a table
// or a SELECT; unless keepLocal, the local table is made anew, varchar columns as
// "TEXT (size)" and other columns as double; then the rows are appended.
db::ExecResult TransferTable(db::SuiteDatabase& accountDb, db::SuiteDatabase& tempDb, const QString& serverName,
                             const QString& localName, Transfer direction, bool keepLocal);

// The layout table of the run's temporary database.
db::ExecResult CreateDynTemplet(db::SuiteDatabase& tempDb);

} // namespace wj::shell
