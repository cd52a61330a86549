/*
 * Opens one SQLite or PostgreSQL connection and carries its callers' SQL, transactions and schema
 * changes over it. open() picks the dialect from the connection text, and the methods here send
 * their statements through run(), which keeps the latest outcome in the last-error fields. A later
 * success wipes these fields, so several methods put an error back after their clean-up
 * statements. m_depth counts nested begin() calls and decides whether commit() and rollback() act
 * on the transaction or on a savepoint. Table names given to the schema methods must be plain
 * identifiers, since a name cannot be bound like a value.
 */
#include "platform/db/suitedatabase.h"

#include "platform/core/log.h"
#include "platform/db/checkpoint.h"
#include "platform/db/statistics.h"
#include "platform/db/identifiers.h"
#include "platform/db/skippedwrites.h"
#include "platform/db/sqlitedecimal.h"
#include "platform/db/statementwatch.h"
#include "platform/db/writemarks.h"
#include "platform/db/suiterecordset.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <sqlite3.h>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

QAtomicInt connectionSeq;

bool isPostgresUrl(const QString& c)
{
    return c.startsWith(u"postgresql://"_s) || c.startsWith(u"postgres://"_s);
}

// A bare table name opens the whole table; anything else is a statement.
bool isTableName(const QString& s)
{
    return ident::isPlainIdentifier(s.trimmed());
}

} // namespace

// Starts with the SQLite dialect so that m_dialect is set before open(): dialect(), backend() and
// isSqlite() dereference it unchecked.
SuiteDatabase::SuiteDatabase()
    : m_dialect(std::make_unique<SqliteDialect>())
{
}

SuiteDatabase::~SuiteDatabase()
{
    close();
}

bool SuiteDatabase::open(const QString& connection)
{
    close();
    m_connection = connection;
    // The portal and the module each link their own copy of this kit, and Qt's connection names
    // are one list per process: the copy's address keeps the portal's names from replacing the module's.
    m_name = u"wjdb_%1_%2"_s.arg(reinterpret_cast<quintptr>(&connectionSeq), 0, 16)
                 .arg(connectionSeq.fetchAndAddRelaxed(1));
    if (isPostgresUrl(connection))
        return openPostgres(connection);
    return openSqlite(connection);
}

bool SuiteDatabase::openSqlite(const QString& path)
{
    m_dialect = std::make_unique<SqliteDialect>();
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(path);
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!m_db.open()) {
        fail(m_db.lastError().text(), ErrorClass::Other);
        return false;
    }
    // wj_cmp: stored amounts compared as the formula language compares them, not
    // as SQLite compares REALs.
    const QVariant handle = m_db.driver()->handle();
    // Qt gives the native handle as a QVariant whose type name tells what it holds. The name is
    // compared before the cast, since reading another type as sqlite3* would be undefined.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0
        || !registerDecimalComparison(*static_cast<sqlite3* const*>(handle.constData()))) {
        close();
        fail(u"the decimal comparison cannot be registered"_s, ErrorClass::Other);
        return false;
    }
    if (!setLockWait(defaultLockWait).ok()) {
        const QString err = m_lastError;
        close();
        fail(err, ErrorClass::Other);
        return false;
    }
    // An in-memory database has no file to keep a write-ahead log beside, so the mode is asked for
    // files only. With it readers go on while one connection writes.
    if (path != u":memory:"_s)
        execute(u"PRAGMA journal_mode=WAL"_s);
    // In WAL mode NORMAL syncs at checkpoints and not at each commit: a power cut can lose the
    // last commits but does not corrupt the database.
    execute(u"PRAGMA synchronous=NORMAL"_s);
    // SQLite's own page cache is 2 MB per file: a year's payroll or a voucher
    // run's staging of a million rows would be read from the file on every pass.
    // Pages are taken only as they are read. The temporary tables' cache holds
    // a voucher run's staging whole (1.8 million lines, some 350 MB): spilled
    // to a file, its lines were written out and read back on each of the
    // passes that check, save and mark them.
    execute(u"PRAGMA cache_size=-131072"_s);
    // A negative size counts KiB, a positive one pages: -1048576 allows 1 GiB here, and the
    // -131072 above 128 MiB.
    execute(u"PRAGMA temp.cache_size=-1048576"_s);
    // An analysis (db::analyseAfterWrite, db::analyseBeforeRead) reads at most
    // this many entries of each index: a fraction of a second, and still
    // the whole of a month of 100,000 persons, whose averages the planner and
    // the next reckoning read (a smaller sample reckons a month at its size).
    execute(u"PRAGMA analysis_limit=200000"_s);
    m_dialect->afterOpen(*this);
    succeed();
    return true;
}

