#pragma once

#include "platform/db/dialect.h"

#include <QString>

#include <optional>

namespace wj::portal {

// Where the system database and the account databases of one login live, read
// from the login's server field:
//   empty            SQLite files in the data folder ($WA_DATA, else ~/.local/share/wa)
//   a folder         SQLite files in that folder
//   postgresql://…   that server: schema "zmsystem" (or the URL's own schema=) for the
//                    system database, one schema per account year
class ServerLocation
{
public:
    // nullopt with a reason when the field names neither a folder nor a server URL.
    static std::optional<ServerLocation> parse(const QString& serverField, QString* error = nullptr);
    static QString defaultDataFolder();

    db::Backend backend() const { return m_backend; }
    bool isSqlite() const { return m_backend == db::Backend::Sqlite; }

    QString dataFolder() const { return m_folder; }
    QString systemSchema() const { return m_systemSchema; }
    QString systemConnection() const;
    // True when a system database may be there; a PostgreSQL server is asked only by opening it.
    bool systemDatabaseMayExist() const;

    // The connection description of an account database stored as a file name
    // (SQLite, relative to the data folder) or a schema name (PostgreSQL).
    QString accountConnection(const QString& database) const;
    // A private system schema keeps its account schemas private as well, so that
    // several systems can share one PostgreSQL database.
    QString defaultAccountDatabase(const QString& accountId, int year) const;

    // Folder of the lock files that mark the live runs of an SQLite system database.
    QString runLockFolder() const;

private:
    db::Backend m_backend = db::Backend::Sqlite;
    QString m_folder;
    QString m_baseUrl;
    QString m_systemSchema;
};

// Account ids become parts of file and schema names: letters and digits only.
bool isValidAccountId(const QString& accountId);

} // namespace wj::portal
