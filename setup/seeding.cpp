#include "setup/seeding.h"

#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "setup/schema.h"
#include "shell/calcstate.h"

#include <utility>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

using Entry = std::pair<QString, CategorySeeder>;

QList<Entry>& seeders()
{
    static QList<Entry> list;
    return list;
}

bool failWith(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

void registerCategorySeeder(const QString& name, CategorySeeder seeder)
{
    for (Entry& e : seeders()) {
        if (e.first == name) {
            e.second = std::move(seeder);
            return;
        }
    }
    seeders().append({name, std::move(seeder)});
}

void unregisterCategorySeeder(const QString& name)
{
    seeders().removeIf([&](const Entry& e) { return e.first == name; });
}

QStringList categorySeederNames()
{
    QStringList names;
    for (const Entry& e : seeders())
        names << e.first;
    return names;
}

bool SeedGrade(db::SuiteDatabase& db, const QString& grade, const SeedOptions& options, QString* error)
{
    db::Transaction tx(db);
    if (!ensureTables(db, setupTables(), error) || !shell::seedCalcState(db, grade, error))
        return false;
    // A copy: a seeder that registers another must not disturb this walk.
    const QList<Entry> list = seeders();
    for (const Entry& e : list) {
        QString why;
        if (!e.second || !e.second(db, grade, options, &why))
            return failWith(error, e.first + u": "_s + why);
    }
    return tx.commit() || failWith(error, db.lastError());
}

bool insertMissingRows(db::SuiteDatabase& db, const QString& table, const QStringList& columns,
                       int keyColumns, const QList<QVariantList>& rows, QString* error)
{
    if (!db::ident::isPlainIdentifier(table) || keyColumns < 1 || keyColumns > columns.size())
        return failWith(error, u"bad seed table "_s + table);
    for (const QString& c : columns)
        if (!db::ident::isPlainIdentifier(c))
            return failWith(error, u"bad seed column "_s + c);

    QStringList keyTests;
    for (int i = 0; i < keyColumns; ++i)
        keyTests << columns.at(i) + u" = ?"_s;
    const QString probe = u"SELECT 1 FROM "_s + table + u" WHERE "_s + keyTests.join(u" AND "_s);
    const QString insert = u"INSERT INTO "_s + table + u" ("_s + columns.join(u", "_s) + u") VALUES ("_s +
                           QStringList(columns.size(), u"?"_s).join(u", "_s) + u')';
    for (const QVariantList& row : rows) {
        if (row.size() != columns.size())
            return failWith(error, u"bad seed row for "_s + table);
        if (db.exists(probe, row.mid(0, keyColumns)))
            continue;
        if (!db.execute(insert, row))
            return failWith(error, table + u": "_s + db.lastError());
    }
    return true;
}

} // namespace wj::setup
