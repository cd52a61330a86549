/*
 * Fills a category's starting rows: missing tables are created, the calculation state is written,
 * then the registered seeders run one after the other on the same database handle. The first error
 * ends the run and goes back to the caller as a Status. Seeders can write their rows with the
 * insert helper below, which skips keys already present and so lets a seeding be repeated.
 */
#include "setup/seeding.h"

#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "setup/schema.h"
#include "shell/calcstate.h"

#include <utility>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

Status SeedGrade(db::SuiteDatabase& db, const shell::ModuleRegistries& registries, const QString& grade,
                 const SeedOptions& options)
{
    return db::withTransaction(db, [&]() -> Status {
        if (Status s = ensureTables(db, setupTables()); !s.ok())
            return s;
        if (Status s = shell::seedCalcState(db, grade); !s.ok())
            return s;
        // A copy: a seeder that registers another must not disturb this walk.
        const QList<std::pair<QString, CategorySeeder>> list = registries.categorySeeders();
        for (const auto& e : list) {
            // An entry without a callable fails the whole seeding instead of being passed over.
            if (!e.second)
                return Error::invalid(e.first + u": no seeder"_s);
            // The entry's name goes in front of the message so that the caller can tell which
            // seeder failed; an empty message leaves the name alone, without a dangling colon.
            if (Status s = e.second(db, grade, options); !s.ok())
                return s.error().withMessage(
                    s.error().message.isEmpty() ? e.first : e.first + u": "_s + s.error().message);
        }
        return {};
    });
}

Status insertMissingRows(db::SuiteDatabase& db, const QString& table, const QStringList& columns,
                         int keyColumns, const QList<QVariantList>& rows)
{
    // Names cannot be bound as parameters and are spliced into the SQL, hence the identifier test.
    // With keyColumns 0 the WHERE clause below would be empty.
    if (!db::ident::isPlainIdentifier(table) || keyColumns < 1 || keyColumns > columns.size())
        return Error::invalid(u"bad seed table "_s + table);
    for (const QString& c : columns)
        if (!db::ident::isPlainIdentifier(c))
            return Error::invalid(u"bad seed column "_s + c);
    QStringList keyTests;
    for (int i = 0; i < keyColumns; ++i)
        keyTests << columns.at(i) + u" = ?"_s;
    const QString probe = u"SELECT 1 FROM "_s + table + u" WHERE "_s + keyTests.join(u" AND "_s);
    const QString insert = u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s +
                           QStringList(columns.size(), u"?"_s).join(u", "_s) + u')';
    // No transaction is opened here: rows inserted before a failing one go away only if the
    // caller's transaction rolls back.
    for (const QVariantList& row : rows) {
        if (row.size() != columns.size())
            return Error::invalid(u"bad seed row for "_s + table);
        const Result<bool> there = db.exists(probe, row.mid(0, keyColumns));
        if (!there.ok())
            return there.error().withMessage(table);
        if (there.value())
            continue;
        if (const db::ExecResult r = db.execute(insert, row); !r)
            return r.failure().withMessage(table);
    }
    return {};
}

} // namespace wj::setup
