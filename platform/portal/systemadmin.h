#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/serverlocation.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace wj::portal {

// Sets up the system database: operators, account years, grants, rights and
// calendars. Used by the demo data and by tests; every call runs in one
// transaction, so a refused call changes nothing.
class SystemAdmin
{
public:
    SystemAdmin() = default;
    SystemAdmin(const SystemAdmin&) = delete;
    SystemAdmin& operator=(const SystemAdmin&) = delete;

    // Opens (creating the data folder, file or schema when missing) and brings the
    // system database of the server field up to date.
    bool open(const QString& server);
    void close() { m_db.close(); }
    db::SuiteDatabase& database() { return m_db; }
    const ServerLocation& location() const { return *m_where; }
    QString lastError() const { return m_error; }

    bool createUser(const QString& userId, const QString& userName, const QString& password);
    // An operator a scenario program makes for its own runs, marked as such.
    bool createProgramUser(const QString& userId, const QString& userName, const QString& password);
    // Whether the operator (any letter case) is one a scenario program made;
    // false when there is none or it is unreadable.
    bool isProgramUser(const QString& userId);
    bool setPassword(const QString& userId, const QString& password);
    bool setUserDisabled(const QString& userId, bool disabled);

    // An account year; the account database's file or schema name defaults to
    // ServerLocation::defaultAccountDatabase. A later year of an account takes the
    // account's supervisor along, and without a name of its own the name of the
    // account's latest year; the name is that year's alone.
    bool createAccountYear(const QString& accountId, const QString& accountName, int year,
                           const QString& database = {});
    // Lets the operator enter the account year.
    bool grantAccountYear(const QString& userId, const QString& accountId, int year);
    // The supervisor (cAcc_Master) of every year of the account: enters each and holds every right.
    bool makeSupervisor(const QString& userId, const QString& accountId);
    bool grantRights(const QString& userId, const QString& accountId, int year, const QStringList& functionIds);
    // Twelve periods, one per calendar month of the year.
    bool createPeriods(const QString& accountId, int year);
    bool addConflict(const QString& functionId, const QString& otherId);

    // Whether the operator (any letter case) or the account year is there; false when unreadable.
    bool userExists(const QString& userId);
    bool accountYearExists(const QString& accountId, int year);
    // Whether the account has any year; false when unreadable.
    bool accountExists(const QString& accountId);

private:
    bool fail(const QString& text);
    bool insertUser(const QString& userId, const QString& userName, const QString& password, bool program);

    db::SuiteDatabase m_db;
    std::optional<ServerLocation> m_where;
    QString m_error;
};

} // namespace wj::portal
