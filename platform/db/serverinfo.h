#pragma once

#include <QString>

namespace wj::db {

class SuiteDatabase;

// The database server's own version text ("3.40.1", "15.6 …"); empty when it cannot be asked.
QString serverVersion(SuiteDatabase& db);

} // namespace wj::db