// Query items complete or override the URL's parts: a host or port in the query wins over the
// URL's own, while the user is taken from the query only when the URL names none.
bool SuiteDatabase::openPostgres(const QString& text)
{
    m_dialect = std::make_unique<PostgresDialect>();
    const QUrl url(text);
    if (!url.isValid()) {
        fail(u"invalid connection URL"_s, ErrorClass::Other);
        return false;
    }
    const QUrlQuery query(url);
    m_db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
    QString host = url.host();
    if (query.hasQueryItem(u"host"_s))
        host = query.queryItemValue(u"host"_s, QUrl::FullyDecoded);
    if (!host.isEmpty())
        m_db.setHostName(host);
    if (url.port() > 0)
        m_db.setPort(url.port());
    // The path's leading slash is no part of the name: /payroll becomes payroll.
    m_db.setDatabaseName(url.path(QUrl::FullyDecoded).mid(1));
    if (query.hasQueryItem(u"port"_s))
        m_db.setPort(query.queryItemValue(u"port"_s).toInt());
    if (!url.userName().isEmpty())
        m_db.setUserName(url.userName(QUrl::FullyDecoded));
    else if (query.hasQueryItem(u"user"_s))
        m_db.setUserName(query.queryItemValue(u"user"_s, QUrl::FullyDecoded));
    if (!url.password().isEmpty())
        m_db.setPassword(url.password(QUrl::FullyDecoded));
    m_db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!m_db.open()) {
        fail(m_db.lastError().text(), ErrorClass::Other);
        return false;
    }
    execute(u"SET client_min_messages TO warning"_s);
    // PostgreSQL's own default waits for ever: a save against a row another
    // workstation holds would hang instead of being refused.
    if (!setLockWait(defaultLockWait).ok()) {
        const QString err = m_lastError;
        close();
        fail(err, ErrorClass::Other);
        return false;
    }
    m_schema = query.queryItemValue(u"schema"_s, QUrl::FullyDecoded);
    if (!m_schema.isEmpty()) {
        if (!ident::isPlainIdentifier(m_schema)) {
            fail(u"invalid schema name"_s, ErrorClass::Other);
            close();
            return false;
        }
        // PostgreSQL folds unquoted names to lower case while the pg_namespace lookup compares
        // exactly: Payroll is created as payroll and must be looked up so.
        m_schema = m_schema.toLower();
        // Two connections may race to create it: the loser finds it there.
        if (!execute(u"CREATE SCHEMA IF NOT EXISTS "_s + m_schema) &&
            !exists(u"SELECT 1 FROM pg_namespace WHERE nspname = ?"_s, {m_schema}).valueOr(false)) {
            const QString err = m_lastError;
            close();
            fail(err, ErrorClass::Other);
            return false;
        }
        if (!execute(u"SET search_path TO "_s + m_schema)) {
            const QString err = m_lastError;
            close();
            fail(err, ErrorClass::Other);
            return false;
        }
    }
    succeed();
    return true;
}

