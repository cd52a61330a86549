#pragma once

#include "setup/seeding.h"

#include <QString>
#include <functional>

namespace wj::shell {
struct Grade;
struct Session;
} // namespace wj::shell

namespace wj::setup {

// What the options need of the payroll items, which this library cannot link:
// the items library fills these at start-up. Unset hooks are passed over.
struct OptionItemHooks
{
    // Gives the category its fixed items 4 and 5 (small change) and 6 (tax)
    // when the options ask for them and it lacks them, each at the end of its
    // item order, with their payroll-table columns when missing.
    std::function<bool(db::SuiteDatabase& db, const QString& grade, const SeedOptions& options,
                       QString* error)>
        ensureFixedItems;
    // Applies the category's items as the item set-up's confirmation does
    // (totals, columns, formulas), for a category open with grade's settings.
    std::function<bool(db::SuiteDatabase& db, const shell::Grade& grade, const shell::Session& session,
                       bool singleCategory, QString* error)>
        reapplyItems;
};

OptionItemHooks& optionItemHooks();

} // namespace wj::setup
