#pragma once

#include "platform/core/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

// What the historical-data function may offer of other account years, read
// from the system database under the operator's own identity.
namespace wj::portal::sysdb {

// Accounts whose payroll module was in use on the date, in id order, limited to
// those with a year the user may enter with a payroll right (an id beginning
// "WA"), as the account's supervisor or as a holder of 'Admin'.
QStringList payrollAccountsInUse(db::SuiteDatabase& db, const QDate& date, const QString& userId);
// The account's payroll years the user may enter, in order; after a closed last
// year the following year too.
QList<int> payrollYears(db::SuiteDatabase& db, const QString& accountId, const QString& userId);
// Every year the system database registers for the account, in order.
Result<QList<int>> accountYears(db::SuiteDatabase& db, const QString& accountId);
// The first day of the year's last period; invalid when the year has none.
QDate lastPeriodBegin(db::SuiteDatabase& db, const QString& accountId, int year);

} // namespace wj::portal::sysdb
