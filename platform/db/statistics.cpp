#include "platform/db/statistics.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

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

// Statistics gathered now. PostgreSQL: a table another session is analysing
// or vacuuming is left to it rather than waited for. SQLite: as far as the
// connection's analysis_limit reads, a moment however large the table.
void gather(SuiteDatabase& db, const QString& table, bool skipLocked)
{
    const QString sql = db.isSqlite() || !skipLocked ? u"ANALYZE "_s + table : u"ANALYZE (SKIP_LOCKED) "_s + table;
    if (const ExecResult r = db.executeIgnoringErrors(sql); !r)
        qCWarning(lcDb).noquote() << "statistics of" << table << "not gathered:" << r.error;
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
        gather(db, table, true);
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
    if (rows < kAnalysedWrite)
        return;
    QStringList columns;
    for (const auto& e : equal)
        columns << e.first;
    const std::optional<double> reckoned =
        db.isSqlite() ? sqliteReckoned(db, table, columns) : postgresReckoned(db, table, equal);
    if (!reckoned || (*reckoned >= 0 && *reckoned * 10 >= rows))
        return;
    gather(db, table, false);
}

} // namespace wj::db
