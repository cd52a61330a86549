#pragma once

#include "platform/core/result.h"
#include "platform/db/suitedatabase.h"
#include "reports/manager/itemlist.h"

#include <QString>

namespace wj::reports {

// Another account year's database of the operator's account (last year's, for
// the growth analysis and the January change reports), reached through the
// portal's parameter 10 under the operator's login, on a connection of its
// own: no SQL crosses years. The connection is closed with this object.
class OtherYearDatabase
{
public:
    explicit OtherYearDatabase(AccountParameter parameter10);
    ~OtherYearDatabase();
    OtherYearDatabase(const OtherYearDatabase&) = delete;
    OtherYearDatabase& operator=(const OtherYearDatabase&) = delete;

    // Opens the year's database, releasing one opened before. On failure
    // nothing is open: Refused when the portal gives no such account year,
    // else the database's reason.
    Status open(const QString& account, int year);
    void release();
    bool isOpen() const { return m_db.isOpen(); }

    db::SuiteDatabase& database() { return m_db; }
    QString account() const { return m_account; }
    int year() const { return m_year; }

private:
    AccountParameter m_parameter10;
    db::SuiteDatabase m_db;
    QString m_account;
    int m_year = 0;
};

} // namespace wj::reports
