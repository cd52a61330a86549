/*
 * Declares the database tables behind the payroll-table definitions and brings an account's schema
 * up to them. createReportTables makes the missing tables and then adds the workstation column to
 * choice tables that lack it, all in one transaction. It runs as step 1 of the account migration
 * and tests for each table and column before acting, so it can also be called later as upkeep.
 * Step 2 fills the suite's report list through seedReportTree.
 */
#include "reports/manager/schema.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"
#include "reports/manager/reporttree.h"
#include "shell/loginstate.h"
#include "shell/moduleregistries.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

namespace {

ColumnDef whole(const QString& name)
{
    return ColumnDef::of(name, ColumnType::Int);
}

// Shared by the choice tables, the table-use table and the later column upkeep, so that a new and
// an upgraded table get the same column.
ColumnDef machine()
{
    return ColumnDef::text(u"cMachine"_s, shell::kMachineNameLength);
}

ColumnDef key()
{
    return ColumnDef::of(u"iKey"_s, ColumnType::Identity);
}

// A missing table counts as success, since there is nothing to upgrade. An error carries the
// table's name as its message.
Status ensureMachineColumn(db::SuiteDatabase& db, const QString& table)
{
    if (!db.tableExists(table) || db.columnExists(table, u"cMachine"_s))
        return {};
    if (const db::ExecResult r = db.addColumn(table, machine()); !r)
        return r.failure().withMessage(table);
    return {};
}

} // namespace

// The unique index on category and table id lets a category hold each table number once. The other
// indexes are not unique, so a table can have many column or choice rows; the title index ends in
// iKey, the order in which columns are read.
QList<TableDef> definitionTables()
{
    return {
        // One set of ids per category: two workstations seeding at once cannot both write table 1.
        TableDef(u"WA_WjBName"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(whole(u"iWjBName_id"_s).required())
            .col(ColumnDef::text(u"cWjBName"_s, 40))
            .col(ColumnDef::of(u"bMXBHZB"_s, ColumnType::Flag).withDefault(0))
            .col(key())
            .index(u"ux_wa_wjbname_id"_s, {u"cWjGradeNum"_s, u"iWjBName_id"_s}, true),
        TableDef(u"WA_WjBItemTitle"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(whole(u"iWjBName_id"_s).required())
            .col(ColumnDef::text(u"cWjItemTitle"_s, 20))
            .col(ColumnDef::text(u"cExpression"_s, 254))
            .col(whole(u"iWjItemWidth"_s))
            .col(whole(u"iColWidth"_s))
            .col(key())
            .index(u"ix_wa_wjbitemtitle_table"_s, {u"cWjGradeNum"_s, u"iWjBName_id"_s, u"iKey"_s}),
        TableDef(u"WA_WjBItemDept"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(whole(u"iWjBName_id"_s).required())
            .col(machine())
            .col(ColumnDef::text(u"cDept_Num"_s, 20))
            .col(key())
            .index(u"ix_wa_wjbitemdept_table"_s, {u"cWjGradeNum"_s, u"iWjBName_id"_s, u"cMachine"_s}),
        TableDef(u"WA_WjBItemGrd"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(whole(u"iWjBName_id"_s).required())
            .col(machine())
            .col(whole(u"iPsnGrd_id"_s))
            .col(key())
            .index(u"ix_wa_wjbitemgrd_table"_s, {u"cWjGradeNum"_s, u"iWjBName_id"_s, u"cMachine"_s}),
    };
}

// Unlike the definition tables it has no iKey and no unique index, so several rows for the same
// table of a category can stand side by side.
TableDef tableUseTable()
{
    return TableDef(u"WATmp_FFBGNKZB"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3))
        .col(whole(u"iUser_id"_s))
        .col(whole(u"iWjB_id"_s))
        .col(machine())
        .col(whole(u"iState"_s))
        .col(ColumnDef::text(u"cRunTag"_s, 40))
        .index(u"ix_watmp_ffbgnkzb_grade"_s, {u"cWjGradeNum"_s, u"iWjB_id"_s});
}

Status EnsureItemDeptMachine(db::SuiteDatabase& db)
{
    return ensureMachineColumn(db, u"WA_WjBItemDept"_s);
}

Status EnsureItemGrdMachine(db::SuiteDatabase& db)
{
    return ensureMachineColumn(db, u"WA_WjBItemGrd"_s);
}

Status createReportTables(db::SuiteDatabase& db)
{
    QList<TableDef> tables = definitionTables();
    tables << tableUseTable();
    return db::withTransaction(db, [&]() -> Status {
        for (const TableDef& t : tables) {
            // An existing table is left as it is, even if its columns differ from the definition;
            // cMachine is the one column added afterwards.
            if (db.tableExists(t.name))
                continue;
            if (const db::ExecResult r = db.createTable(t, true); !r)
                return r.failure().withMessage(t.name);
        }
        // Runs after the loop so that both choice tables exist. One just created already has the
        // column and is passed over.
        if (Status s = EnsureItemDeptMachine(db); !s.ok())
            return s;
        return EnsureItemGrdMachine(db);
    });
}

// The order of the steps matters for step 2 itself: seedReportTree queries the dictionary's
// tables, so ensureReportDictionary has to succeed first.
void registerSchema(shell::ModuleRegistries& registries)
{
    registries.accountMigrator(u"reports"_s)
        .step(1, u"payroll-table definitions, workstation choices and table use"_s,
              [](db::SuiteDatabase& db) { return createReportTables(db); })
        .step(2, u"the module's folders and reports in the suite's report list"_s, [](db::SuiteDatabase& db) {
            if (Status made = suite::ensureReportDictionary(db); !made.ok())
                return made;
            return seedReportTree(db);
        });
}

} // namespace wj::reports
