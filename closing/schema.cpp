/*
 * Describes the two data interface tables in one place and gives two ways to create them: steps
 * registered with the account migrator, and a direct call that creates whatever is missing. Both
 * ways draw on the same table list and the same index statement, so a change to either reaches
 * both. In both, the unique name index comes after the tables, because it is built on WA_JKSet.
 */
#include "closing/schema.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/db/writemarks.h"
#include "shell/moduleregistries.h"

namespace wj::closing {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

QList<TableDef> interfaceTables()
{
    const auto integer = [](const QString& n) { return ColumnDef::of(n, ColumnType::Int); };
    // A flag is never Null: an insert that leaves it out gets 0. The plain integers above may stay
    // Null unless required() is added, as it is for iNumber.
    const auto flag = [](const QString& n) { return ColumnDef::of(n, ColumnType::Flag).required().withDefault(0); };
    return {
        TableDef(u"WA_JKSet"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::text(u"cJK_id"_s, 3).required())
            .col(ColumnDef::text(u"cJKName"_s, 30).required())
            .col(ColumnDef::text(u"cKeyName"_s, 20))
            .col(integer(u"iKeyNum"_s))
            .col(ColumnDef::text(u"cJKFileName"_s, 255))
            .col(integer(u"iFileType"_s))
            .col(flag(u"bDot"_s))
            .col(flag(u"bFGQW"_s))
            .col(flag(u"bcBWF"_s))
            .col(integer(u"icBWF"_s))
            .col(flag(u"biBWF"_s))
            .col(integer(u"iiBWF"_s))
            .col(flag(u"bFGF"_s))
            .col(integer(u"iFGF"_s))
            .col(flag(u"bKF"_s))
            .col(integer(u"iKF"_s))
            .col(ColumnDef::of(u"dDataIn"_s, ColumnType::DateTime))
            .col(ColumnDef::of(u"dDataOut"_s, ColumnType::DateTime))
            .col(ColumnDef::text(u"cOperator"_s, 8))
            .key({u"cJK_id"_s}),
        TableDef(u"WA_JKItemSet"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::text(u"cJK_id"_s, 3).required())
            .col(integer(u"iNumber"_s).required())
            .col(integer(u"iFileType"_s))
            .col(integer(u"iStart"_s))
            .col(integer(u"iLength"_s))
            .col(integer(u"iDecimal"_s))
            .col(integer(u"iStrNum"_s))
            .col(ColumnDef::text(u"cFieldName"_s, 128))
            .col(ColumnDef::text(u"cTableName"_s, 128))
            .col(ColumnDef::text(u"cItemName"_s, 20))
            .col(integer(u"iWjItem_id"_s))
            .key({u"cJK_id"_s, u"iNumber"_s}),
    };
}

namespace {

// The old server compared names without regard to letter case: so does the index.
const QString kNameIndex =
    u"CREATE UNIQUE INDEX IF NOT EXISTS ux_wa_jkset_name ON WA_JKSet (cWjGradeNum, lower(cJKName))"_s;

} // namespace

Status ensureInterfaceTables(db::SuiteDatabase& db)
{
    return db::withTransaction(db, [&]() -> Status {
        // The first table that fails ends the work with its own result, so the index is not tried
        // on a table that may not exist.
        for (const TableDef& t : interfaceTables())
            if (const db::ExecResult r = db.createTable(t); !r)
                return r;
        // Repeating this is harmless once the index exists. Creating it fails while one category
        // holds two names that differ only in letter case: "Bank" and "BANK" both become "bank".
        return db.execute(kNameIndex);
    });
}

void registerSchema(shell::ModuleRegistries& registries)
{
    // The step numbers carry the order: step 2 indexes WA_JKSet, which step 1 creates.
    registries.accountMigrator(u"closing"_s)
        .tables(1, u"data interface"_s, interfaceTables())
        .step(2, u"data interface names"_s, [](db::SuiteDatabase& db) -> Status { return db.execute(kNameIndex); })
        // A year armed by an earlier version's year-end marks into its schema
        // by name: renamed or restored under another name, every write fails.
        .step(3, u"write marks that follow their schema"_s,
              [](db::SuiteDatabase& db) { return db::writemarks::upgrade(db, {}); });
}

} // namespace wj::closing
