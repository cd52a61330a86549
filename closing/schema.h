#pragma once

#include "platform/core/result.h"
#include "platform/db/schema.h"

#include <QList>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class ModuleRegistries;
}

namespace wj::closing {

// WA_JKSet (one row per data interface, its id unique over the account, its
// name unique in its category whatever the letter case) and WA_JKItemSet (its
// columns, keyed by interface and position).
QList<db::TableDef> interfaceTables();

// The tables and the name index, when missing; safe to run again.
Status ensureInterfaceTables(db::SuiteDatabase& db);

// Adds the data interface's tables to the module's account schema.
void registerSchema(shell::ModuleRegistries& registries);

} // namespace wj::closing
