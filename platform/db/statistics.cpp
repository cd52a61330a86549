#include "platform/db/statistics.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

QVariant statisticsConnectionHandle(SuiteDatabase& db)
{
    return PreparedStatement::driverHandle(db);
}

namespace {

using Written = QList<std::pair<QString, qint64>>;

// By connection: the tables its open transaction wrote in bulk, with their
// rows. Each list lives in the after-commit step that analyses it, so a
// rollback forgets it with the step; here only while that step is pending.
QMutex writtenLock;
QHash<const SuiteDatabase*, std::weak_ptr<Written>> pending;

// SQLite's statistics of a table: its sqlite_stat1 lines (index, then "rows
// avg avg …"), none when it was never analysed.
Rows sqliteStatistics(SuiteDatabase& db, const QString& table)
{
    const QStringList parts = table.split(u'.');
    const QString schema = parts.size() == 2 ? parts.first() + u'.' : QString();
    if (!db.exists(u"SELECT 1 FROM "_s + schema + u"sqlite_master WHERE name = 'sqlite_stat1'"_s).valueOr(false))
        return {};
    return db.rows(u"SELECT idx, stat FROM "_s + schema + u"sqlite_stat1 WHERE tbl = ? COLLATE NOCASE"_s,
                   {parts.last()})
        .valueOr({});
}

// What the last analysis counted; -1 when there was none.
double reckonedRows(SuiteDatabase& db, const QString& table)
{
    if (db.isSqlite()) {
        const Rows stats = sqliteStatistics(db, table);
        return stats.isEmpty() ? -1 : stats.first().value(1).toString().section(u' ', 0, 0).toDouble();
    }
    const Result<QVariant> reckoned = db.scalar(u"SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)"_s, {table});
    return reckoned.ok() ? reckoned.value().toDouble() : -1;
}

// SQLite's reckoning of the rows of some equal values: the average its
// statistics give an index that leads with those columns, else the table's
// rows; -1 when the table was never analysed.
double sqliteReckoned(SuiteDatabase& db, const QString& table, const QStringList& columns)
{
    const Rows stats = sqliteStatistics(db, table);
    if (stats.isEmpty())
        return -1;
    for (const QList<QVariant>& s : stats) {
        const QStringList figures = s.value(1).toString().split(u' ');
        if (s.value(0).isNull() || figures.size() <= columns.size())
            continue;
        const Result<Rows> indexed =
            db.rows(u"SELECT name FROM pragma_index_info(?) ORDER BY seqno"_s, {s.value(0).toString()});
        if (!indexed.ok() || indexed->size() < columns.size())
            continue;
        QStringList leading;
        for (qsizetype i = 0; i < columns.size(); ++i)
            leading << indexed->at(i).value(0).toString().toLower();
        if (std::all_of(columns.cbegin(), columns.cend(), [&](const QString& c) { return leading.contains(c.toLower()); }))
            return figures[columns.size()].toDouble();
    }
    return stats.first().value(1).toString().section(u' ', 0, 0).toDouble();
}

// By connection (its own name): the tables its role may not analyse, told once.
QMutex deniedLock;
QHash<QString, QSet<QString>> denied;

// PostgreSQL analyses a table for its owner, the database's owner or a
// superuser; for any other role it skips the table with a warning that no
// caller sees, and every month then waits for the server's upkeep. So it is
// asked first, and a connection that may not is told so once per table.
bool mayAnalyse(SuiteDatabase& db, const QString& table)
{
    if (db.isSqlite())
        return true;
    const QString connection = db.connectionName();
    const QString key = table.toLower();
    {
        const QMutexLocker locked(&deniedLock);
        if (denied.value(connection).contains(key))
            return false;
    }
    const Result<Rows> owner = db.rows(
        u"SELECT pg_has_role(c.relowner, 'USAGE') OR pg_has_role(d.datdba, 'USAGE'), current_user"
        " FROM pg_class c CROSS JOIN pg_database d WHERE c.oid = to_regclass(?) AND d.datname = current_database()"_s,
        {table});
    if (!owner.ok() || owner->isEmpty()) {
        qCWarning(lcDb).noquote() << "statistics of" << table << "not gathered:"
                                  << (owner.ok() ? u"no such table"_s : owner.error().text());
        return false;
    }
    if (owner->first().value(0).toBool())
        return true;
    {
        const QMutexLocker locked(&deniedLock);
        denied[connection].insert(key);
    }
    qCWarning(lcDb).noquote() << "statistics of" << table << "not gathered: role" << owner->first().value(1).toString()
                              << "does not own it, and only the table's owner, the database's owner or a superuser"
                                 " may analyse it; its plans wait for the server's upkeep";
    return false;
}

// Where an analysis runs: a connection of its own to the same database, as
// the connection that asked it sees it (its schema, its role).
struct Aside
{
    QByteArray file; // SQLite's database file
    std::vector<std::pair<std::string, std::string>> params; // PostgreSQL's connection
    QByteArray schema;
    QByteArray role; // the role the asking connection acts as, when not its login's
    QByteArray sql;
};

// One analyser per connection: a thread of its own that runs what is asked
// in order; a request while it runs waits in its queue.
struct Analyser
{
    std::thread thread;
    std::deque<Aside> queue;
    bool running = false;
};

std::mutex& analysersLock()
{
    static std::mutex lock;
    return lock;
}

std::map<const SuiteDatabase*, Analyser>& analysers()
{
    static std::map<const SuiteDatabase*, Analyser> all;
    return all;
}

QString sqliteError(sqlite3* connection)
{
    return QString::fromUtf8(connection ? sqlite3_errmsg(connection) : "out of memory");
}

// SQLite: its analysis writes, and so needs the file's write lock. A busy
// wait of none: while another program writes, the table is left for later.
void runSqlite(const Aside& a)
{
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(a.file.constData(), &connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        qCWarning(lcDb).noquote() << "statistics not gathered:" << sqliteError(connection);
        sqlite3_close(connection);
        return;
    }
    sqlite3_busy_timeout(connection, 0);
    // As far as this many entries of each index: a moment however large the table.
    sqlite3_exec(connection, "PRAGMA analysis_limit=200000", nullptr, nullptr, nullptr);
    qCDebug(lcDb).noquote() << "aside:" << QString::fromUtf8(a.sql);
    if (sqlite3_exec(connection, a.sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        qCInfo(lcDb).noquote() << QString::fromUtf8(a.sql) << "left for later:" << sqliteError(connection);
    sqlite3_close(connection);
}

bool pgCommand(PGconn* connection, const QByteArray& sql)
{
    PGresult* r = PQexec(connection, sql.constData());
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        qCWarning(lcDb).noquote() << QString::fromUtf8(sql) << "failed:"
                                  << QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    PQclear(r);
    return ok;
}

void runPostgres(const Aside& a)
{
    std::vector<const char*> keys;
    std::vector<const char*> values;
    for (const auto& [k, v] : a.params) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* connection = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        qCWarning(lcDb).noquote() << "statistics not gathered:"
                                  << QString::fromUtf8(PQerrorMessage(connection)).trimmed();
        PQfinish(connection);
        return;
    }
    const bool ready = pgCommand(connection, "SET client_min_messages TO warning")
                       && (a.schema.isEmpty() || pgCommand(connection, "SET search_path TO " + a.schema))
                       && (a.role.isEmpty() || pgCommand(connection, "SET ROLE " + a.role));
    if (ready) {
        qCDebug(lcDb).noquote() << "aside:" << QString::fromUtf8(a.sql);
        pgCommand(connection, a.sql);
    }
    PQfinish(connection);
}

void analyseAside(const SuiteDatabase* owner)
{
    for (;;) {
        Aside next;
        {
            const std::lock_guard<std::mutex> guard(analysersLock());
            Analyser& a = analysers()[owner];
            if (a.queue.empty()) {
                a.running = false;
                return;
            }
            next = std::move(a.queue.front());
            a.queue.pop_front();
        }
        if (next.file.isEmpty())
            runPostgres(next);
        else
            runSqlite(next);
    }
}

void putAside(const SuiteDatabase* owner, Aside aside)
{
    const std::lock_guard<std::mutex> guard(analysersLock());
    Analyser& a = analysers()[owner];
    a.queue.push_back(std::move(aside));
    if (a.running)
        return;
    if (a.thread.joinable())
        a.thread.join();
    a.running = true;
    a.thread = std::thread(analyseAside, owner);
}

// Where the connection's analysis of table can run aside; nothing when it
// cannot (a database only the connection sees: SQLite in memory or a table of
// a database attached to it).
std::optional<Aside> asideOf(SuiteDatabase& db, const QString& table)
{
    Aside aside;
    if (db.isSqlite()) {
        if (table.contains(u'.'))
            return std::nullopt;
        const Result<Rows> files = db.rows(u"SELECT file FROM pragma_database_list WHERE name = 'main'"_s);
        if (!files.ok() || files->isEmpty() || files->first().first().toString().isEmpty())
            return std::nullopt;
        aside.file = files->first().first().toString().toUtf8();
        aside.sql = "ANALYZE " + table.toUtf8();
        return aside;
    }
    const QVariant handle = statisticsConnectionHandle(db);
    const char* type = handle.isValid() ? handle.typeName() : nullptr;
    // Qt's driver names the handle by the struct behind libpq's PGconn.
    if (!type || (qstrcmp(type, "pg_conn*") != 0 && qstrcmp(type, "PGconn*") != 0))
        return std::nullopt;
    PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    PQconninfoOption* options = connection ? PQconninfo(connection) : nullptr;
    if (!options)
        return std::nullopt;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && *o->val)
            aside.params.emplace_back(o->keyword, o->val);
    PQconninfoFree(options);
    aside.schema = db.schema().toUtf8();
    const Result<Rows> roles = db.rows(u"SELECT current_user, session_user"_s);
    if (!roles.ok() || roles->isEmpty())
        return std::nullopt;
    if (roles->first().value(0) != roles->first().value(1)) {
        const QString role = roles->first().value(0).toString();
        if (!ident::isPlainIdentifier(role))
            return std::nullopt;
        aside.role = role.toUtf8();
    }
    // A table another session is analysing or vacuuming is left to it.
    aside.sql = "ANALYZE (SKIP_LOCKED) " + table.toUtf8();
    return aside;
}

// Statistics gathered for a clerk's step without making it wait: on a
// connection and a thread of their own, so that the step goes on at once
// and is planned as its statements are written to be, with or without them;
// the analysis itself never waits for a lock (PostgreSQL leaves a table that
// another session is analysing or vacuuming to it; SQLite, whose analysis
// needs the file's write lock, leaves it to a later reader while another
// program writes). Only where no other connection can reach the database
// does the asking connection analyse, itself and without waiting.
void gather(SuiteDatabase& db, const QString& table)
{
    if (!mayAnalyse(db, table))
        return;
    if (std::optional<Aside> aside = asideOf(db, table)) {
        putAside(&db, std::move(*aside));
        return;
    }
    if (!db.isSqlite()) {
        if (const ExecResult r = db.executeIgnoringErrors(u"ANALYZE (SKIP_LOCKED) "_s + table); !r)
            qCWarning(lcDb).noquote() << "statistics of" << table << "not gathered:" << r.error;
        return;
    }
    db.executeIgnoringErrors(u"PRAGMA busy_timeout = 0"_s);
    const ExecResult r = db.executeIgnoringErrors(u"ANALYZE "_s + table);
    if (const Status restored = db.setLockWait(db.lockWait()); !restored.ok())
        qCWarning(lcDb).noquote() << "lock wait not restored:" << restored.error().text();
    if (!r)
        qCInfo(lcDb).noquote() << "ANALYZE" << table << "left for later:" << r.error;
}

// Whether the table's statistics were gathered over about the rows it holds
// now: another analysis would find what the last one did. A month far larger
// than the account's other months stays misjudged by the average of them all
// however often it is analysed; analysing it at every reading would only
// take the file's write lock each time.
bool analysedAsItStands(SuiteDatabase& db, const QString& table, double reckoned)
{
    if (reckoned < 0)
        return false;
    if (db.isSqlite()) {
        const Result<QVariant> held = db.scalar(u"SELECT count(*) FROM "_s + table);
        return held.ok() && std::abs(held->toDouble() - reckoned) * 10 <= reckoned;
    }
    // The table's size against its size at the last analysis or vacuum, and
    // the rows changed since the last analysis as the server counts them
    // (this connection's own changes are counted at once, others' within a
    // second or so): a vacuum alone brings the size up to date.
    db.executeIgnoringErrors(u"SELECT pg_stat_force_next_flush()"_s);
    const Result<Rows> seen = db.rows(
        u"SELECT c.relpages, pg_relation_size(c.oid) / current_setting('block_size')::float8, s.n_mod_since_analyze"
        " FROM pg_class c LEFT JOIN pg_stat_user_tables s ON s.relid = c.oid WHERE c.oid = to_regclass(?)"_s,
        {table});
    if (!seen.ok() || seen->isEmpty())
        return false;
    const QList<QVariant>& r = seen->first();
    const double pages = r[0].toDouble();
    return pages > 0 && std::abs(r[1].toDouble() - pages) * 10 <= pages && !r[2].isNull()
           && r[2].toDouble() * 10 <= reckoned;
}

// PostgreSQL's reckoning of the rows of some equal values: the table's rows
// as the planner reckons them now (the last analysis's density over the
// pages it has today), times each value's share; -1 when there is nothing
// to reckon with, none when the statistics could not be read.
std::optional<double> postgresReckoned(SuiteDatabase& db, const QString& table, const QList<std::pair<QString, QVariant>>& equal)
{
    double reckoned = -1;
    for (const auto& [column, value] : equal) {
        const Result<Rows> share = db.rows(
            u"SELECT CASE WHEN c.relpages > 0 THEN c.reltuples / c.relpages"
            "   * (pg_relation_size(c.oid) / current_setting('block_size')::float8) ELSE c.reltuples END,"
            " (SELECT coalesce(s.most_common_freqs[array_position(s.most_common_vals::text::text[], ?)],"
            "   greatest(0, 1 - coalesce((SELECT sum(f) FROM unnest(s.most_common_freqs) f), 0) - s.null_frac)"
            "   / greatest(1, CASE WHEN s.n_distinct < 0 THEN -s.n_distinct * c.reltuples ELSE s.n_distinct END"
            "     - coalesce(array_length(s.most_common_freqs, 1), 0)))"
            "  FROM pg_stats s WHERE s.schemaname = n.nspname AND s.tablename = c.relname AND s.attname = lower(?))"
            " FROM pg_class c INNER JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = to_regclass(?)"_s,
            {value.toString(), column, table.toLower()});
        if (!share.ok() || share->isEmpty()) {
            qCWarning(lcDb).noquote() << "statistics of" << table << "not checked:"
                                      << (share.ok() ? u"no such table"_s : share.error().text());
            return std::nullopt;
        }
        const QList<QVariant>& r = share->first();
        // Never analysed, or the column's statistics missing: nothing to reckon with.
        if (r[0].toDouble() < 0 || r[1].isNull()) {
            reckoned = -1;
            break;
        }
        reckoned = (reckoned < 0 ? r[0].toDouble() : reckoned) * r[1].toDouble();
    }
    return reckoned;
}

void analyse(SuiteDatabase& db, const Written& tables)
{
    for (const auto& [table, rows] : tables) {
        const double reckoned = reckonedRows(db, table);
        if (rows < kAnalysedWrite && rows * 10 < reckoned)
            continue;
        // SQLite keeps what an analysis of a few rows found until the next
        // one, however the table grows: its planner would then read a table
        // of thousands as a few rows, a scan of it as free. Its first
        // statistics wait for a write (or a reader) of kAnalysedWrite rows.
        if (db.isSqlite() && rows < kAnalysedWrite && reckoned < 0)
            continue;
        gather(db, table);
    }
}

} // namespace

