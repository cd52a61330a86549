#pragma once

#include "platform/core/result.h"
#include "platform/db/suitedatabase.h"

#include <QString>

namespace wj::shell {

// The run's temporary database: an SQLite file "ZmWATemp" + run tag + ".db" in
// the per-user cache folder, readable by its owner only. An old file of the
// same name is replaced; the file goes when the run ends.
class RunTempDatabase
{
public:
    RunTempDatabase() = default;
    ~RunTempDatabase();
    RunTempDatabase(const RunTempDatabase&) = delete;
    RunTempDatabase& operator=(const RunTempDatabase&) = delete;

    // folder empty: the per-user cache folder.
    Status create(const QString& sessionTag, const QString& folder = QString());
    void closeAndDelete();

    static QString fileName(const QString& sessionTag);
    static QString defaultFolder();
    QString path() const { return m_path; }
    db::SuiteDatabase& db() { return m_db; }
    bool isOpen() const { return m_db.isOpen(); }

private:
    db::SuiteDatabase m_db;
    QString m_path;
};

} // namespace wj::shell
