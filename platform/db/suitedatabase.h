#pragma once

#include "platform/core/result.h"
#include "platform/db/dialect.h"
#include "platform/db/schema.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace wj::db {

class SuiteRecordset;

// Outcome of one statement. A failure carries the driver's text.
struct ExecResult
{
    bool ok = false;
    qint64 rowsAffected = -1;
    QVariant lastInsertId;
    QString error;
    ErrorClass errorClass = ErrorClass::None;

    explicit operator bool() const { return ok; }
    // The failure as an Error (kind from the error class, detail the driver's text).
    Error failure() const;
    // Success, or the failure: lets a function returning Status say "return db.execute(...)".
    operator Status() const { return ok ? Status() : Status(failure()); }
};

using Rows = QList<QList<QVariant>>;

// One connection to an account or system database.
//
// Connection descriptions:
//   /path/to/file.db                  an SQLite file (created when missing)
//   :memory:                          a private SQLite database
//   postgresql://[user[:pw]@][host][:port]/dbname[?host=/socket/dir&schema=name]
//                                     a PostgreSQL database; the schema, created
//                                     when missing, becomes the search path
class SuiteDatabase
{
public:
    SuiteDatabase();
    ~SuiteDatabase();
    SuiteDatabase(const SuiteDatabase&) = delete;
    SuiteDatabase& operator=(const SuiteDatabase&) = delete;

    bool open(const QString& connection);
    void close();
    bool isOpen() const;
    QString connection() const { return m_connection; }
    // The schema of a PostgreSQL connection, empty for SQLite.
    QString schema() const { return m_schema; }

    const Dialect& dialect() const { return *m_dialect; }
    Backend backend() const { return m_dialect->backend(); }
    bool isSqlite() const { return backend() == Backend::Sqlite; }

    // How long a statement waits on a row or table another connection holds
    // before it fails as ErrorClass::Busy, so that the writers' lock handling can
    // wait and ask; never without limit. Every connection starts with the default.
    static constexpr std::chrono::milliseconds defaultLockWait{10000};
    Status setLockWait(std::chrono::milliseconds wait);
    std::chrono::milliseconds lockWait() const { return m_lockWait; }
    // This connection's own name, never the name of another one the process
    // opened before or opens later; empty while closed.
    QString connectionName() const { return m_name; }

    // The last failure's text, empty after a success.
    QString lastError() const { return m_lastError; }
    ErrorClass lastErrorClass() const { return m_lastErrorClass; }
    // The last failure as an Error: its kind from the class (a row held
    // elsewhere stays Busy), the driver's text its detail.
    Error lastFailure() const;

    // Runs one statement; values bind to the '?' placeholders in order.
    ExecResult execute(const QString& sql, const QVariantList& params = {});
    // Runs a statement whose failure the caller ignores. Inside a transaction it
    // runs in a savepoint of its own, so that a failure leaves the transaction usable.
    ExecResult executeIgnoringErrors(const QString& sql, const QVariantList& params = {});
    // First column of the first row; ErrorKind::NoRow when the query answered no row.
    Result<QVariant> scalar(const QString& sql, const QVariantList& params = {});
    // Whether the query answers at least one row.
    Result<bool> exists(const QString& sql, const QVariantList& params = {});
    // Every row of a query, read into memory.
    Result<Rows> rows(const QString& sql, const QVariantList& params = {});
    // Inserts one row and answers the key the database gave it.
    Result<QVariant> insertReturningKey(const QString& insertSql, const QVariantList& params,
                                        const QString& keyColumn);
    // Moves the generator of an identity key past the highest key stored, after
    // rows were inserted with keys given by hand.
    Status resetIdentity(const QString& table, const QString& keyColumn);

    // A client-side row set from a SELECT, or from a table name (all its rows,
    // editable and written back by key).
    SuiteRecordset openRecordset(const QString& sqlOrTable, const QVariantList& params = {});
    // The rows of a SELECT whose changes are written back to table.
    SuiteRecordset openRecordset(const QString& select, const QVariantList& params, const QString& table);

    // Transactions; a nested begin takes a savepoint. Use Transaction or withTransaction.
    Status begin();
    Status commit();
    Status rollback();
    int transactionDepth() const { return m_depth; }
    // Runs done once what was written so far is committed: at once outside a
    // transaction, else when the outermost one commits. Forgotten when the
    // transaction, or the savepoint it was asked under, rolls back: what it
    // tells of never happened.
    void afterCommit(std::function<void()> done);
    // Holds a name of the account database until the transaction ends: a
    // connection that asks for the same name waits for it, as long as its lock
    // wait allows, and a circle of such waits fails as a deadlock (Busy). For
    // writers of something that has no row of its own to hold, or whose row
    // may be missing. PostgreSQL: an advisory lock of the name's 64-bit hash,
    // names of the connection's schema unless another is given (two names of
    // one hash wait on each other: it costs a wait, never a write). SQLite:
    // nothing to take, its write transaction runs alone. Only in a transaction.
    Status holdName(const QString& name, const QString& schema = {});

    // Schema.
    QStringList tables();
    bool tableExists(const QString& table);
    QList<ColumnInfo> columns(const QString& table);
    bool columnExists(const QString& table, const QString& column);
    QStringList primaryKey(const QString& table);
    ExecResult createTable(const TableDef& table, bool ifNotExists = true);
    ExecResult dropTable(const QString& table);
    ExecResult addColumn(const QString& table, const ColumnDef& column);
    // Several columns of one table, in order, the first failure ending it. The
    // dialect's upkeep of the table (SQLite's rounding triggers) is redone once,
    // not once per column: a wide table's columns added one at a time would
    // each rebuild the triggers of all the others.
    ExecResult addColumns(const QString& table, const QList<ColumnDef>& columns);
    ExecResult dropColumn(const QString& table, const QString& column);
    // Changes a column's type. SQLite keeps the new declared type as metadata
    // (it has no ALTER COLUMN); amounts are rounded to it on every write.
    ExecResult alterColumn(const QString& table, const ColumnDef& column);
    // Runs a DDL statement of the caller's that changes table, and lets the dialect
    // bring what it keeps per table (SQLite's rounding of amounts) up to date.
    // Plain execute() of DDL leaves that alone.
    ExecResult executeDdl(const QString& table, const QString& ddl);

private:
    friend class SuiteRecordset;
    friend class PreparedStatement;
    friend class RowReader;
    friend class SqliteDialect;
    friend class PostgresDialect;
    ExecResult run(const QString& sql, const QVariantList& params, Rows* rows, QStringList* names,
                   bool quiet = false);
    ExecResult invalidName(const QString& what);
    void fail(const QString& text, ErrorClass cls);
    void succeed();
    bool openPostgres(const QString& url);
    bool openSqlite(const QString& path);

    QSqlDatabase m_db;
    QString m_name;
    QString m_connection;
    QString m_schema;
    std::unique_ptr<Dialect> m_dialect;
    QString m_lastError;
    ErrorClass m_lastErrorClass = ErrorClass::None;
    int m_depth = 0;
    std::chrono::milliseconds m_lockWait = defaultLockWait;
    // afterCommit's, each with the depth it was asked at.
    QList<std::pair<int, std::function<void()>>> m_afterCommit;
    int m_savepointSeq = 0;
};

} // namespace wj::db