void analyseAfterWrite(SuiteDatabase& db, const QStringList& tables, qint64 rows)
{
    if (rows <= 0)
        return;
    std::shared_ptr<Written> written;
    bool fresh = false;
    {
        const QMutexLocker locked(&writtenLock);
        written = pending.value(&db).lock();
        if (!written) {
            written = std::make_shared<Written>();
            pending.insert(&db, written);
            fresh = true;
        }
        for (const QString& table : tables) {
            const QStringList parts = table.split(u'.');
            if (parts.size() > 2 || !std::all_of(parts.cbegin(), parts.cend(), ident::isPlainIdentifier)) {
                qCWarning(lcDb).noquote() << "not analysed, not a table's name:" << table;
                continue;
            }
            const auto same = std::find_if(written->begin(), written->end(), [&](const auto& w) {
                return w.first.compare(table, Qt::CaseInsensitive) == 0;
            });
            if (same == written->end())
                written->append({table, rows});
            else
                same->second += rows;
        }
    }
    // At once outside a transaction; else once the outermost one commits
    // (ANALYZE's lock, held to the end, would make two writers' analyses wait
    // on each other), and never after a rollback.
    if (fresh)
        db.afterCommit([&db, written] {
            {
                const QMutexLocker locked(&writtenLock);
                if (pending.value(&db).lock() == written)
                    pending.remove(&db);
            }
            analyse(db, *written);
        });
}

