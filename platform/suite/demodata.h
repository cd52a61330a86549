#pragma once

#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::suite {

// Fills an empty account database with what the suite would have put there
// before payroll starts: departments in two levels, currencies, ledger periods,
// employees, report and print settings, and the payroll start date.
bool createDemoAccount(db::SuiteDatabase& db, int year, QString* error = nullptr);

} // namespace wj::suite
