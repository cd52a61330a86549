#pragma once

#include "shell/monthwrite.h"

#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// What a report of a month's summary says above its figures when the month's
// gate refuses the month (not calculated or not summed since its rows or
// settings changed): the gate's warning on one line. Empty for a vouched month;
// a month whose marks cannot be read says that.
QString summaryMonthNotice(db::SuiteDatabase& db, const shell::MonthScope& month);

} // namespace wj::reports
