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

} // namespace wj::db
