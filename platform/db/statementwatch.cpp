/*
 * Maps each connection's address to its watch: the constructor enters it, the destructor takes it
 * out, and show() looks it up and calls its function synchronously.
 */
#include "platform/db/statementwatch.h"

#include <QHash>
#include <QMutex>

#include <atomic>

namespace wj::db {

namespace {

QMutex watchesLock;
QHash<const SuiteDatabase*, StatementWatch*> watches;
// Whether any watch lives: a statement of a connection nobody watches pays no lock.
std::atomic<int> watching{0};

} // namespace

StatementWatch::StatementWatch(const SuiteDatabase& db, Watch watch)
    : m_db(db)
    , m_watch(std::move(watch))
{
    const QMutexLocker locked(&watchesLock);
    watches.insert(&m_db, this);
    ++watching;
}

StatementWatch::~StatementWatch()
{
    const QMutexLocker locked(&watchesLock);
    // A second watch on the same connection replaces the first one's entry, which the first must
    // then leave alone.
    if (watches.value(&m_db) == this)
        watches.remove(&m_db);
    --watching;
}

void StatementWatch::show(const SuiteDatabase& db, const QString& sql, const QVariantList& params)
{
    if (watching.load(std::memory_order_relaxed) == 0)
        return;
    StatementWatch* watch = nullptr;
    {
        // Held for the lookup only: a statement the watch runs re-enters show() and would deadlock
        // on this non-recursive mutex.
        const QMutexLocker locked(&watchesLock);
        watch = watches.value(&db);
    }
    if (!watch || watch->m_busy)
        return;
    watch->m_busy = true;
    watch->m_watch(sql, params);
    watch->m_busy = false;
}

} // namespace wj::db
