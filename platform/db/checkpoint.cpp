/*
 * Turns off SQLite's automatic checkpoint for the life of a CheckpointAside and afterwards hands
 * the copying to a background thread. Each connection has one entry in the copiers() map, whose
 * running and again flags are read and set under copiersLock(), so a request either extends the
 * running copy or starts a new thread. The connection's address serves only as the key; the thread
 * opens the file itself.
 */
#include "platform/db/checkpoint.h"

#include "platform/db/suitedatabase.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <thread>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// One copier per connection: a second request while it copies makes it copy
// once more, so that no commit's pages are left for the committing thread.
struct Copier
{
    std::thread thread;
    bool running = false;
    bool again = false;
};

std::mutex& copiersLock()
{
    static std::mutex lock;
    return lock;
}

std::map<const SuiteDatabase*, Copier>& copiers()
{
    static std::map<const SuiteDatabase*, Copier> all;
    return all;
}

void copy(const SuiteDatabase* owner, const QByteArray& file)
{
    for (;;) {
        sqlite3* connection = nullptr;
        // A connection finds the log on its first read: a checkpoint before it copies nothing.
        if (sqlite3_open_v2(file.constData(), &connection, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_exec(connection, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // A failed open may still leave a handle to close, and closing a null one does nothing.
        sqlite3_close(connection);
        const std::lock_guard<std::mutex> guard(copiersLock());
        Copier& c = copiers()[owner];
        if (!c.again) {
            c.running = false;
            return;
        }
        c.again = false;
    }
}

void startCopy(const SuiteDatabase* owner, const QString& file)
{
    const std::lock_guard<std::mutex> guard(copiersLock());
    Copier& c = copiers()[owner];
    if (c.running) {
        c.again = true;
        return;
    }
    // A std::thread must be joined before another is assigned to it. With running false the old
    // thread has already given up the lock, so this join cannot deadlock.
    if (c.thread.joinable())
        c.thread.join();
    c.running = true;
    c.again = false;
    c.thread = std::thread(copy, owner, file.toUtf8());
}

} // namespace

CheckpointAside::CheckpointAside(SuiteDatabase& db)
    : m_db(db)
{
    if (!db.isOpen() || !db.isSqlite() || db.transactionDepth() > 0)
        return;
    const Result<QVariant> mode = db.scalar(u"PRAGMA journal_mode"_s);
    const Result<QVariant> pages = db.scalar(u"PRAGMA wal_autocheckpoint"_s);
    const Result<Rows> files = db.rows(u"SELECT file FROM pragma_database_list WHERE name = 'main'"_s);
    if (!mode.ok() || mode->toString().compare(u"wal"_s, Qt::CaseInsensitive) != 0 || !pages.ok() || !files.ok()
        || files->isEmpty() || files->first().first().toString().isEmpty())
        return;
    m_pages = pages->toInt();
    if (m_pages <= 0 || !db.execute(u"PRAGMA wal_autocheckpoint = 0"_s))
        return;
    m_file = files->first().first().toString();
}

CheckpointAside::~CheckpointAside()
{
    if (m_file.isEmpty())
        return;
    m_db.execute(u"PRAGMA wal_autocheckpoint = %1"_s.arg(m_pages));
    startCopy(&m_db, m_file);
}

void waitForCheckpoints(const SuiteDatabase& db)
{
    std::thread copying;
    {
        const std::lock_guard<std::mutex> guard(copiersLock());
        const auto found = copiers().find(&db);
        if (found == copiers().end())
            return;
        // Moved out so that the join runs without the lock, which the copying thread needs to
        // finish.
        copying = std::move(found->second.thread);
    }
    if (copying.joinable())
        copying.join();
    const std::lock_guard<std::mutex> guard(copiersLock());
    copiers().erase(&db);
}

} // namespace wj::db
