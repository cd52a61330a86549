#pragma once

#include "platform/core/result.h"
#include "shell/monthwrite.h"
#include "shell/notifier.h"

#include <QString>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

// May a month's figures be booked or closed? The one answer every consumer
// asks: the allocation and its vouchers, the month-end and the year-end, the
// category summary, the bank file, the scenario programs, and the reports and
// money-out lists that warn.
namespace wj::payroll {

enum class MonthVerdict
{
    Vouched,
    // Never calculated since its rows or its settings last changed: the
    // calculated mark is off, or its record no longer matches the settings.
    NotCalculated,
    // Calculated, but not summed since.
    NotSummed,
};

// The verdict on a category's month, read in the caller's transaction: on
// PostgreSQL the category's row and the month's marks are held until it ends
// (outside a transaction, for a warning, nothing is held),
// so that a write or a month-end elsewhere waits for the caller and nothing
// changes under a booking the verdict allowed. A closed month is vouched for
// as it was closed; a month without an active row as it stands (nothing to
// calculate or sum). A month without marks is not calculated.
Result<MonthVerdict> monthVerdict(db::SuiteDatabase& db, const shell::MonthScope& month);

// The warning of a refused month, the month-end's own; category: named in
// front where several categories are involved.
QString monthRefusalText(MonthVerdict verdict, const QString& category = {});

// The verdict told: nothing for a vouched month, else the warning (warning
// icon, "工资管理") or the reason it could not be read (error icon). True
// when vouched.
bool monthVouched(db::SuiteDatabase& db, const shell::MonthScope& month, shell::Notifier& notifier,
                  const QString& category = {});

// Only the calculation's side of the verdict, for the lists that warn and go
// on: true unless the month is not calculated, whose warning is told.
bool monthCalculated(db::SuiteDatabase& db, const shell::MonthScope& month, shell::Notifier& notifier);

// The month's calculated mark set with the record of the settings as they
// stand (and its summed mark when given): a loaded scenario's month, which
// declares its rows calculated as they are. In the caller's transaction.
Status recordCalculated(db::SuiteDatabase& db, const QString& category, int month,
                        std::optional<bool> summed = std::nullopt);

} // namespace wj::payroll
