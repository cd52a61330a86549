/*
 * Describes the payroll tables as data, creates them with their starting rows, and repairs the
 * payroll flags of older accounts. itemTables builds the definitions and takes the amount columns
 * of the fixed items from fixedItems; createItemTables turns the definitions into tables and seeds
 * the same fixed items, so both work from one list. Two ordered steps, creation first and the flag
 * repair second, are offered through itemsMigrator and registerSchema alike.
 */
#include "items/schema.h"

#include "platform/db/identifiers.h"
#include "platform/db/migrator.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/moduleregistries.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

namespace {

ColumnDef small(const QString& name)
{
    return ColumnDef::of(name, ColumnType::Int);
}

// The default fills rows inserted without the flag, but the column can still hold Null until
// required() is added, as requirePayrollFlags does for the two flags of WA_WjData.
ColumnDef flag(const QString& name)
{
    return ColumnDef::of(name, ColumnType::Flag).withDefault(0);
}

// Offered in the item set-up's name list, in this order.
const char16_t* const suggestedNames[] = {
    u"基本工资", u"岗位工资", u"职务工资", u"工龄工资", u"奖金",     u"津贴",       u"加班费",
    u"交通补贴", u"误餐补贴", u"住房补贴", u"病假扣款", u"事假扣款", u"养老保险金", u"医疗保险金",
    u"失业保险金", u"住房公积金", u"房租",  u"水电费",
};

// WA_WjData's flags become NOT NULL DEFAULT 0.
Status requirePayrollFlags(db::SuiteDatabase& db)
{
    // Rows of older accounts hold Null where they meant 0; a Null flag would
    // drop the row from every "= 0" test of the payroll.
    for (const QString& name : {u"bDCBZ"_s, u"bTFBZ"_s}) {
        // The Nulls must go before the column is altered: NOT NULL cannot be put on a column that
        // still holds one. On a repeated run the update finds no row.
        if (const db::ExecResult r =
                db.execute(u"UPDATE WA_WjData SET "_s + name + u" = 0 WHERE "_s + name + u" IS NULL"_s);
            !r)
            return r.failure().withMessage(u"WA_WjData."_s + name);
        // The definition comes from flag(), so the default of 0 stays when the column becomes
        // required.
        if (const db::ExecResult r = db.alterColumn(u"WA_WjData"_s, flag(name).required()); !r)
            return r.failure().withMessage(u"WA_WjData."_s + name);
    }
    return {};
}

} // namespace

// The ids are part of the stored data: they are written as keys of WA_WjtblSet and they name the
// amount columns, so changing one here would part an existing account from its columns.
const QList<FixedItem>& fixedItems()
{
    // Totals and small change stay out of the totals' own sums, so only the tax is a deduction.
    static const QList<FixedItem> items = {
        {1, u"应发合计"_s, 2}, {2, u"扣款合计"_s, 2}, {3, u"实发合计"_s, 2},
        {4, u"本月扣零"_s, 2}, {5, u"上月扣零"_s, 2}, {6, u"代扣税"_s, 1},
    };
    return items;
}

