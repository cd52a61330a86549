/*
 * Defines the tax tables, the steps that bring an existing account up to date, and the first rows
 * of a new category. taxTables() gives the parameter, bracket and withholding tables in their
 * current form, used for direct creation and before seeding. The registered steps reach the same
 * form from the older first one, then add the export mapping and the declaration's columns and
 * options. A change to a table therefore has to be made in both places, or accounts will differ by
 * the way they were created.
 */
#include "tax/schema.h"

#include "platform/db/suitedatabase.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "shell/moduleregistries.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

namespace {

// Money keeps four decimals, as the tax rule computes with it.
ColumnDef money(const QString& name)
{
    return ColumnDef::amount(name, 4);
}

// One step of a progressive rate, with the limits in whole units and the rate in percent. The
// quick deduction lets the tax be computed with the top rate alone: 3000 falls into level 3, and
// 3000 * 15% - 125 = 325, the same as 500 * 5% + 1500 * 10% + 1000 * 15%. It follows from the
// bracket before: 25 + 2000 * (15% - 10%) = 125. Changing a limit or a rate means recomputing this
// value for that bracket and those after it.
struct Bracket
{
    int level;
    int lower;
    int upper; // 0: no upper bound
    int rate;
    int quickDeduction;
};

// The nine-bracket rate table on wages.
constexpr Bracket kBrackets[] = {
    {1, 0, 500, 5, 0},           {2, 500, 2000, 10, 25},        {3, 2000, 5000, 15, 125},
    {4, 5000, 20000, 20, 375},   {5, 20000, 40000, 25, 1375},   {6, 40000, 60000, 30, 3375},
    {7, 60000, 80000, 35, 6375}, {8, 80000, 100000, 40, 10375}, {9, 100000, 0, 45, 15375},
};


// The brackets' first index, before (category, level) became unique.
const QString kOldBracketIndex = QStringLiteral("ix_wa_sds_sl_grade");

TableDef parametersTable()
{
    // The category is the whole key, so each one has a single row with its taxable item and its
    // two deductions.
    return TableDef(u"WA_SDS_p"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cSD_article"_s, 10))
        .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Int))
        .col(money(u"yOutlay"_s))
        .col(money(u"yOutPluslay"_s))
        .col(ColumnDef::text(u"cUser_num"_s, 20))
        .key({u"cWjGradeNum"_s});
}

// Columns in the order rows were once inserted by position.
TableDef bracketTable()
{
    // Carries no index of its own. The callers add it, because the first step's table and the
    // current one share these columns but differ in their index.
    return TableDef(u"WA_SDS_SL"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::of(u"iSL_id"_s, ColumnType::Int))
        .col(money(u"yMin_level"_s))
        .col(money(u"yMax_level"_s))
        .col(ColumnDef::of(u"iSL"_s, ColumnType::Double))
        .col(money(u"ySSKCS"_s));
}

} // namespace

