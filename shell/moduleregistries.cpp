/*
 * Stores what the subsystems register in lists of names and values, searched from the front,
 * because the order of first registration is the order of use. Hooks and seeders given again under
 * a name are replaced, while a migrator asked for again is handed back as the same object, so
 * further steps join the earlier ones.
 */
#include "shell/moduleregistries.h"

#include "platform/db/suitedatabase.h"

namespace wj::shell {

namespace {

template<typename T> void putNamed(QList<std::pair<QString, T>>& list, const QString& name, T value)
{
    for (auto& entry : list)
        if (entry.first == name) {
            // Replaced in place, not removed and appended: after A, B and A again the order is
            // still A, B.
            entry.second = std::move(value);
            return;
        }
    list.append({name, std::move(value)});
}

template<typename T> QStringList namesOf(const QList<std::pair<QString, T>>& list)
{
    QStringList names;
    for (const auto& entry : list)
        names << entry.first;
    return names;
}

} // namespace

void StartUpHooks::whenMainWindowReady(const QString& name, Hook hook)
{
    putNamed(mainWindowReady, name, std::move(hook));
}

db::Migrator& ModuleRegistries::accountMigrator(const QString& component)
{
    for (auto& [name, migrator] : m_migrators)
        if (name == component)
            return *migrator;
    m_migrators.append({component, std::make_shared<db::Migrator>(component)});
    return *m_migrators.last().second;
}

QStringList ModuleRegistries::migratorComponents() const
{
    return namesOf(m_migrators);
}

Status ModuleRegistries::migrateAccountDatabase(db::SuiteDatabase& db) const
{
    // The first failure ends the run and is returned; components named later are not tried.
    for (const auto& [name, migrator] : m_migrators)
        if (Status s = migrator->migrate(db); !s.ok())
            return s;
    return {};
}

void ModuleRegistries::addCategorySeeder(const QString& name, CategorySeeder seeder)
{
    putNamed(m_seeders, name, std::move(seeder));
}

QStringList ModuleRegistries::categorySeederNames() const
{
    return namesOf(m_seeders);
}

} // namespace wj::shell
