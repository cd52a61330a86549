#pragma once

#include "platform/core/result.h"
#include "platform/db/migrator.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

class ModuleRun;
struct Grade;
struct Session;

// How a category starts: with income tax withheld, with small change carried.
// Kept here, below the set-up, because the registries hold the seeders that take it.
struct SeedOptions
{
    bool withholdTax = false;
    bool carrySmallChange = false;
};

// Writes one subsystem's starting rows of a category: only the rows it lacks, so
// that running it again adds nothing. The failure keeps the driver's reason.
using CategorySeeder =
    std::function<Status(db::SuiteDatabase& db, const QString& grade, const SeedOptions& options)>;

// Windows of the set-up subsystem that start-up shows, so that start-up does not
// depend on them.
struct StartUpHooks
{
    using Hook = std::function<void(ModuleRun&)>;

    // The account set-up wizard, modal; false when the operator cancelled it.
    std::function<bool(ModuleRun&)> accountWizard;
    // The open-or-create chooser, modal.
    Hook chooser;
    // Gives the single category every department.
    Hook fillSingleGradeDepts;
    // Each runs once the main window exists, in the order first named:
    // subsystems register their windows with it. A name given again replaces its
    // hook, so a subsystem installed twice still registers its windows once.
    QList<std::pair<QString, Hook>> mainWindowReady;

    void whenMainWindowReady(const QString& name, Hook hook);
};

// What the options need of the payroll items and the calculation, which the
// set-up cannot link: those fill these when they register. Unset hooks are
// passed over.
struct OptionItemHooks
{
    // Gives the category its fixed items 4 and 5 (small change) and 6 (tax)
    // when the options ask for them and it lacks them, each at the end of its
    // item order, with their payroll-table columns when missing.
    std::function<Status(db::SuiteDatabase& db, const QString& grade, const SeedOptions& options)>
        ensureFixedItems;
    // Applies the category's items as the item set-up's confirmation does
    // (totals, columns, formulas), for a category open with grade's settings.
    std::function<Status(db::SuiteDatabase& db, const Grade& grade, const Session& session,
                         bool singleCategory)>
        reapplyItems;
    // What a category's month calculates with besides its rows, as one digest
    // (the calculation's record): a save that leaves it as it was for every
    // marked month takes no mark. Unset, a save takes the open months' marks.
    std::function<Result<QString>(db::SuiteDatabase& db, const QString& grade, int month)> calculationRecord;
};

// Everything the subsystems register when the module starts: the account
// database's migrators by component, the seeders of a new category, the
// start-up's windows and the option-item hooks. One module run owns one;
// a program or test that needs them builds its own, so nothing registered for
// one run reaches another.
//
// Registering a subsystem twice into one object is harmless: a migrator step
// given again under its version replaces the first, a seeder or a main-window
// hook given again under its name replaces the first, and a hook assigned again
// is the same hook.
class ModuleRegistries
{
public:
    ModuleRegistries() = default;
    ModuleRegistries(const ModuleRegistries&) = delete;
    ModuleRegistries& operator=(const ModuleRegistries&) = delete;
    ModuleRegistries(ModuleRegistries&&) = default;
    ModuleRegistries& operator=(ModuleRegistries&&) = default;

    // The module's tables of an account database under one component; the
    // components migrate in the order they were first named.
    db::Migrator& accountMigrator(const QString& component);
    QStringList migratorComponents() const;
    // Creates or upgrades the account database: every component's steps.
    Status migrateAccountDatabase(db::SuiteDatabase& db) const;

    // A seeder of new categories; a name registered again replaces its seeder
    // and keeps its place.
    void addCategorySeeder(const QString& name, CategorySeeder seeder);
    const QList<std::pair<QString, CategorySeeder>>& categorySeeders() const { return m_seeders; }
    QStringList categorySeederNames() const;

    StartUpHooks& startUp() { return m_startUp; }
    const StartUpHooks& startUp() const { return m_startUp; }

    OptionItemHooks& optionItems() { return m_optionItems; }
    const OptionItemHooks& optionItems() const { return m_optionItems; }

private:
    // Shared pointers keep a migrator's address while the list grows.
    QList<std::pair<QString, std::shared_ptr<db::Migrator>>> m_migrators;
    QList<std::pair<QString, CategorySeeder>> m_seeders;
    StartUpHooks m_startUp;
    OptionItemHooks m_optionItems;
};

} // namespace wj::shell
