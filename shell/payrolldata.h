#pragma once

#include "shell/windowregistry.h"

#include <QString>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// What the shell asks about persons and their monthly payroll rows. Those
// tables belong to the item subsystem, which registers the answers when the
// module starts; unanswered, there are none.
namespace dataHooks {
// The category has payroll rows in some month.
inline constexpr Hook<bool(db::SuiteDatabase&, const QString& category)> PayrollRows{u"WA_WjData.Rows"};
// The category has rows of active persons (not transferred out, pay not
// stopped) in the month, or in any month when none is given.
inline constexpr Hook<bool(db::SuiteDatabase&, const QString& category, std::optional<int> month)> ActivePayrollRows{
    u"WA_WjData.ActiveRows"};
// Some category has a person.
inline constexpr Hook<bool(db::SuiteDatabase&)> AnyPerson{u"WA_Psn.Any"};
} // namespace dataHooks

// The answers, one set for the process.
WindowRegistry& payrollData();

// The registered answer, or no.
bool hasPayrollRows(db::SuiteDatabase& db, const QString& category);
bool hasActivePayrollRows(db::SuiteDatabase& db, const QString& category, std::optional<int> month = std::nullopt);
bool hasAnyPerson(db::SuiteDatabase& db);

} // namespace wj::shell
