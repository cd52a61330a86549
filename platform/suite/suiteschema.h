#pragma once

#include "platform/core/result.h"
#include "platform/db/schema.h"

#include <QList>

namespace wj::db {
class SuiteDatabase;
}

// The suite's own tables of an account database that the payroll module reads
// or updates. In the suite they belong to other modules; here the account
// creator and the tests make them.
namespace wj::suite {

QList<db::TableDef> accountTables();

// Creates the suite tables (those missing) in an account database.
Status createAccountTables(db::SuiteDatabase& db);

} // namespace wj::suite