Status SuiteDatabase::setLockWait(std::chrono::milliseconds wait)
{
    // At least a millisecond: PostgreSQL reads 0 as no limit.
    const Status set = execute(m_dialect->lockWaitStatement(std::max<qint64>(1, wait.count())));
    if (set.ok())
        m_lockWait = wait;
    return set;
}

// waitForCheckpoints() and waitForStatistics() are called while the connection is still open. A
// transaction left open is not committed: the database drops it with the connection, and its
// afterCommit() callbacks are forgotten unrun. An empty m_name marks a closed object, so a second
// call does nothing.
void SuiteDatabase::close()
{
    if (m_name.isEmpty())
        return;
    waitForCheckpoints(*this);
    waitForStatistics(*this);
    m_depth = 0;
    m_afterCommit.clear();
    if (m_db.isOpen())
        m_db.close();
    // removeDatabase() expects no QSqlDatabase object to hold the connection any more, or Qt warns
    // that it is still in use; assigning an empty one lets go of it.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

bool SuiteDatabase::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void SuiteDatabase::fail(const QString& text, ErrorClass cls)
{
    m_lastError = text;
    m_lastErrorClass = cls;
}

void SuiteDatabase::succeed()
{
    m_lastError.clear();
    m_lastErrorClass = ErrorClass::None;
}

Error SuiteDatabase::lastFailure() const
{
    ExecResult failed;
    failed.error = m_lastError;
    failed.errorClass = m_lastErrorClass;
    return failed.failure();
}

Error ExecResult::failure() const
{
    ErrorKind kind = ErrorKind::Database;
    switch (errorClass) {
    case ErrorClass::UniqueViolation:
        kind = ErrorKind::UniqueViolation;
        break;
    case ErrorClass::Busy:
        kind = ErrorKind::Busy;
        break;
    case ErrorClass::RowConflict:
        kind = ErrorKind::RowConflict;
        break;
    case ErrorClass::None:
    case ErrorClass::Other:
        break;
    }
    return {kind, {}, error};
}

// rows and names may be null: without rows a SELECT is executed but its rows are not fetched.
// quiet only lowers the log level of a failure; the error is still returned and kept as the last
// one.
ExecResult SuiteDatabase::run(const QString& sql, const QVariantList& params, Rows* rows, QStringList* names,
                              bool quiet)
{
    ExecResult r;
    if (!isOpen()) {
        r.error = u"database is not open"_s;
        r.errorClass = ErrorClass::Other;
        fail(r.error, r.errorClass);
        return r;
    }
    StatementWatch::show(*this, sql, params);
    QElapsedTimer clock;
    clock.start();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    bool ok;
    // PostgreSQL cannot prepare statements such as BEGIN, SET or DDL, so a text without values is
    // sent directly.
    if (params.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (const QVariant& p : params)
                q.addBindValue(p);
            ok = q.exec();
        }
    }
    const auto failed = [&] {
        const QSqlError e = q.lastError();
        r.ok = false;
        r.error = e.text();
        r.errorClass = m_dialect->classify(e);
        fail(r.error, r.errorClass);
        // The statement, never its values: they may be a person's pay.
        if (quiet)
            qCDebug(lcDb).noquote() << "ignored:" << r.error << "in" << sql;
        else
            qCWarning(lcDb).noquote() << r.error << "in" << sql;
        return r;
    };
    if (!ok)
        return failed();
    r.ok = true;
    if (q.isSelect()) {
        const QSqlRecord rec = q.record();
        const int n = rec.count();
        if (names) {
            names->clear();
            for (int i = 0; i < n; ++i)
                names->append(rec.fieldName(i));
        }
        if (rows) {
            while (q.next()) {
                QList<QVariant> row;
                row.reserve(n);
                for (int i = 0; i < n; ++i)
                    row.append(q.value(i));
                rows->append(std::move(row));
            }
            // A row the database failed to give fails the statement: the rows
            // before it are not the answer.
            if (q.lastError().type() != QSqlError::NoError) {
                rows->clear();
                return failed();
            }
        }
    }
    r.rowsAffected = q.isSelect() ? -1 : q.numRowsAffected();
    if (m_dialect->reportsLastInsertId() && !q.isSelect())
        r.lastInsertId = q.lastInsertId();
    // With its time, so a debug log shows which statement a slow step waits on.
    qCDebug(lcDb).noquote() << clock.elapsed() << "ms:" << sql;
    // Ends the cursor before the hook gets the same connection, since an unfinished read could
    // still hold locks. succeed() comes after the hook, so that no error left by it outlives a
    // successful statement.
    q.finish();
    SkippedWrites::afterStatement(*this);
    succeed();
    return r;
}