void analyseBeforeRead(SuiteDatabase& db, const QString& table, const QList<std::pair<QString, QVariant>>& equal)
{
    // Inside a transaction ANALYZE's lock would be held to its end, and make
    // two writers' analyses wait on each other; a write's statements are
    // planned to need no statistics.
    if (db.transactionDepth() > 0)
        return;
    QStringList terms;
    QVariantList values;
    for (const auto& [column, value] : equal) {
        if (!ident::isPlainIdentifier(column)) {
            qCWarning(lcDb).noquote() << "not analysed, not a column's name:" << column;
            return;
        }
        terms << column + u" = ?"_s;
        values << value;
    }
    if (!ident::isPlainIdentifier(table) || terms.isEmpty()) {
        qCWarning(lcDb).noquote() << "not analysed:" << table;
        return;
    }
    const Result<QVariant> held =
        db.scalar(u"SELECT count(*) FROM "_s + table + u" WHERE "_s + terms.join(u" AND "_s), values);
    if (!held.ok()) {
        qCWarning(lcDb).noquote() << "statistics of" << table << "not checked:" << held.error().text();
        return;
    }
    const double rows = held->toDouble();
    const double tableRows = reckonedRows(db, table);
    // PostgreSQL's first statistics of a table cost milliseconds at any
    // size; SQLite's wait for kAnalysedWrite rows (see analyseAfterWrite).
    if (!db.isSqlite() && tableRows < 0 && rows > 0) {
        gather(db, table);
        return;
    }
    if (rows < kAnalysedWrite)
        return;
    QStringList columns;
    for (const auto& e : equal)
        columns << e.first;
    const std::optional<double> reckoned =
        db.isSqlite() ? sqliteReckoned(db, table, columns) : postgresReckoned(db, table, equal);
    if (!reckoned || (*reckoned >= 0 && *reckoned * 10 >= rows))
        return;
    if (analysedAsItStands(db, table, tableRows))
        return;
    gather(db, table);
}

void waitForStatistics(const SuiteDatabase& db)
{
    for (;;) {
        std::thread analysing;
        {
            const std::lock_guard<std::mutex> guard(analysersLock());
            const auto found = analysers().find(&db);
            if (found == analysers().end())
                return;
            if (!found->second.thread.joinable()) {
                analysers().erase(found);
                return;
            }
            analysing = std::move(found->second.thread);
        }
        // What was asked while it ran, it ran too.
        analysing.join();
    }
}

} // namespace wj::db
