#include "platform/db/statistics.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <algorithm>
#include <memory>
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

void analyse(SuiteDatabase& db, const Written& tables)
{
    for (const auto& [table, rows] : tables) {
        if (rows < kAnalysedWrite) {
            // What the last analysis counted; -1 when there was none.
            const Result<QVariant> reckoned =
                db.scalar(u"SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)"_s, {table});
            if (reckoned.ok() && rows * 10 < reckoned.value().toDouble())
                continue;
        }
        // A table another session is analysing or vacuuming is left to it rather than waited for.
        if (const ExecResult r = db.executeIgnoringErrors(u"ANALYZE (SKIP_LOCKED) "_s + table); !r)
            qCWarning(lcDb).noquote() << "statistics of" << table << "not gathered:" << r.error;
    }
}

} // namespace

void analyseAfterWrite(SuiteDatabase& db, const QStringList& tables, qint64 rows)
{
    if (db.backend() != Backend::Postgres || rows <= 0)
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
    if (db.backend() != Backend::Postgres)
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
    if (rows < kAnalysedWrite)
        return;
    // The table's rows as the planner reckons them now (the last analysis's
    // density over the pages it has today), times each value's share.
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
            return;
        }
        const QList<QVariant>& r = share->first();
        // Never analysed, or the column's statistics missing: nothing to reckon with.
        if (r[0].toDouble() < 0 || r[1].isNull()) {
            reckoned = -1;
            break;
        }
        reckoned = (reckoned < 0 ? r[0].toDouble() : reckoned) * r[1].toDouble();
    }
    if (reckoned >= 0 && reckoned * 10 >= rows)
        return;
    if (const ExecResult r = db.executeIgnoringErrors(u"ANALYZE "_s + table); !r)
        qCWarning(lcDb).noquote() << "statistics of" << table << "not gathered:" << r.error;
}

} // namespace wj::db
