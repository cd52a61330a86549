#pragma once

#include "setup/seeding.h"

#include <QString>

namespace wj::shell {
class ModuleRegistries;
struct Grade;
struct Session;
} // namespace wj::shell

namespace wj::items {

// The fixed items the options ask for (4 and 5 with small change, 6 with
// tax), each added at the end of the category's item order when it lacks it,
// with its payroll-table columns when they are missing.
Status EnsureOptionItems(db::SuiteDatabase& db, const QString& grade, const setup::SeedOptions& options);
// The item set-up's confirmation over the category's items as that window
// loads them with the category open, without a window: totals, columns and
// formulas follow grade.
// A refusal of the confirmation comes back as ErrorKind::Refused with its text.
Status ReapplyItems(db::SuiteDatabase& db, const shell::Grade& grade, const shell::Session& session,
                    bool singleCategory);
// Gives the options of registries these two.
void registerOptionHooks(shell::ModuleRegistries& registries);

} // namespace wj::items