ExecResult SuiteDatabase::execute(const QString& sql, const QVariantList& params)
{
    return run(sql, params, nullptr, nullptr);
}

// PostgreSQL refuses everything after a failed statement until the transaction, or a savepoint in
// it, is rolled back. The statement therefore runs inside a savepoint wj_ign_N, numbered by a
// counter and distinct from begin()'s wj_sp_ names. If that savepoint cannot be taken, the
// statement is still tried without it.
ExecResult SuiteDatabase::executeIgnoringErrors(const QString& sql, const QVariantList& params)
{
    if (m_depth == 0)
        return run(sql, params, nullptr, nullptr, true);
    const QString sp = u"wj_ign_%1"_s.arg(++m_savepointSeq);
    if (!run(u"SAVEPOINT "_s + sp, {}, nullptr, nullptr))
        return run(sql, params, nullptr, nullptr, true);
    ExecResult r = run(sql, params, nullptr, nullptr, true);
    const QString err = m_lastError;
    const ErrorClass cls = m_lastErrorClass;
    if (!r.ok)
        run(u"ROLLBACK TO SAVEPOINT "_s + sp, {}, nullptr, nullptr);
    run(u"RELEASE SAVEPOINT "_s + sp, {}, nullptr, nullptr);
    if (!r.ok)
        fail(err, cls);
    return r;
}

Result<Rows> SuiteDatabase::rows(const QString& sql, const QVariantList& params)
{
    Rows out;
    const ExecResult r = run(sql, params, &out, nullptr);
    if (!r.ok)
        return r.failure();
    return out;
}

// The lock lasts as long as the transaction, hence the refusal at depth 0, where it would end with
// the statement itself. The key joins schema and name, as in sales/invoice; an empty schema means
// the connection's own, and a given one is lowered to match the spelling openPostgres() keeps.
Status SuiteDatabase::holdName(const QString& name, const QString& schema)
{
    if (m_depth == 0)
        return Error::invalid(u"a name is held only inside a transaction"_s, name);
    if (isSqlite())
        return {};
    // pg_advisory_xact_lock returns void, which the driver cannot read as a column.
    const Result<Rows> held = rows(u"SELECT 1 FROM (SELECT pg_advisory_xact_lock(hashtextextended(?, 0))) AS held"_s,
                                   {QVariant((schema.isEmpty() ? m_schema : schema.toLower()) + u'/' + name)});
    if (!held.ok())
        return held.error();
    return {};
}

Result<QVariant> SuiteDatabase::scalar(const QString& sql, const QVariantList& params)
{
    Result<Rows> r = rows(sql, params);
    if (!r.ok())
        return r.error();
    if (r.value().isEmpty() || r.value().first().isEmpty())
        return Error::noRow();
    return r.value().first().first();
}

// The query becomes a subquery, so sql must be a SELECT that can stand in parentheses, without a
// closing semicolon.
Result<bool> SuiteDatabase::exists(const QString& sql, const QVariantList& params)
{
    // One row answers: the database stops at the first, whatever the query
    // (its own LIMIT, if any, stays inside).
    Result<Rows> r = rows(m_dialect->limit(u"SELECT 1 FROM ("_s + sql + u") wj_exists"_s, 1), params);
    if (!r.ok())
        return r.error();
    return !r.value().isEmpty();
}

