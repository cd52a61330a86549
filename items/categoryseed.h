#pragma once

#include "setup/seeding.h"

#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

// The fixed items a new category starts with, in this order: the three totals;
// this month's and last month's small change when it carries small change; the
// withheld tax when it withholds tax. Only the items the category lacks are
// added. Creates the item tables when the account has none yet.
Status seedCategoryItems(db::SuiteDatabase& db, const QString& grade, const setup::SeedOptions& options);

// Puts seedCategoryItems among the seeders of a new category.
inline void registerSeeders(shell::ModuleRegistries& registries)
{
    registries.addCategorySeeder(QStringLiteral("items"), seedCategoryItems);
}

} // namespace wj::items