QList<TableDef> itemTables()
{
    const auto text = [](const QString& n, int len) { return ColumnDef::text(n, len); };

    // The id is an identity, so items added later get theirs from the database, while
    // createItemTables writes the ids of the fixed items itself.
    TableDef master = TableDef(u"WA_WjtblSet"_s)
                          .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Identity))
                          .col(text(u"cSetWjItemName"_s, 20).required())
                          .col(small(u"iSetWjItemStyle"_s).withDefault(0))
                          .col(small(u"iSetWjItemLenth"_s).withDefault(8))
                          .col(small(u"iDecimal"_s))
                          .col(small(u"iSetWjItemProp"_s).withDefault(2))
                          .col(small(u"iWjNum"_s).withDefault(0))
                          // Names are unique without regard to letter case.
                          .index(u"ux_wa_wjtblset_name"_s, {u"lower(cSetWjItemName)"_s}, true);

    // The key of category and item lets a category list an item once; iOrder is free of it, so
    // items can change places without touching the key.
    TableDef categoryItems = TableDef(u"WA_WjItem"_s)
                                 .col(text(u"cWjGradeNum"_s, 3).required())
                                 .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Int).required())
                                 .col(small(u"iOrder"_s))
                                 .key({u"cWjGradeNum"_s, u"iWjItem_id"_s});

    // No key: one item may carry two formulas, and both are kept.
    TableDef formulas = TableDef(u"WA_Formula"_s)
                            .col(text(u"cWjGradeNum"_s, 3).required())
                            .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Int).required())
                            .col(text(u"cWjItemFormula"_s, 400))
                            .col(small(u"iFormulaNum"_s))
                            .index(u"ix_wa_formula_grade"_s, {u"cWjGradeNum"_s, u"iFormulaNum"_s});

    // Read "in stored order": the sequence column keeps that order on both backends.
    TableDef names = TableDef(u"WA_WjNameList"_s)
                         .col(small(u"iNum"_s).required())
                         .col(text(u"cWjItemName"_s, 20))
                         .key({u"iNum"_s});

    TableDef data = TableDef(u"WA_WjData"_s)
                        .col(text(u"cWjGradeNum"_s, 3).required())
                        .col(text(u"cPsn_Num"_s, 10))
                        .col(text(u"cPsn_Name"_s, 50))
                        .col(text(u"cDept_Num"_s, 20))
                        .col(ColumnDef::of(u"iPsnGrd_id"_s, ColumnType::Int))
                        .col(ColumnDef::of(u"iYear"_s, ColumnType::Int))
                        .col(ColumnDef::of(u"iMonth"_s, ColumnType::Int))
                        .col(ColumnDef::of(u"iAccMonth"_s, ColumnType::Int))
                        .col(flag(u"bDCBZ"_s))
                        .col(flag(u"bTFBZ"_s))
                        .col(text(u"cPreDeptNum"_s, 20))
                        .index(u"ix_wa_wjdata_psn"_s, {u"cWjGradeNum"_s, u"iMonth"_s, u"cPsn_Num"_s})
                        .index(u"ix_wa_wjdata_dept"_s,
                               {u"cWjGradeNum"_s, u"iMonth"_s, u"cDept_Num"_s, u"iPsnGrd_id"_s});

    TableDef summary = TableDef(u"WA_WjHZB"_s)
                           .col(text(u"cWjGradeNum"_s, 3).required())
                           .col(text(u"cDept_Num"_s, 20))
                           .col(ColumnDef::of(u"iPsnGrd_id"_s, ColumnType::Int))
                           .col(ColumnDef::of(u"iPsnAmt"_s, ColumnType::Int).withDefault(0))
                           .col(ColumnDef::of(u"iYear"_s, ColumnType::Int))
                           .col(ColumnDef::of(u"iMonth"_s, ColumnType::Int))
                           .index(u"ix_wa_wjhzb_dept"_s,
                                  {u"cWjGradeNum"_s, u"iMonth"_s, u"cDept_Num"_s, u"iPsnGrd_id"_s});

    // The six fixed items exist from the account's start, and so do their columns.
    for (const FixedItem& item : fixedItems()) {
        // The column names are derived from the item id, F_ in the payroll data and FG_ in the
        // summary. Two decimals here match the iDecimal of 2 that createItemTables seeds for the
        // same items.
        data.col(ColumnDef::amount(db::ident::itemColumn(item.id), 2).withDefault(0));
        summary.col(ColumnDef::amount(db::ident::itemGroupColumn(item.id), 2).withDefault(0));
    }

    // The category number comes first: the copy of persons copies by position.
    TableDef persons = TableDef(u"WA_psn"_s)
                           .col(text(u"cWjGradeNum"_s, 3).required())
                           .col(text(u"cPsn_Num"_s, 10).required())
                           .col(text(u"cPsn_Name"_s, 50))
                           .col(text(u"cDept_num"_s, 20))
                           .col(ColumnDef::of(u"iPsnGrd_id"_s, ColumnType::Int))
                           .col(text(u"cAccount"_s, 40))
                           .col(ColumnDef::of(u"dInTime"_s, ColumnType::Date))
                           .col(ColumnDef::of(u"dWjTFTime"_s, ColumnType::Date))
                           .col(text(u"cMemo"_s, 128))
                           .col(flag(u"bForeign"_s))
                           .col(flag(u"bTaxBz"_s))
                           .col(ColumnDef::of(u"i_id"_s, ColumnType::Int).withDefault(0))
                           .col(ColumnDef::of(u"iPsnMove"_s, ColumnType::Int))
                           .index(u"ix_wa_psn_num"_s, {u"cWjGradeNum"_s, u"cPsn_Num"_s});
    // The extra fields are numbered from 1 to 100 inclusive, and their columns follow the fixed
    // ones in that order.
    for (int n = 1; n <= 100; ++n)
        persons.col(text(db::ident::extraFieldColumn(n), 200));

    TableDef grades = TableDef(u"WA_grade"_s)
                          .col(ColumnDef::of(u"iPsnGrd_id"_s, ColumnType::Int).required())
                          .col(text(u"cPsnGrd"_s, 20))
                          .key({u"iPsnGrd_id"_s});

    return {master, categoryItems, formulas, names, data, summary, persons, grades};
}

