#pragma once

#include <QString>

struct pg_conn;

namespace wj::db {
class SuiteDatabase;
}

namespace wj::test {

// A statement of a connection of its own that is sent and not waited for: it
// may queue behind a lock this thread's connection holds, and this thread's
// next step may then meet it. Two waits in a circle (a deadlock) are so made
// by one thread, without sleeps. PostgreSQL only; connection as
// ScratchDatabase::connection() gives it, its schema the search path.
class PendingSession
{
public:
    explicit PendingSession(const QString& connection);
    ~PendingSession();
    PendingSession(const PendingSession&) = delete;
    PendingSession& operator=(const PendingSession&) = delete;

    // Empty when connected; otherwise why not.
    QString error() const { return m_error; }
    // Runs a statement and waits for it: empty on success, else the server's words and SQLSTATE.
    QString run(const QString& sql);
    // Sends a statement and returns once the server has it waiting for a
    // lock, as `observer` (another connection to the server) sees it: false
    // when it ended first, or failed to go.
    bool sendUntilItWaits(const QString& sql, db::SuiteDatabase& observer);
    // Waits for the sent statement's end: empty on success, else as run().
    QString finish();

private:
    pg_conn* m_connection = nullptr;
    QString m_error;
    bool m_sent = false;
};

} // namespace wj::test
