#include "platform/db/statistics.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <algorithm>
#include <utility>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// By connection: the tables its open transaction wrote in bulk, with their rows.
using Written = QList<std::pair<QString, qint64>>;
QMutex writtenLock;
QHash<const SuiteDatabase*, Written> written;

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
    Written now;
    {
        const QMutexLocker locked(&writtenLock);
        Written& pending = written[&db];
        for (const QString& table : tables) {
            const QStringList parts = table.split(u'.');
            if (parts.size() > 2 || !std::all_of(parts.cbegin(), parts.cend(), ident::isPlainIdentifier)) {
                qCWarning(lcDb).noquote() << "not analysed, not a table's name:" << table;
                continue;
            }
            const auto same = std::find_if(pending.begin(), pending.end(), [&](const auto& w) {
                return w.first.compare(table, Qt::CaseInsensitive) == 0;
            });
            if (same == pending.end())
                pending.append({table, rows});
            else
                same->second += rows;
        }
        if (db.transactionDepth() == 0)
            now = written.take(&db);
    }
    analyse(db, now);
}

void WrittenTables::committed(SuiteDatabase& db)
{
    Written tables;
    {
        const QMutexLocker locked(&writtenLock);
        tables = written.take(&db);
    }
    analyse(db, tables);
}

void WrittenTables::forget(const SuiteDatabase& db)
{
    const QMutexLocker locked(&writtenLock);
    written.remove(&db);
}

} // namespace wj::db
