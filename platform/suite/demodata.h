#pragma once

#include "platform/core/result.h"

namespace wj::db {
class SuiteDatabase;
}

namespace wj::suite {

// Fills an empty account database with what the suite would have put there
// before payroll starts: departments in two levels, currencies, ledger periods,
// employees, report and print settings, and the payroll start date.
Status createDemoAccount(db::SuiteDatabase& db, int year);

} // namespace wj::suite
