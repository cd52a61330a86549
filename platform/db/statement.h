#pragma once

#include "platform/db/suitedatabase.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>
#include <vector>

class QSqlQuery;
struct sqlite3_stmt;

namespace wj::db {

namespace copyin {
ExecResult run(SuiteDatabase& db, const QString& copySql, const QByteArray& rows);
}
struct TableDigest;
struct DigestSource;
Result<TableDigest> tableDigest(SuiteDatabase& db, const QString& table, const QStringList& columns);
Result<QList<TableDigest>> rowsDigests(SuiteDatabase& db, const QList<DigestSource>& sources);

// One statement prepared once and run many times with new values, for the
// loops of writes that a month's calculation makes inside one transaction.
// Values bind to the '?' placeholders in order. On SQLite the statement goes
// to the library directly: Qt's binding costs more per value than SQLite's
// whole UPDATE of a row.
class PreparedStatement
{
public:
    PreparedStatement(SuiteDatabase& db, const QString& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // False when the statement could not be prepared; error() says why and
    // failure() of what kind (a table held elsewhere is Busy).
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    Error failure() const;

    void bind(int index, const QVariant& value);
    // The same without a QVariant, for loops that bind millions of values.
    void bindNull(int index);
    void bindDouble(int index, double value);
    void bindInt64(int index, qint64 value);
    // A view: the text need not end in a null nor outlive the call. Always a
    // text, on either backend: a null view binds the empty text (Null is bindNull's).
    void bindText(int index, QStringView value);
    // Runs with the values bound since the last run.
    ExecResult exec();
    ExecResult exec(const QVariantList& values);

private:
    friend class RoundedWrites;
    friend class RowReader;
    friend ExecResult copyin::run(SuiteDatabase& db, const QString& copySql, const QByteArray& rows);
    friend Result<TableDigest> tableDigest(SuiteDatabase& db, const QString& table, const QStringList& columns);
    friend Result<QList<TableDigest>> rowsDigests(SuiteDatabase& db, const QList<DigestSource>& sources);
    friend QVariant statisticsConnectionHandle(SuiteDatabase& db);
    // The driver's own handle of the connection.
    static QVariant driverHandle(SuiteDatabase& db);

    void bindNative(int index, const QVariant& value);
    ExecResult execNative();

    SuiteDatabase& m_db;
    std::unique_ptr<QSqlQuery> m_query;
    sqlite3_stmt* m_native = nullptr;
    // SQLite: each parameter's last text as UTF-8, bound without a copy; it stays
    // until the parameter's next text or the statement's end.
    std::vector<QByteArray> m_texts;
    bool m_valid = false;
    QString m_error;
    ErrorClass m_errorClass = ErrorClass::None;
};

// While it lives, the connection runs without SQLite's triggers, the kit's
// rounding triggers of amount columns among them: for a write-back that binds
// every amount already rounded to its column's decimals (the double nearest to
// that decimal) and within its precision, where the triggers, one per column
// and row, would cost more than the writing and change nothing. It is the
// whole connection: every statement that runs while the guard lives skips
// them, one prepared before it too (SQLite prepares it again), and none
// after it. So the guard keeps the write marks itself: every table with
// marks that a statement run under it writes, in any file of the connection,
// is marked in the transaction that writes it (before its commit, or at the
// guard's end), or right after the statement outside a transaction; a file
// attached while it lives is read then, as it stands. Nothing changes on
// PostgreSQL, nor when the table has a trigger that is neither the kit's
// rounding nor its write marks: that one must keep firing. schema names the
// attached file that holds the table (SQLite's alias), empty for the main one.
class RoundedWrites
{
public:
    RoundedWrites(SuiteDatabase& db, const QString& table, const QString& schema = {});
    ~RoundedWrites();
    RoundedWrites(const RoundedWrites&) = delete;
    RoundedWrites& operator=(const RoundedWrites&) = delete;

    bool skipsTriggers() const { return m_skipping != nullptr; }

private:
    friend struct SkippedWrites;
    struct Skipping;
    // The marks of the tables written so far set where the connection
    // stands (in its transaction, or at once outside one); not all: only
    // when a write was compiled since they were last set.
    Status markWritten(bool all);
    // The transaction that held the marks was rolled back.
    void rolledBack();

    std::unique_ptr<Skipping> m_skipping; // while the connection's triggers are off
};

// The rows of a SELECT one at a time, forward only, none of them kept: for
// reading a whole month without a copy of it in a recordset. Numbers come
// exactly as the database holds them: PostgreSQL's numeric as its text,
// SQLite's REAL as a double (its 15-digit form is the value meant), SQLite's
// integers as qlonglong, Null as an invalid value on SQLite.
class RowReader
{
public:
    RowReader(SuiteDatabase& db, const QString& sql, const QVariantList& params = {});
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // False when the query failed; error() says why.
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    // The failure of the query or of the read, of its kind: a lock wait that
    // ran out, a deadlock or a serialization failure is Busy, as for every
    // other statement, so that the clerk hears the data is in use.
    Error failure() const;
    int columnCount() const { return m_columns; }

    // False at the end of the rows, or when the read failed: error() then says
    // why. Run no other statement on the connection until the read is done.
    bool next();
    QVariant value(int column) const;
    bool isNull(int column) const;
    // Whether the column reads as `text` (Null as empty), as value().toString()
    // would, without making a string of it on SQLite: for a read that meets the
    // same texts row after row.
    bool textEquals(int column, const QString& text) const;
    // The column's text as UTF-8 (Null as nothing) appended to out, without a
    // string of Qt's on SQLite: for a key made row after row.
    void appendUtf8(int column, std::string& out) const;

    // A number read as the whole count of a column's smallest unit: a
    // numeric(18, decimals) value rounded half away from zero to its decimals
    // (1234.5 with 2 decimals: 123450). SQLite's REAL is read as its 15-digit
    // decimal form, PostgreSQL's numeric as its text, both without a QVariant
    // or a text round trip for the common case: the month's calculation reads
    // millions of cells so.
    struct Amount
    {
        enum class State
        {
            Null,
            Value,
            Unreadable // not a number, or out of the range of 64 bits
        };
        State state = State::Null;
        qint64 units = 0;
    };
    Amount amount(int column, int decimals) const;

private:
    std::unique_ptr<QSqlQuery> m_query;
    // SQLite's rows straight from the library, the first one already fetched.
    std::unique_ptr<PreparedStatement> m_native;
    bool m_first = false;
    bool m_hasFirst = false;
    bool m_valid = false;
    int m_columns = 0;
    const Dialect& m_dialect;
    QString m_error;
    ErrorClass m_errorClass = ErrorClass::None;

    void failWith(const QSqlError& error);
    void failWithNative();
};

} // namespace wj::db
