#include "shell/accountschema.h"

#include "platform/db/suitedatabase.h"
#include "shell/grade.h"
#include "shell/layoutstore.h"
#include "shell/printstore.h"

#include <QList>

#include <memory>
#include <utility>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

QList<std::pair<QString, std::shared_ptr<db::Migrator>>>& components()
{
    static QList<std::pair<QString, std::shared_ptr<db::Migrator>>> list;
    return list;
}

} // namespace

db::Migrator& accountMigrator(const QString& component)
{
    for (auto& [name, migrator] : components())
        if (name == component)
            return *migrator;
    components().append({component, std::make_shared<db::Migrator>(component)});
    return *components().last().second;
}

Status migrateAccountDatabase(db::SuiteDatabase& db)
{
    for (auto& [name, migrator] : components())
        if (Status s = migrator->migrate(db); !s.ok())
            return s;
    return {};
}

void registerShellSchema()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    accountMigrator(u"shell"_s)
        .tables(1, u"account rows"_s, {waAccountTable()})
        .tables(2, u"grid layouts"_s, LayoutStore::tables())
        .step(3, u"print settings of every print-table number"_s, [](db::SuiteDatabase& db) -> Status {
            // printex belongs to the suite; an account without it has nothing to seed.
            if (!db.tableExists(u"printex"_s))
                return {};
            return PrintStore::seedPrintex(db);
        });
}

} // namespace wj::shell