db::TableDef withholdingTable()
{
    // The key allows one row per category, month and person. The year is a plain column outside
    // the key, so the same month of two years cannot stand side by side in one category.
    return TableDef(u"WA_SDS"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cPsn_Num"_s, 10).required())
        .col(ColumnDef::text(u"cPsn_Name"_s, 50))
        .col(ColumnDef::of(u"iYear"_s, ColumnType::Int))
        .col(ColumnDef::of(u"iSD_month"_s, ColumnType::Int).required())
        .col(ColumnDef::of(u"iAccMonth"_s, ColumnType::Int))
        .col(ColumnDef::text(u"cSD_article"_s, 10))
        .col(money(u"yIncom_sum"_s))
        .col(money(u"yOutlay"_s))
        .col(money(u"yIncomForTax"_s))
        .col(ColumnDef::amount(u"iRate_tax"_s, 2))
        .col(money(u"ySSKCS"_s))
        .col(money(u"yTax"_s))
        .col(ColumnDef::text(u"cMoney_name"_s, 40))
        .col(money(u"yIncom_sum_WB"_s))
        .col(ColumnDef::amount(u"iRate_WB"_s, kRateDecimals))
        .col(money(u"yTax_WB"_s))
        .col(ColumnDef::text(u"cEndTax_num"_s, 20))
        .col(ColumnDef::of(u"dDate_tax"_s, ColumnType::Date))
        .col(ColumnDef::text(u"cRemark"_s, 20))
        .key({u"cWjGradeNum"_s, u"iSD_month"_s, u"cPsn_Num"_s});
}

db::TableDef personTaxSetTable()
{
    // There is no category column: the mapping holds for the whole account.
    return TableDef(u"wa_PersonTaxSet"_s)
        .col(ColumnDef::of(u"i_id"_s, ColumnType::Int).required())
        .col(ColumnDef::text(u"cTaxitem"_s, 100).required())
        .col(ColumnDef::text(u"cWjitem"_s, 20).required())
        .key({u"i_id"_s});
}

db::TableDef ratePayItemsTable()
{
    // The names are unique besides the key, so two declaration columns cannot share a caption.
    return TableDef(u"WA_RatePayItems"_s)
        .col(ColumnDef::of(u"RateID"_s, ColumnType::Int).required())
        .col(ColumnDef::text(u"RateName"_s, 60).required())
        .col(ColumnDef::text(u"RateTable"_s, 30))
        .col(ColumnDef::text(u"RateField"_s, 30))
        .col(ColumnDef::text(u"RateIsSum"_s, 2))
        .col(ColumnDef::text(u"RateAlign"_s, 2))
        .col(ColumnDef::text(u"RateDefault"_s, 2))
        .col(ColumnDef::text(u"RateCheck"_s, 2))
        .key({u"RateID"_s})
        .index(u"ux_wa_ratepayitems_name"_s, {u"RateName"_s}, true);
}

QList<TableDef> taxTables()
{
    // The bracket index must keep the name and columns that the second migration step gives it.
    return {parametersTable(),
            bracketTable().index(u"ux_wa_sds_sl_level"_s, {u"cWjGradeNum"_s, u"iSL_id"_s}, true),
            withholdingTable()};
}

namespace {

// Existing accounts: the withholding report's table, and one bracket per level.
Status addWithholdingAndUniqueLevels(db::SuiteDatabase& db)
{
    if (const db::ExecResult r = db.createTable(withholdingTable(), true); !r.ok)
        return r.failure().withMessage(u"WA_SDS"_s);
    // The old index covers the same two columns without being unique. IF EXISTS lets the step pass
    // on an account that does not have it.
    if (const db::ExecResult r = db.execute(u"DROP INDEX IF EXISTS "_s + kOldBracketIndex); !r.ok)
        return r.failure().withMessage(u"WA_SDS_SL"_s);
    // The database refuses this index while a category holds the same level twice; the step then
    // fails, with WA_SDS_SL as its message.
    if (const db::ExecResult r =
            db.execute(u"CREATE UNIQUE INDEX IF NOT EXISTS ux_wa_sds_sl_level ON WA_SDS_SL (cWjGradeNum, iSL_id)"_s);
        !r.ok)
        return r.failure().withMessage(u"WA_SDS_SL"_s);
    return {};
}

// The tax exports' mapping, account-wide, and the tick of the spreadsheet
// export among the suite's options.
Status addPersonTaxMapping(db::SuiteDatabase& db)
{
    if (const db::ExecResult r = db.createTable(personTaxSetTable(), true); !r.ok)
        return r.failure().withMessage(u"wa_PersonTaxSet"_s);
    // An account without the options table still gets the mapping table. The step then ends as a
    // success, without the option row.
    if (!db.tableExists(u"AccInformation"_s))
        return {};
    // The option starts as True: persons with a tax rate of 0 are included in the export.
    return setup::insertMissingRows(db, u"AccInformation"_s, {u"cSysID"_s, u"cName"_s, u"cCaption"_s, u"cValue"_s}, 2,
                                    {{u"WA"_s, u"bTaxIn"_s, u"导出时，包含税率为0的人员工资"_s, u"True"_s}});
}

} // namespace

// Makes the declaration's column list and fills it, then adds the options that the declaration
// starts with.
Status addDeclarationConfig(db::SuiteDatabase& db)
{
    if (const db::ExecResult r = db.createTable(ratePayItemsTable(), true); !r.ok)
        return r.failure().withMessage(u"WA_RatePayItems"_s);
    // The three fixed columns first; the two amounts are the field list's entries of those names.
    if (Status s = setup::insertMissingRows(
            db, u"WA_RatePayItems"_s,
            {u"RateID"_s, u"RateName"_s, u"RateTable"_s, u"RateField"_s, u"RateIsSum"_s, u"RateAlign"_s,
             u"RateDefault"_s, u"RateCheck"_s},
            1,
            {{1, u"税款所属期"_s, u"WA_WjData"_s, u"iYear"_s, QString(), u"4"_s, u"0"_s, u"1"_s},
             {2, u"人员编号"_s, u"WA_WjData"_s, u"cPsn_Num"_s, QString(), u"1"_s, u"0"_s, u"1"_s},
             {3, u"人员姓名"_s, u"WA_WjData"_s, u"cPsn_Name"_s, QString(), u"1"_s, u"0"_s, u"1"_s},
             {4, u"应纳税所得额"_s, u"wa_sds"_s, u"yIncomForTax"_s, u"√"_s, u"1"_s, u"0"_s, u"1"_s},
             {5, u"扣缴所得税额"_s, u"wa_sds"_s, u"yTax"_s, u"√"_s, u"1"_s, u"0"_s, u"1"_s}});
        !s.ok())
        return s;
    if (!db.tableExists(u"AccInformation"_s))
        return {};
    // Option values are stored as text, numbers included. The range starts as months 1 to 12 and
    // the lower limit of the taxable amount as 120000. The two amounts are named as table.column,
    // matching the table and field of rows 4 and 5 above.
    return setup::insertMissingRows(
        db, u"AccInformation"_s, {u"cSysID"_s, u"cName"_s, u"cCaption"_s, u"cValue"_s, u"cDefault"_s}, 2,
        {{u"WA"_s, u"bPayBegin"_s, u"申报表起始月份"_s, u"1"_s, QString()},
         {u"WA"_s, u"bPayEnd"_s, u"申报表终止月份"_s, u"12"_s, QString()},
         {u"WA"_s, u"bPayMaxMoney"_s, u"申报表应纳税所得额下限"_s, u"120000"_s, QString()},
         {u"WA"_s, u"bPayOne"_s, u"申报表应纳税所得额项目"_s, u"wa_sds.yIncomForTax"_s, u"3"_s},
         {u"WA"_s, u"bPayTwo"_s, u"申报表税额项目"_s, u"wa_sds.yTax"_s, u"4"_s}});
}

namespace {

// The tables as the first step made them.
QList<TableDef> firstTaxTables()
{
    // Must stay as the second step expects to find it: no WA_SDS yet, and the old index on the
    // brackets. The column lists are shared with the current tables, so a column added to
    // parametersTable() or bracketTable() also changes what this first step creates.
    return {parametersTable(), bracketTable().index(kOldBracketIndex, {u"cWjGradeNum"_s, u"iSL_id"_s})};
}

} // namespace

Status createTaxTables(db::SuiteDatabase& db)
{
    return setup::createTables(db, taxTables());
}

// Gives a category its parameter row and its nine brackets. The seed options have no effect here.
Status seedCategoryTax(db::SuiteDatabase& db, const QString& grade, const setup::SeedOptions& /*options*/)
{
    // The tables have to be there before the rows can go in.
    if (Status s = setup::ensureTables(db, taxTables()); !s.ok())
        return s;
    // The net pay (item 3) is the taxable income until the category says otherwise.
    if (Status s = setup::insertMissingRows(
            db, u"WA_SDS_p"_s,
            {u"cWjGradeNum"_s, u"cSD_article"_s, u"iWjItem_id"_s, u"yOutlay"_s, u"yOutPluslay"_s}, 1,
            {{grade, u"工资"_s, 3, 2000, 2800}});
        !s.ok())
        return s;
    QList<QVariantList> rows;
    // The ninth bracket is written with an upper limit of 0, the same value RateTableStore writes
    // for the empty cell of an open bracket.
    for (const Bracket& b : kBrackets)
        rows.append({grade, b.level, b.lower, b.upper, b.rate, b.quickDeduction});
    return setup::insertMissingRows(
        db, u"WA_SDS_SL"_s,
        {u"cWjGradeNum"_s, u"iSL_id"_s, u"yMin_level"_s, u"yMax_level"_s, u"iSL"_s, u"ySSKCS"_s}, 2, rows);
}

void registerSchema(shell::ModuleRegistries& registries)
{
    // The order matters: the second step puts its unique index on the bracket table that the first
    // one creates. The labels are descriptions; the work is in the functions.
    registries.accountMigrator(u"tax"_s)
        .tables(1, u"tax parameters and brackets"_s, firstTaxTables())
        .step(2, u"withholding report, one bracket per level"_s, addWithholdingAndUniqueLevels)
        .step(3, u"tax export mapping"_s, addPersonTaxMapping)
        .step(4, u"income declaration columns and options"_s, addDeclarationConfig);
}

void registerSeeders(shell::ModuleRegistries& registries)
{
    registries.addCategorySeeder(u"tax"_s, seedCategoryTax);
}

} // namespace wj::tax
