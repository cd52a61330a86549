/*
 * Declares the module's database tables and fills in the denomination rows of a new category.
 * registerSchema hands payoutTables and bankFormatTables to the account migrator as steps 1 and 2,
 * and registerSeeders adds seedCategoryDenominations to the category seeders. The seeder first
 * ensures the tables from the same payoutTables definition that step 1 uses, so a column changed
 * there affects both paths. The bank format tables are only declared here and get no seeded rows.
 */
#include "payout/schema.h"

#include "platform/db/suitedatabase.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "shell/moduleregistries.h"

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

namespace {

// Last iMoney number, inclusive: the seeder counts from 1, so a category gets 13 rows.
constexpr int kDenominations = 13;

} // namespace

QList<TableDef> payoutTables()
{
    return {
        TableDef(u"WA_SelectMoney"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::of(u"iMoney"_s, ColumnType::Int).required())
            .col(ColumnDef::of(u"bSave"_s, ColumnType::Int).withDefault(1))
            .key({u"cWjGradeNum"_s, u"iMoney"_s}),
    };
}

Status seedCategoryDenominations(db::SuiteDatabase& db, const QString& grade,
                                 const setup::SeedOptions& /*options*/)
{
    // The rows need their table, so a failure here is returned before anything is inserted.
    if (Status s = setup::ensureTables(db, payoutTables()); !s.ok())
        return s;
    // Each row lists its values in the order of the column names passed below; for grade 001 the
    // first is {001, 1, 1} and the last {001, 13, 1}. The first two columns form the table's key.
    QList<QVariantList> rows;
    for (int money = 1; money <= kDenominations; ++money)
        rows.append({grade, money, 1});
    return setup::insertMissingRows(db, u"WA_SelectMoney"_s, {u"cWjGradeNum"_s, u"iMoney"_s, u"bSave"_s}, 2,
                                    rows);
}

QList<TableDef> bankFormatTables()
{
    // A flag column defaults to 0, so a row inserted without naming it reads as off; small and
    // text set no default. The same column name can differ between tables: bcBWF is a flag in
    // WA_BankPar but a plain Int in WA_BankTop.
    const auto small = [](const QString& n) { return ColumnDef::of(n, ColumnType::Int); };
    const auto flag = [](const QString& n) { return ColumnDef::of(n, ColumnType::Flag).withDefault(0); };
    const auto text = [](const QString& n, int len) { return ColumnDef::text(n, len); };
    // All four tables share the key part cWjGradeNum and i_id. WA_Bank and WA_BankPar hold one row
    // for that pair, while WA_Bank_Set and WA_BankTop add iSeq to the key and so hold many.
    return {
        TableDef(u"WA_Bank"_s)
            .col(text(u"cWjGradeNum"_s, 3).required())
            .col(small(u"i_id"_s).required())
            .col(text(u"cBank_Name"_s, 40))
            .col(flag(u"bBankUse"_s))
            .col(small(u"iBw"_s))
            .col(text(u"cBankFilePath"_s, 255))
            .col(text(u"cBankFileName"_s, 255))
            .key({u"cWjGradeNum"_s, u"i_id"_s}),
        // The rows' order is the order of the file's columns: readers sort by iSeq.
        TableDef(u"WA_Bank_Set"_s)
            .col(text(u"cWjGradeNum"_s, 3).required())
            .col(small(u"i_id"_s).required())
            .col(small(u"iSeq"_s).required())
            .col(text(u"cName"_s, 20))
            .col(small(u"iType"_s))
            .col(small(u"iLength"_s))
            .col(small(u"iDot"_s))
            .col(text(u"cContent"_s, 40))
            .col(flag(u"bSingle"_s))
            .col(text(u"cTable"_s, 30))
            .col(text(u"cRecord"_s, 30))
            .col(ColumnDef::of(u"Cwidth"_s, ColumnType::Int))
            .key({u"cWjGradeNum"_s, u"i_id"_s, u"iSeq"_s}),
        TableDef(u"WA_BankPar"_s)
            .col(text(u"cWjGradeNum"_s, 3).required())
            .col(small(u"i_id"_s).required())
            .col(small(u"iFileType"_s))
            .col(flag(u"bDot"_s))
            .col(flag(u"bFGQW"_s))
            .col(flag(u"bcBWF"_s))
            .col(small(u"icBWF"_s))
            .col(flag(u"biBWF"_s))
            .col(small(u"iiBWF"_s))
            .col(flag(u"bFGF"_s))
            .col(small(u"iFGF"_s))
            .col(flag(u"bKF"_s))
            .col(small(u"iKF"_s))
            .key({u"cWjGradeNum"_s, u"i_id"_s}),
        // The items of a marker line in line order: readers sort by iSeq.
        TableDef(u"WA_BankTop"_s)
            .col(text(u"cWjGradeNum"_s, 3).required())
            .col(small(u"i_id"_s).required())
            .col(small(u"iSeq"_s).required())
            .col(small(u"iLocate"_s))
            .col(flag(u"bSum"_s))
            .col(text(u"cContent"_s, 40))
            .col(text(u"cTable"_s, 30))
            .col(text(u"cRecord"_s, 30))
            .col(small(u"iWS"_s))
            .col(small(u"bcBWF"_s))
            .col(small(u"cBWF"_s))
            .key({u"cWjGradeNum"_s, u"i_id"_s, u"iSeq"_s}),
    };
}

void registerSchema(shell::ModuleRegistries& registries)
{
    registries.accountMigrator(u"payout"_s)
        .tables(1, u"cash denominations"_s, payoutTables())
        .tables(2, u"bank file formats"_s, bankFormatTables());
}

void registerSeeders(shell::ModuleRegistries& registries)
{
    registries.addCategorySeeder(u"payout"_s, seedCategoryDenominations);
}

} // namespace wj::payout
