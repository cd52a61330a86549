#pragma once

#include "platform/core/result.h"
#include "shell/moduleregistries.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

using SeedOptions = shell::SeedOptions;
using CategorySeeder = shell::CategorySeeder;

// Seeds a category: its calculation state, then every seeder of registries in
// the order of registration, all in one transaction, so that a failure leaves
// none of the rows. Rows the category already has stay as they are.
Status SeedGrade(db::SuiteDatabase& db, const shell::ModuleRegistries& registries, const QString& grade,
                 const SeedOptions& options);

// For seeders: inserts the rows whose first keyColumns values are not in the
// table yet. Table and column names come from the seeder's own fixed lists.
Status insertMissingRows(db::SuiteDatabase& db, const QString& table, const QStringList& columns,
                         int keyColumns, const QList<QVariantList>& rows);

} // namespace wj::setup
