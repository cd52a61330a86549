#pragma once

#include "platform/core/result.h"

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::personnel {

// The index the number checks of the card and of the deletion use: a person's
// payroll rows in any month.
Status createPersonnelIndexes(db::SuiteDatabase& db);

// Registers the schema step of the personnel file with the account migrator.
void registerSchema(shell::ModuleRegistries& registries);

} // namespace wj::personnel
