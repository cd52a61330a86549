/*
 * Requests fresh statistics on two tables ahead of a bulk read.
 */
#include "shell/monthstatistics.h"

#include "platform/db/statistics.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

void freshenMonthStatistics(db::SuiteDatabase& db, const QString& category, int month)
{
    db::analyseBeforeRead(db, u"WA_WjData"_s, {{u"cWjGradeNum"_s, category}, {u"iMonth"_s, month}});
    // Persons are narrowed by category alone; the month applies to the payroll rows.
    db::analyseBeforeRead(db, u"WA_psn"_s, {{u"cWjGradeNum"_s, category}});
}

} // namespace wj::shell
