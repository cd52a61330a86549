#include "platform/portal/runguard.h"

#include "platform/db/suitedatabase.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

// First half of the two-key advisory locks of portal runs ("WA" in ASCII), so
// that they never meet the locks other parts of the suite take.
constexpr int kRunLockClass = 0x5741;

} // namespace

RunGuard::~RunGuard()
{
    release();
}

QString RunGuard::lockFilePath(const ServerLocation& where, const QString& taskId)
{
    return QDir(where.runLockFolder()).filePath(taskId + u".lock"_s);
}

bool RunGuard::acquire(const ServerLocation& where, db::SuiteDatabase& systemDb, const QString& taskId,
                       QString* error)
{
    release();
    if (!where.isSqlite()) {
        const QVariant pid = systemDb.scalar(u"SELECT pg_backend_pid()"_s).valueOr();
        // Advisory locks nest: a second login on the same connection takes it again
        // and release() gives back exactly one.
        if (!pid.isValid() ||
            !systemDb.scalar(u"SELECT pg_try_advisory_lock(%1, pg_backend_pid())"_s.arg(kRunLockClass))
                 .valueOr()
                 .toBool()) {
            if (error)
                *error = systemDb.lastError();
            return false;
        }
        m_db = &systemDb;
        m_key = pid.toLongLong();
        return true;
    }

    if (!QDir().mkpath(where.runLockFolder())) {
        if (error)
            *error = u"cannot create "_s + where.runLockFolder();
        return false;
    }
    m_file = lockFilePath(where, taskId);
    const QByteArray path = QFile::encodeName(m_file);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0 || ::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (error)
            *error = u"cannot lock "_s + m_file;
        release();
        return false;
    }
    m_key = QVariant();
    return true;
}

void RunGuard::release()
{
    if (m_fd >= 0) {
        ::unlink(QFile::encodeName(m_file).constData());
        ::close(m_fd);
        m_fd = -1;
    }
    m_file.clear();
    // A connection that was closed and opened again is a new session that never held the lock.
    if (m_db && m_db->isOpen() && m_key.isValid())
        (void)m_db->scalar(u"SELECT CASE WHEN pg_backend_pid() = CAST(? AS integer) "
                           "THEN pg_advisory_unlock(%1, pg_backend_pid()) END"_s.arg(kRunLockClass),
                           {m_key.toLongLong()});
    m_db = nullptr;
    m_key = QVariant();
}

bool RunGuard::isLive(const ServerLocation& where, db::SuiteDatabase& systemDb, const QString& taskId,
                      const QVariant& lockKey)
{
    if (!where.isSqlite()) {
        if (lockKey.isNull() || !lockKey.isValid())
            return false;
        return systemDb
            .exists(u"SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted "
                    "AND database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                    "AND classid = %1 AND objsubid = 2 AND pid = CAST(? AS integer) "
                    "AND objid = CAST(CAST(? AS bigint) AS oid)"_s.arg(kRunLockClass),
                    {lockKey.toLongLong(), lockKey.toLongLong()})
            .valueOr(false);
    }

    const QByteArray path = QFile::encodeName(lockFilePath(where, taskId));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // flock locks belong to the open file, so this fails against a live run of
    // this very process as well as of another one.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void RunGuard::removeLeftovers(const ServerLocation& where, const QString& taskId)
{
    if (where.isSqlite())
        QFile::remove(lockFilePath(where, taskId));
}

} // namespace wj::portal
