#include "setup/schema.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/accountschema.h"
#include "shell/calcstate.h"
#include "shell/grade.h"

#include <utility>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;

db::TableDef waDeptTable()
{
    return db::TableDef(u"WA_Dept"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cDept_Num"_s, 20).required())
        .key({u"cWjGradeNum"_s, u"cDept_Num"_s});
}

db::TableDef waCurrencyTable()
{
    return db::TableDef(u"WA_currency"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cHLDate"_s, 10).required())
        .col(ColumnDef::amount(u"iFlat"_s, 6))
        .key({u"cWjGradeNum"_s, u"cHLDate"_s});
}

QList<db::TableDef> setupTables()
{
    return {shell::waAccountTable(), waDeptTable(), shell::calcStateTable(), waCurrencyTable()};
}

bool ensureTables(db::SuiteDatabase& db, const QList<db::TableDef>& tables, QString* error)
{
    for (const db::TableDef& t : tables) {
        if (db.tableExists(t.name))
            continue;
        if (!db.createTable(t, true)) {
            if (error)
                *error = t.name + u": "_s + db.lastError();
            return false;
        }
    }
    return true;
}

bool createTables(db::SuiteDatabase& db, const QList<db::TableDef>& tables, QString* error)
{
    db::Transaction tx(db);
    if (!ensureTables(db, tables, error))
        return false;
    if (tx.commit())
        return true;
    if (error)
        *error = db.lastError();
    return false;
}

bool createSetupTables(db::SuiteDatabase& db, QString* error)
{
    return createTables(db, setupTables(), error);
}

void registerSchema()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    // WA_account is the shell's: it exists before any category does.
    shell::accountMigrator(u"setup"_s)
        .tables(1, u"category departments and calculation state"_s, {waDeptTable(), shell::calcStateTable()})
        .tables(2, u"exchange rates of categories"_s, {waCurrencyTable()});
}

} // namespace wj::setup
