#pragma once

#include "platform/core/result.h"

#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payroll {

// What a category's month calculates with besides its rows, as one digest:
// the category's switches (tax withheld, small change and its unit, currency),
// its items with their names, types, lengths and decimals (and the withheld
// tax's, which the tax rule rounds to), its formulas in calculation order, the
// tax base item and deductions, the tax brackets, the month's exchange rate,
// which currency is the local one and how each converts, and the person
// categories and departments by name
// where a formula names 人员类别 or 部门 (a formula finds them by name).
//
// A calculation of the month keeps it with its mark; the month counts as
// calculated only while the settings still give the same digest, whatever path
// changed them. A digest is compared only with one taken of the same database.
Result<QString> calculationRecord(db::SuiteDatabase& db, const QString& category, int month);

} // namespace wj::payroll
