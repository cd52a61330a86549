#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::portal {

// One accounting period of an account year.
struct CalendarPeriod
{
    int period = 0; // 1..12
    QDate begin;
    QDate end;
    // The accounting year, a point and the period as two digits ("2005.03"):
    // callers take the first four characters as the year and the last two as the month.
    QString text;
};

// Reads "2005-03-15", "2005-3-5", "2005/03/15" or "2005.3.15"; an invalid QDate otherwise.
QDate parseDateText(const QString& text);

// Queries on the system database that the login object and the services share.
namespace sysdb {

QList<CalendarPeriod> periods(db::SuiteDatabase& db, const QString& accountId, int year);
// The period of any year of the account that contains the date; period 0 when none does.
CalendarPeriod periodContaining(db::SuiteDatabase& db, const QString& accountId, const QDate& date);
// The account year's supervisor (cAcc_Master) or a holder of the right 'Admin' there.
bool isSupervisor(db::SuiteDatabase& db, const QString& accountId, int year, const QString& userId);
QStringList rights(db::SuiteDatabase& db, const QString& accountId, int year, const QString& userId);
bool hasRight(db::SuiteDatabase& db, const QString& accountId, int year, const QString& userId,
              const QString& functionId);

} // namespace sysdb
} // namespace wj::portal