// Runs as one transaction, so a failure at a late table or seed row takes back the earlier ones
// too. Each failure carries the name of the table it happened at.
Status createItemTables(db::SuiteDatabase& db)
{
    return db::withTransaction(db, [&]() -> Status {
        // Tables come first because the seeding below reads and fills two of them.
        for (const TableDef& t : itemTables())
            if (const db::ExecResult r = db.createTable(t, true); !r)
                return r.failure().withMessage(t.name);

        bool seeded = false;
        for (const FixedItem& item : fixedItems()) {
            // Looked up by id and not by name: a fixed item whose stored name differs counts as
            // present and is not inserted again.
            const Result<bool> there =
                db.exists(u"SELECT 1 FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {item.id});
            if (!there.ok())
                return there.error().withMessage(u"WA_WjtblSet"_s);
            if (there.value())
                continue;
            // Style 0, length 10 and 2 decimals are the same for the six; the id is used a second
            // time as iWjNum, so the items start out in the order of their ids.
            if (const db::ExecResult r = db.execute(
                    u"INSERT INTO WA_WjtblSet (iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, "
                    "iDecimal, iSetWjItemProp, iWjNum) VALUES (?, ?, 0, 10, 2, ?, ?)"_s,
                    {item.id, item.name, item.prop, item.id});
                !r)
                return r.failure().withMessage(u"WA_WjtblSet"_s);
            // Set only after a row was really inserted, so a run that finds the six items leaves
            // the identity generator alone.
            seeded = true;
        }
        // Keys given by hand leave an identity's generator behind: the next item
        // would be given id 1 again.
        if (seeded)
            if (Status s = db.resetIdentity(u"WA_WjtblSet"_s, u"iWjItem_id"_s); !s.ok())
                return s.error().withMessage(u"WA_WjtblSet"_s);

        const Result<bool> named = db.exists(u"SELECT 1 FROM WA_WjNameList"_s);
        if (!named.ok())
            return named.error().withMessage(u"WA_WjNameList"_s);
        // The suggestions are seeded as a whole and only into an empty table. A list that has been
        // shortened to a few names is therefore not filled up again on the next run.
        if (!named.value()) {
            // Counted up before use, so the 18 names are numbered 1 to 18 and iNum keeps the order
            // of the array.
            int n = 0;
            for (const char16_t* name : suggestedNames)
                if (const db::ExecResult r =
                        db.execute(u"INSERT INTO WA_WjNameList (iNum, cWjItemName) VALUES (?, ?)"_s,
                                   {++n, QString::fromUtf16(name)});
                    !r)
                    return r.failure().withMessage(u"WA_WjNameList"_s);
        }
        return {};
    });
}

// The step numbers and their work must stay the same as in registerSchema, since both describe the
// component "items"; a step added to one belongs in the other.
db::Migrator itemsMigrator()
{
    db::Migrator m(u"items"_s);
    m.step(1, u"payroll item tables"_s, [](db::SuiteDatabase& db) { return createItemTables(db); });
    // Needed after step 1 as well: createItemTables gives the flags a default but does not make
    // them required.
    m.step(2, u"payroll row flags never Null"_s, [](db::SuiteDatabase& db) { return requirePayrollFlags(db); });
    return m;
}

void registerSchema(shell::ModuleRegistries& registries)
{
    registries.accountMigrator(u"items"_s)
        .step(1, u"payroll items and payroll tables"_s,
              [](db::SuiteDatabase& db) { return createItemTables(db); })
        .step(2, u"payroll row flags never Null"_s, [](db::SuiteDatabase& db) { return requirePayrollFlags(db); });
}

} // namespace wj::items
