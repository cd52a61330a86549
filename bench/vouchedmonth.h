#pragma once

// A benchmark's month as the clerk leaves it before booking, paying out or
// closing it: calculated with the settings as they stand, then summed. Every
// such step asks the month's gate first and refuses a month that is not.
#include "payroll/monthgate.h"
#include "platform/db/suitedatabase.h"
#include "shell/calcstate.h"

#include <QString>

namespace wj::bench {

// The failure's text; empty once the month is vouched for.
inline QString vouchMonth(db::SuiteDatabase& db, const QString& category, int month)
{
    // The marks' rows as a category's set-up makes them.
    if (const Status seeded = shell::seedCalcState(db, category); !seeded.ok())
        return seeded.error().text();
    if (const Status marked = payroll::recordCalculated(db, category, month, true); !marked.ok())
        return marked.error().text();
    return {};
}

} // namespace wj::bench
