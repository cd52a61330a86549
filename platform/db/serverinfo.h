#pragma once

#include "platform/core/result.h"

#include <QDate>
#include <QString>

namespace wj::db {

class SuiteDatabase;

// The database server's own version text ("3.40.1", "15.6 …"); empty when it cannot be asked.
QString serverVersion(SuiteDatabase& db);

// The database server's current date (the embedded database: the machine's local date).
Result<QDate> serverDate(SuiteDatabase& db);

} // namespace wj::db