Result<QVariant> SuiteDatabase::insertReturningKey(const QString& insertSql, const QVariantList& params,
                                                   const QString& keyColumn)
{
    if (!ident::isPlainIdentifier(keyColumn))
        return invalidName(u"key column"_s).failure();
    return m_dialect->insertReturningKey(*this, insertSql, params, keyColumn);
}

Status SuiteDatabase::resetIdentity(const QString& table, const QString& keyColumn)
{
    if (!ident::isPlainIdentifier(table) || !ident::isPlainIdentifier(keyColumn))
        return invalidName(u"table or key column"_s).failure();
    return m_dialect->resetIdentity(*this, table, keyColumn);
}

ExecResult SuiteDatabase::invalidName(const QString& what)
{
    ExecResult r;
    r.error = u"invalid "_s + what + u" name"_s;
    r.errorClass = ErrorClass::Other;
    fail(r.error, r.errorClass);
    qCWarning(lcDb).noquote() << r.error;
    return r;
}

// A bare name such as persons becomes SELECT * FROM persons, with persons as the table to write
// back to. Other text gets an empty table name, and prepareWriteBack() then refuses edits.
SuiteRecordset SuiteDatabase::openRecordset(const QString& sqlOrTable, const QVariantList& params)
{
    if (isTableName(sqlOrTable))
        return openRecordset(u"SELECT * FROM "_s + sqlOrTable.trimmed(), params, sqlOrTable.trimmed());
    return openRecordset(sqlOrTable, params, QString());
}

SuiteRecordset SuiteDatabase::openRecordset(const QString& select, const QVariantList& params,
                                            const QString& table)
{
    SuiteRecordset rs;
    rs.m_db = this;
    rs.m_sql = select;
    rs.m_params = params;
    if (!table.isEmpty() && !ident::isPlainIdentifier(table)) {
        rs.m_error = u"invalid table name"_s;
        return rs;
    }
    rs.m_table = table;
    const ExecResult r = run(select, params, &rs.m_rows, &rs.m_names);
    if (!r.ok) {
        rs.m_error = r.error;
        rs.m_errorClass = r.errorClass;
        return rs;
    }
    rs.m_open = true;
    rs.m_pos = 0;
    return rs;
}

// The savepoint is numbered by the depth before the increment: the first begin() opens the
// transaction, the second takes wj_sp_1, the third wj_sp_2. commit() and rollback() find the name
// again as m_depth - 1.
Status SuiteDatabase::begin()
{
    const ExecResult r = m_depth == 0 ? run(m_dialect->beginStatement(), {}, nullptr, nullptr)
                                      : run(u"SAVEPOINT wj_sp_%1"_s.arg(m_depth), {}, nullptr, nullptr);
    if (!r.ok)
        return r.failure();
    ++m_depth;
    return {};
}

// An inner commit only releases its savepoint; nothing lasts until the outermost COMMIT. If that
// COMMIT or beforeCommit() fails, the transaction is rolled back here and the depth is 0, so no
// rollback() is due. A failed inner release leaves the depth as it was, and the caller still has
// to roll back.
Status SuiteDatabase::commit()
{
    if (m_depth == 0) {
        fail(u"no transaction is open"_s, ErrorClass::Other);
        return Error{ErrorKind::Database, {}, m_lastError};
    }
    if (m_depth > 1) {
        const ExecResult r = run(u"RELEASE SAVEPOINT wj_sp_%1"_s.arg(m_depth - 1), {}, nullptr, nullptr);
        if (!r.ok)
            return r.failure();
        --m_depth;
        // Now the enclosing level's: its rollback takes them with it.
        for (auto& [depth, done] : m_afterCommit)
            depth = std::min(depth, m_depth);
        return {};
    }
    if (Status marked = SkippedWrites::beforeCommit(*this); !marked.ok()) {
        run(u"ROLLBACK"_s, {}, nullptr, nullptr, true);
        m_depth = 0;
        m_afterCommit.clear();
        SkippedWrites::rolledBack(*this);
        return marked;
    }
    const ExecResult r = run(u"COMMIT"_s, {}, nullptr, nullptr);
    if (r.ok) {
        m_depth = 0;
        // The depth is 0 and the list emptied before the callbacks run, so a callback may begin a
        // transaction of its own, or call afterCommit() and have that run at once.
        for (const auto& [depth, done] : std::exchange(m_afterCommit, {}))
            done();
        return {};
    }
    // A commit that cannot go through must not leave the connection inside the transaction.
    run(u"ROLLBACK"_s, {}, nullptr, nullptr, true);
    m_depth = 0;
    m_afterCommit.clear();
    SkippedWrites::rolledBack(*this);
    fail(r.error, r.errorClass);
    return r.failure();
}

