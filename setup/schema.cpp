/*
 * Describes this module's tables and brings them into an account database. The table functions
 * only build definitions; the database changes when ensureTables() or a migration step runs.
 * createSetupTables() creates the whole set at once, while registerSchema() hands the same
 * definitions to the account migrator as numbered steps. Because both ways share them, a column
 * added to a definition also needs a step of its own for databases that already have the table, as
 * steps 4 and 5 show.
 */
#include "setup/schema.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/moduleregistries.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;

// The key is the pair, so a department can belong to several categories but only once to each.
db::TableDef waDeptTable()
{
    return db::TableDef(u"WA_Dept"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cDept_Num"_s, 20).required())
        .key({u"cWjGradeNum"_s, u"cDept_Num"_s});
}

// One rate for each category and cHLDate. iFlat is not required, so a row may exist without a
// rate.
db::TableDef waCurrencyTable()
{
    return db::TableDef(u"WA_currency"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cHLDate"_s, 10).required())
        .col(ColumnDef::amount(u"iFlat"_s, 6))
        .key({u"cWjGradeNum"_s, u"cHLDate"_s});
}

// One row for each category and operator: gradeAdmin() can read a single value, and saveRights()
// has to delete the old row before it inserts.
db::TableDef waAuthTable()
{
    return db::TableDef(u"WA_Auth"_s)
        .col(ColumnDef::text(u"CWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"Iuserid"_s, 20).required())
        .col(ColumnDef::of(u"BgrdAdmin"_s, db::ColumnType::Flag).withDefault(0))
        .key({u"CWjGradeNum"_s, u"Iuserid"_s});
}

// Cauth_code is text because it holds department codes as well as item ids written in digits.
// IauthCls is part of the key so that department "12" and item 12 can stand side by side for one
// operator.
db::TableDef waAuthorityTable()
{
    return db::TableDef(u"WA_Authority"_s)
        .col(ColumnDef::text(u"CWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"Iuserid"_s, 20).required())
        .col(ColumnDef::of(u"IauthCls"_s, db::ColumnType::Int).required())
        .col(ColumnDef::text(u"Cauth_code"_s, 20).required())
        .key({u"CWjGradeNum"_s, u"Iuserid"_s, u"IauthCls"_s, u"Cauth_code"_s});
}

QList<db::TableDef> settingsTables()
{
    const auto small = [](const QString& n) { return ColumnDef::of(n, db::ColumnType::Int); };
    return {
        db::TableDef(u"WA_PsnMsg"_s)
            .col(small(u"iNum"_s).required())
            .col(ColumnDef::text(u"cMsgName"_s, 20))
            .col(small(u"iMsgType"_s).withDefault(3))
            .col(small(u"iOrder"_s))
            .key({u"iNum"_s}),
        // Names are unique without regard to letter case.
        db::TableDef(u"WA_BankName"_s)
            .col(small(u"i_id"_s).required())
            .col(ColumnDef::text(u"cBank_Name"_s, 40))
            .col(ColumnDef::of(u"bAccLen"_s, db::ColumnType::Flag).withDefault(0))
            .col(small(u"iNum_Len"_s))
            .key({u"i_id"_s})
            .index(u"ux_wa_bankname_name"_s, {u"lower(cBank_Name)"_s}, true),
        waCurrencyTable(),
    };
}

// Eight tables. Unlike the migration steps, the list includes WA_account, so createSetupTables()
// also works where that table is still missing.
QList<db::TableDef> setupTables()
{
    return QList<db::TableDef>{shell::waAccountTable(), waDeptTable(), shell::calcStateTable(), waAuthTable(),
                               waAuthorityTable()} +
           settingsTables();
}

// Only the name is checked: an existing table with older columns is left as it is. The first
// failure ends the loop and carries the table's name as its message. No transaction is opened
// here; createTables() adds one, and other callers have to bring their own if they need it.
Status ensureTables(db::SuiteDatabase& db, const QList<db::TableDef>& tables)
{
    for (const db::TableDef& t : tables) {
        if (db.tableExists(t.name))
            continue;
        if (const db::ExecResult r = db.createTable(t, true); !r)
            return r.failure().withMessage(t.name);
    }
    return {};
}

Status createTables(db::SuiteDatabase& db, const QList<db::TableDef>& tables)
{
    return db::withTransaction(db, [&] { return ensureTables(db, tables); });
}

Status createSetupTables(db::SuiteDatabase& db)
{
    return createTables(db, setupTables());
}

// The order of the numbers matters: steps 4 and 5 alter the table that step 1 creates. A later
// change belongs in a new step after 5, not in an edit of an earlier one.
void registerSchema(shell::ModuleRegistries& registries)
{
    // WA_account is the shell's: it exists before any category does.
    registries.accountMigrator(u"setup"_s)
        .tables(1, u"category departments and calculation state"_s, {waDeptTable(), shell::calcStateTable()})
        .tables(2, u"operator data rights"_s, {waAuthTable(), waAuthorityTable()})
        .tables(3, u"additional fields, bank names and exchange rates"_s, settingsTables())
        .step(4, u"the calculated mark's record"_s, [](db::SuiteDatabase& db) -> Status {
            // A mark kept without its record vouches for nothing: the month
            // is calculated again before anything books it.
            const QString table = shell::calcStateTable().name;
            // Step 1 builds the table from the current definition, which may already contain this
            // column. Adding it a second time would fail, so the step then has nothing to do.
            if (!db.tableExists(table) || db.columnExists(table, shell::calcRecordColumn()))
                return {};
            return db.addColumn(table, db::ColumnDef::text(shell::calcRecordColumn(), 40));
        })
        .step(5, u"the month's generation"_s, [](db::SuiteDatabase& db) -> Status {
            // Months start at 0: a view of one read before the upgrade is read again anyway.
            const QString table = shell::calcStateTable().name;
            if (!db.tableExists(table) || db.columnExists(table, shell::calcGenerationColumn()))
                return {};
            // The default gives existing rows a number to count from, unlike the column of step 4,
            // which stays empty in them.
            return db.addColumn(table,
                                db::ColumnDef::of(shell::calcGenerationColumn(), db::ColumnType::BigInt).withDefault(0));
        });
}

} // namespace wj::setup
