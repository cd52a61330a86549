#pragma once

#include <QString>

namespace wj::db {

class SuiteDatabase;

// While it lives, a commit on an SQLite connection in WAL mode leaves its
// pages in the log instead of copying them into the database file on the
// committing thread (SQLite's checkpoint after a commit); when it ends, a
// connection of its own copies them on a thread of its own, as a passive
// checkpoint that waits on nobody. The data is safe once in the log: a kill
// before the copy loses nothing. For a transaction of hundreds of megabytes,
// whose copy would otherwise hold the operator for seconds after the commit.
// Closing the connection waits for the copy. Nothing changes on PostgreSQL
// nor on a database without a log.
class CheckpointAside
{
public:
    explicit CheckpointAside(SuiteDatabase& db);
    ~CheckpointAside();
    CheckpointAside(const CheckpointAside&) = delete;
    CheckpointAside& operator=(const CheckpointAside&) = delete;

private:
    SuiteDatabase& m_db;
    QString m_file; // the database file, empty when nothing is put aside
    int m_pages = 0; // the connection's own log size that starts a checkpoint
};

// Waits until the background checkpoints CheckpointAside started for the
// connection are done; its close calls it.
void waitForCheckpoints(const SuiteDatabase& db);

} // namespace wj::db
