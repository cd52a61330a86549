#include "platform/db/linearjoins.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"

#include <QHash>
#include <QMutex>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

QMutex depthLock;
QHash<const SuiteDatabase*, int> depths;

} // namespace

LinearJoins::LinearJoins(SuiteDatabase& db)
    : m_db(db)
{
    if (db.isSqlite())
        return;
    {
        const QMutexLocker locked(&depthLock);
        if (depths.value(&db) > 0) {
            ++depths[&db];
            m_set = true;
            return;
        }
    }
    // A session setting, not a transaction's: it must also reach statements
    // run outside one. Made inside a transaction, its rollback takes it back.
    if (const ExecResult r = db.executeIgnoringErrors(u"SET enable_nestloop = off"_s); !r) {
        qCWarning(lcDb).noquote() << "joins left to the planner:" << r.error;
        return;
    }
    const QMutexLocker locked(&depthLock);
    depths[&db] = 1;
    m_set = true;
}

LinearJoins::~LinearJoins()
{
    if (!m_set)
        return;
    {
        const QMutexLocker locked(&depthLock);
        if (--depths[&m_db] > 0)
            return;
        depths.remove(&m_db);
    }
    // In a transaction that failed the reset fails too; its rollback restores the setting.
    m_db.executeIgnoringErrors(u"RESET enable_nestloop"_s);
}

} // namespace wj::db
