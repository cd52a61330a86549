#pragma once

#include "platform/portal/serverlocation.h"

#include <QString>
#include <QVariant>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::portal {

// A run (one login of one PortalLogin) is live while the resource it holds is
// held, and dead as soon as its process is gone, however it ended:
//   SQLite      an flock() on the run's own lock file in the runs folder; the
//               kernel drops it when the process dies.
//   PostgreSQL  a session advisory lock (portal class, backend pid) on the run's
//               system-database connection; the server drops it with the session.
// A heartbeat would call a run dead that merely sat idle, and a live run that
// stalled would keep its tasks hostage until a timeout; a held lock has neither
// fault. The next login of the same workstation removes the tasks of its dead
// runs and leaves the live ones alone.
class RunGuard
{
public:
    RunGuard() = default;
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // Takes the run's lock. The key goes into UA_Task.iLockKey (null on SQLite).
    bool acquire(const ServerLocation& where, db::SuiteDatabase& systemDb, const QString& taskId,
                 QString* error);
    void release();
    QVariant lockKey() const { return m_key; }

    // Whether the run registered as taskId with lockKey still holds its lock.
    static bool isLive(const ServerLocation& where, db::SuiteDatabase& systemDb, const QString& taskId,
                       const QVariant& lockKey);
    // Removes what a dead run left in the runs folder.
    static void removeLeftovers(const ServerLocation& where, const QString& taskId);
    static QString lockFilePath(const ServerLocation& where, const QString& taskId);

private:
    int m_fd = -1;
    QString m_file;
    db::SuiteDatabase* m_db = nullptr;
    QVariant m_key;
};

} // namespace wj::portal