// A callback is stored with the current depth; commit() lowers the number as levels merge and
// rollback() compares it. Asked at depth 3, it stands at 2 after the inner commit and is dropped
// if level 2 rolls back.
void SuiteDatabase::afterCommit(std::function<void()> done)
{
    if (!done)
        return;
    if (m_depth == 0)
        done();
    else
        m_afterCommit.append({m_depth, std::move(done)});
}

// Undoes the innermost level only, and the depth goes down even when the statement fails. At depth
// 2, callbacks asked at 2 are dropped and those asked at 1 stay, since the writes they tell of
// still stand.
Status SuiteDatabase::rollback()
{
    if (m_depth == 0)
        return Error{ErrorKind::Database, {}, u"no transaction is open"_s};
    ExecResult r;
    if (m_depth > 1) {
        const QString sp = u"wj_sp_%1"_s.arg(m_depth - 1);
        r = run(u"ROLLBACK TO SAVEPOINT "_s + sp, {}, nullptr, nullptr);
        run(u"RELEASE SAVEPOINT "_s + sp, {}, nullptr, nullptr);
        m_afterCommit.removeIf([this](const auto& asked) { return asked.first >= m_depth; });
    } else {
        r = run(u"ROLLBACK"_s, {}, nullptr, nullptr);
        m_afterCommit.clear();
        SkippedWrites::rolledBack(*this);
    }
    --m_depth;
    return r;
}

QStringList SuiteDatabase::tables()
{
    const Result<QStringList> r = m_dialect->tables(*this);
    return r.valueOr();
}

bool SuiteDatabase::tableExists(const QString& table)
{
    if (!ident::isPlainIdentifier(table))
        return false;
    return m_dialect->tableExists(*this, table).valueOr(false);
}

QList<ColumnInfo> SuiteDatabase::columns(const QString& table)
{
    if (!ident::isPlainIdentifier(table))
        return {};
    return m_dialect->columns(*this, table).valueOr();
}

bool SuiteDatabase::columnExists(const QString& table, const QString& column)
{
    const auto cols = columns(table);
    return std::any_of(cols.begin(), cols.end(),
                       [&](const ColumnInfo& c) { return c.name.compare(column, Qt::CaseInsensitive) == 0; });
}

QStringList SuiteDatabase::primaryKey(const QString& table)
{
    QStringList out;
    for (const ColumnInfo& c : columns(table))
        if (c.primaryKey)
            out << c.name;
    return out;
}

// Stops at the first statement that fails; what was created before it stays unless the caller's
// transaction is rolled back. afterTableChange() is reached only when the table and its indexes
// went through.
ExecResult SuiteDatabase::createTable(const TableDef& table, bool ifNotExists)
{
    if (!ident::isPlainIdentifier(table.name))
        return invalidName(u"table"_s);
    ExecResult r = execute(createTableSql(*m_dialect, table, ifNotExists));
    if (!r.ok)
        return r;
    for (const QString& sql : createIndexSql(table)) {
        r = execute(sql);
        if (!r.ok)
            return r;
    }
    m_dialect->afterTableChange(*this, table.name);
    return r;
}

