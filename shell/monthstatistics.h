#pragma once

#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// Before the statements that read a category's month in bulk (its
// calculation, 工资变动's grid and 数据替换, the person list and its replace,
// the pay-out lists, an import or a copy judging and rewriting its persons):
// the statistics of the payroll rows and the person file gathered where they
// would misjudge the month, as rows written in bulk since leave them (a
// month-end's new month, an earlier import's persons). The statements are
// planned to need none (db::LinearJoins); with them their plans are cheaper.
// Inside a transaction, and where the role may not analyse, nothing happens.
void freshenMonthStatistics(db::SuiteDatabase& db, const QString& category, int month);

} // namespace wj::shell
