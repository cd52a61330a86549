#pragma once

#include "platform/core/result.h"
#include "platform/db/suitedatabase.h"

#include <QString>

#include <functional>

namespace wj::closing {

// PortalLogin.Parameter with code 10: the text account id + year becomes that
// year's account connection; false when the portal knows no such year.
using AccountYearParameter = std::function<bool(QString& accountAndYear)>;

// Next year's account database, reached only through the portal, on a
// connection of its own: the year-end brings it up to the module's schema
// there and reads what it must know before it writes. The writing itself
// runs on the current year's connection, which names next year as place():
// the schema of the same PostgreSQL database, or the SQLite file attached.
class NextYearDatabase
{
public:
    explicit NextYearDatabase(AccountYearParameter parameter10);
    ~NextYearDatabase();
    NextYearDatabase(const NextYearDatabase&) = delete;
    NextYearDatabase& operator=(const NextYearDatabase&) = delete;

    // Opens the account year beside current's. Refused when the portal gives
    // no such year, or one that the current connection cannot reach in the
    // same statement (another server, the same file or schema); otherwise the
    // database's reason when it cannot be opened.
    Status open(const QString& account, int year, const db::SuiteDatabase& current);
    void release();
    bool isOpen() const { return m_db.isOpen(); }

    db::SuiteDatabase& database() { return m_db; }
    // SQLite: the file to attach; PostgreSQL: the schema, a plain identifier.
    QString place() const { return m_place; }

private:
    AccountYearParameter m_parameter10;
    db::SuiteDatabase m_db;
    QString m_place;
};

} // namespace wj::closing