ExecResult SuiteDatabase::dropTable(const QString& table)
{
    if (!ident::isPlainIdentifier(table))
        return invalidName(u"table"_s);
    ExecResult r = execute(u"DROP TABLE "_s + table);
    if (r.ok)
        m_dialect->afterTableDropped(*this, table);
    return r;
}

ExecResult SuiteDatabase::addColumn(const QString& table, const ColumnDef& column)
{
    return addColumns(table, {column});
}

// All names are checked before the first ALTER TABLE, so a bad one in the list changes nothing. An
// empty list succeeds without touching the table or the dialect's upkeep.
ExecResult SuiteDatabase::addColumns(const QString& table, const QList<ColumnDef>& columns)
{
    if (!ident::isPlainIdentifier(table)
        || std::any_of(columns.begin(), columns.end(),
                       [](const ColumnDef& c) { return !ident::isPlainIdentifier(c.name); }))
        return invalidName(u"table or column"_s);
    ExecResult r;
    r.ok = true;
    if (columns.isEmpty())
        return r;
    m_dialect->beforeTableChange(*this, table);
    for (const ColumnDef& column : columns) {
        r = execute(u"ALTER TABLE "_s + table + u" ADD "_s + columnSql(*m_dialect, column));
        if (!r.ok)
            break;
    }
    // Runs after a failure too, because beforeTableChange() has already been called and the
    // columns added before the failing one may stay. Its statements may clear the last error,
    // hence the fail() below.
    m_dialect->afterTableChange(*this, table);
    if (!r.ok)
        fail(r.error, r.errorClass);
    return r;
}

// beforeTableChange() is followed by one of two calls: afterColumnDropped() when the column is
// gone, afterTableChange() when the drop failed. The latter may run statements of its own, so the
// failure is set again after it.
ExecResult SuiteDatabase::dropColumn(const QString& table, const QString& column)
{
    if (!ident::isPlainIdentifier(table) || !ident::isPlainIdentifier(column))
        return invalidName(u"table or column"_s);
    m_dialect->beforeTableChange(*this, table);
    ExecResult r = execute(u"ALTER TABLE "_s + table + u" DROP COLUMN "_s + column);
    if (r.ok) {
        m_dialect->afterColumnDropped(*this, table, column);
    } else {
        const ExecResult failed = r;
        m_dialect->afterTableChange(*this, table);
        fail(failed.error, failed.errorClass);
    }
    return r;
}

// The mark is noted only after a change that went through. If noting fails, the result becomes a
// failure although the column has been altered by then; rolling back the caller's transaction
// takes the change back.
ExecResult SuiteDatabase::alterColumn(const QString& table, const ColumnDef& column)
{
    if (!ident::isPlainIdentifier(table) || !ident::isPlainIdentifier(column.name))
        return invalidName(u"table or column"_s);
    ExecResult r = m_dialect->alterColumn(*this, table, column);
    // A type change may rewrite every stored value (fewer decimals round
    // them) without firing a trigger on PostgreSQL: the table's write mark
    // is set here.
    if (r.ok)
        if (const Result<bool> noted = writemarks::noteWritten(*this, {}, table); !noted.ok()) {
            r.ok = false;
            r.error = noted.error().text();
            r.errorClass = ErrorClass::Other;
        }
    return r;
}

// Only the table name is checked; ddl runs as given. The upkeep follows a failure as well, so the
// statement's error is set again after it.
ExecResult SuiteDatabase::executeDdl(const QString& table, const QString& ddl)
{
    if (!ident::isPlainIdentifier(table))
        return invalidName(u"table"_s);
    m_dialect->beforeTableChange(*this, table);
    const ExecResult r = execute(ddl);
    m_dialect->afterTableChange(*this, table);
    if (!r.ok)
        fail(r.error, r.errorClass);
    return r;
}

} // namespace wj::db
