#include "allocation/schema.h"

#include "platform/db/suitedatabase.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "shell/moduleregistries.h"

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

namespace {

constexpr int kSeededFundTypes = 4;
constexpr int kNetPayItem = 3;

} // namespace

QList<TableDef> allocationTables()
{
    // No key: the composition window rewrites a category's rows as a whole.
    return {
        TableDef(u"WA_FT_Sum"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::of(u"iJT_ID"_s, ColumnType::Int))
            .col(ColumnDef::of(u"iPlusMinus"_s, ColumnType::Int))
            .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Int))
            .index(u"ix_wa_ft_sum_grade"_s, {u"cWjGradeNum"_s, u"iJT_ID"_s}),
    };
}

Status seedCategoryFunds(db::SuiteDatabase& db, const QString& grade, const setup::SeedOptions& /*options*/)
{
    if (Status s = setup::ensureTables(db, allocationTables()); !s.ok())
        return s;
    QList<QVariantList> rows;
    for (int type = 1; type <= kSeededFundTypes; ++type)
        rows.append({grade, type, 1, kNetPayItem});
    return setup::insertMissingRows(
        db, u"WA_FT_Sum"_s, {u"cWjGradeNum"_s, u"iJT_ID"_s, u"iPlusMinus"_s, u"iWjItem_id"_s}, 4, rows);
}

TableDef allocationRowsTable()
{
    const auto integer = [](const QString& n) { return ColumnDef::of(n, ColumnType::Int); };
    const auto text = [](const QString& n, int len) { return ColumnDef::text(n, len); };
    return TableDef(u"WA_WjFT"_s)
        .col(text(u"cWjGradeNum"_s, 3).required())
        .col(text(u"cPsn_Num"_s, 10))
        .col(text(u"cPZid"_s, 10))
        .col(text(u"cDept_Num"_s, 20))
        .col(integer(u"iPsnGrd_id"_s))
        .col(integer(u"iJT_id"_s))
        .col(integer(u"iYear"_s))
        .col(integer(u"iMonth"_s))
        .col(integer(u"iAccMonth"_s))
        .col(ColumnDef::amount(u"yWj_sum"_s, 2))
        .col(ColumnDef::amount(u"iRate"_s, 6))
        .col(ColumnDef::amount(u"yJT_money"_s, 2))
        .col(text(u"cD_codeName"_s, 40))
        .col(text(u"cC_codeName"_s, 40))
        .col(integer(u"cWjItem_id"_s))
        .col(text(u"cRedFlag"_s, 2))
        .index(u"ix_wa_wjft_grade"_s, {u"cWjGradeNum"_s, u"iYear"_s, u"iMonth"_s, u"iJT_id"_s});
}

QList<TableDef> allocationTypeTables()
{
    const auto integer = [](const QString& n) { return ColumnDef::of(n, ColumnType::Int); };
    const auto text = [](const QString& n, int len) { return ColumnDef::text(n, len); };
    return {
        // cJT_Name: 20 GBK bytes at most, never more than 20 characters.
        TableDef(u"WA_FTName"_s)
            .col(text(u"cWjGradeNum"_s, 3).required())
            .col(integer(u"iJT_id"_s).required())
            .col(text(u"cJT_Name"_s, 20).required())
            .col(ColumnDef::amount(u"iJT_Prop"_s, 3))
            .col(integer(u"iJTOrder"_s))
            .col(ColumnDef::of(u"bKMHB"_s, ColumnType::Flag))
            .key({u"cWjGradeNum"_s, u"iJT_id"_s})
            .index(u"ux_wa_ftname_name"_s, {u"cWjGradeNum"_s, u"cJT_Name"_s}, true),
        TableDef(u"WA_WjSUMCOMCFG"_s)
            .col(text(u"cWjGradeNum"_s, 3).required())
            .col(integer(u"iJT_id"_s))
            .col(text(u"cDepCode"_s, 12))
            .col(integer(u"iPsnGrd_id"_s))
            .col(integer(u"iWjItem_id"_s))
            .col(text(u"cDebit"_s, 15))
            .col(text(u"cCreditSide"_s, 15))
            .col(ColumnDef::of(u"iId"_s, ColumnType::Identity))
            .index(u"ix_wa_wjsumcomcfg_type"_s, {u"cWjGradeNum"_s, u"iJT_id"_s})
            .index(u"ix_wa_wjsumcomcfg_pair"_s, {u"cDepCode"_s, u"iPsnGrd_id"_s}),
        codedSettingsTable(),
    };
}

// The month-end dialog inserts its rows by position: the category, then the choice.
TableDef codedSettingsTable()
{
    return TableDef(u"WA_FTInfo"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cFTInfo"_s, 50))
        .col(ColumnDef::of(u"iId"_s, ColumnType::Identity))
        .index(u"ix_wa_ftinfo_grade"_s, {u"cWjGradeNum"_s});
}

void registerSchema(shell::ModuleRegistries& registries)
{
    registries.accountMigrator(u"allocation"_s)
        .tables(1, u"fund composition"_s, allocationTables())
        .tables(2, u"allocation rows"_s, {allocationRowsTable()})
        .tables(3, u"allocation types"_s, allocationTypeTables());
}

void registerSeeders(shell::ModuleRegistries& registries)
{
    registries.addCategorySeeder(u"allocation"_s, seedCategoryFunds);
}

} // namespace wj::allocation
