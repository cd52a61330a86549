#pragma once

#include "platform/db/migrator.h"

#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// The module's tables of an account database, declared by each subsystem under
// its own component. Subsystems add their steps when the module starts; start-up
// then creates or upgrades the account database once.
db::Migrator& accountMigrator(const QString& component);

// Runs every component's steps, in the order the components were first named.
Status migrateAccountDatabase(db::SuiteDatabase& db);

// The shell's own tables (WA_account).
void registerShellSchema();

} // namespace wj::shell
