/*
 * Defines the allocation module's tables and brings an account's database up to them in nine
 * numbered steps. The table functions hold the definitions: tables are made from them, and the
 * steps that change existing tables take their columns from them too. registerSchema hands the
 * steps to the account migrator, some as lists of tables, others as functions that rename, add or
 * rebuild and that start the link counter. A failing call ends its function at once and comes back
 * as the Status. registerSeeders adds the function that gives a new category its starting fund
 * composition.
 */
#include "allocation/schema.h"

#include "allocation/bookedallocation.h"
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

// Types are seeded from 1 up to and including this number.
constexpr int kSeededFundTypes = 4;
constexpr int kNetPayItem = 3;
// Shared by voucherMadeTable and addVoucherComposition, which finds the column definition by this
// name.
const QString kCompositionColumn = u"cComposition"_s;

} // namespace

// Without a key the database accepts the same category, type and item twice, so keeping the rows
// distinct is up to the code that writes them.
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
    // The insert below needs WA_FT_Sum in place, so a failure here ends the seeding before any row
    // is written.
    if (Status s = setup::ensureTables(db, allocationTables()); !s.ok())
        return s;
    QList<QVariantList> rows;
    // For category "001" this gives ("001", 1, 1, 3) to ("001", 4, 1, 3). The values stand in the
    // order of the column names passed to insertMissingRows.
    for (int type = 1; type <= kSeededFundTypes; ++type)
        rows.append({grade, type, 1, kNetPayItem});
    return setup::insertMissingRows(
        db, u"WA_FT_Sum"_s, {u"cWjGradeNum"_s, u"iJT_ID"_s, u"iPlusMinus"_s, u"iWjItem_id"_s}, 4, rows);
}

// addVoucherLinks copies each column listed here except the identity when it rebuilds an older
// SQLite table. A column added to this list must therefore exist in such a table too, or that copy
// fails.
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
        .col(ColumnDef::of(u"iId"_s, ColumnType::Identity))
        .index(u"ix_wa_wjft_grade"_s, {u"cWjGradeNum"_s, u"iYear"_s, u"iMonth"_s, u"iJT_id"_s})
        .index(u"ix_wa_wjft_link"_s, {u"cPZid"_s})
        .index(u"ix_wa_wjft_made"_s,
               {u"cWjGradeNum"_s, u"iJT_id"_s, u"iYear"_s, u"iMonth"_s, u"cDept_Num"_s, u"cRedFlag"_s});
}

QList<TableDef> voucherLinkTables()
{
    // WA_FTLinkSeq is used as a single row with iId 1. In WA_FTPending the link id is the key, so
    // a link can be pending only once, while the index on cRunTag finds the links that one run
    // holds.
    return {
        TableDef(u"WA_FTLinkSeq"_s)
            .col(ColumnDef::of(u"iId"_s, ColumnType::Int).required())
            .col(ColumnDef::of(u"iLast"_s, ColumnType::BigInt).required())
            .key({u"iId"_s}),
        TableDef(u"WA_FTPending"_s)
            .col(ColumnDef::text(u"cPZid"_s, 10).required())
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::text(u"cKind"_s, 1).required())
            .col(ColumnDef::text(u"cRedOf"_s, 10))
            .col(ColumnDef::text(u"cRunTag"_s, 40).required())
            .col(ColumnDef::text(u"cHost"_s, 64))
            .col(ColumnDef::of(u"iPid"_s, ColumnType::BigInt))
            .col(ColumnDef::of(u"dRunStart"_s, ColumnType::DateTime))
            .key({u"cPZid"_s})
            .index(u"ix_wa_ftpending_run"_s, {u"cRunTag"_s}),
    };
}

// Reads WA_WjFT, so that table has to exist before the call; addVoucherLinks creates it first.
Status createLinkCounter(db::SuiteDatabase& db)
{
    for (const TableDef& t : voucherLinkTables())
        if (const db::ExecResult r = db.createTable(t, true); !r.ok)
            return r.failure().withMessage(t.name);
    const Result<bool> seeded = db.exists(u"SELECT 1 FROM WA_FTLinkSeq"_s);
    if (!seeded.ok())
        return seeded.error();
    // An existing counter is left alone, which makes a repeated call harmless. Starting it afresh
    // could set it back below ids already handed out.
    if (seeded.value())
        return {};
    // Link ids go on from the highest the rows and the ledger's payroll vouchers hold.
    const QString number = db.dialect().leadingNumber(u"trim(cPZid)"_s);
    // The ids are stored as text, so the maximum is taken over their numeric value: compared as
    // text, "99" would rank above "100".
    const Result<QVariant> rows = db.scalar(u"SELECT MAX("_s + number + u") FROM WA_WjFT"_s);
    if (!rows.ok())
        return rows.error();
    // MAX over no rows is Null and counts as 0. A cPZid has at most 10 characters, and a whole
    // number of 10 digits passes through a double without loss.
    qint64 last = rows->isNull() ? 0 : qint64(rows->toDouble());
    // The ledger table can be absent, and then the allocation rows alone decide.
    if (db.tableExists(u"GL_accvouch"_s)) {
        const Result<QVariant> ledger = db.scalar(u"SELECT MAX("_s + db.dialect().leadingNumber(u"trim(coutno_id)"_s) +
                                                  u") FROM GL_accvouch WHERE coutsysname = 'WA'"_s);
        if (!ledger.ok())
            return ledger.error();
        // The higher of the two wins: with 120 in the rows and 135 in the ledger, last becomes
        // 135. A ledger without payroll vouchers gives Null and leaves last as it was.
        if (!ledger->isNull())
            last = std::max(last, qint64(ledger->toDouble()));
    }
    // iLast holds the highest id already in use, not the next free one.
    return db.execute(u"INSERT INTO WA_FTLinkSeq (iId, iLast) VALUES (1, ?)"_s, {last});
}

Status addVoucherLinks(db::SuiteDatabase& db)
{
    const TableDef rows = allocationRowsTable();
    // A table made from the current definition already has iId, so a new account skips this block
    // and goes straight to the tables below.
    if (db.tableExists(rows.name) && !db.columnExists(rows.name, u"iId"_s)) {
        // Rows made before they had a key of their own get one, in stored order.
        if (db.isSqlite()) {
            // SQLite's ALTER TABLE cannot add a primary key column, so the table is built anew
            // under another name, filled, and renamed once the old one is gone.
            TableDef fresh = rows;
            fresh.name = u"wj_rebuild_WA_WjFT"_s;
            // Index names are unique across a SQLite database and the old table may still hold
            // them, so the new table starts without any. They are left to the createTable call
            // after this block.
            fresh.indexes.clear();
            QStringList columns;
            // The identity column stays out of the copy so that the database numbers the rows
            // itself. The same list serves the INSERT and the SELECT, which keeps source and
            // target columns matched by name.
            for (const ColumnDef& c : rows.columns)
                if (c.type != ColumnType::Identity)
                    columns << c.name;
            const QString list = columns.join(u", "_s);
            // The first statement clears a half-built table that an earlier attempt may have left.
            // The copy reads by rowid, so iId rises in stored order.
            for (const QString& sql : {u"DROP TABLE IF EXISTS wj_rebuild_WA_WjFT"_s,
                                       db::createTableSql(db.dialect(), fresh, false),
                                       QString(u"INSERT INTO wj_rebuild_WA_WjFT ("_s + list + u") SELECT "_s +
                                               list + u" FROM WA_WjFT ORDER BY rowid"_s)})
                if (const db::ExecResult r = db.execute(sql); !r.ok)
                    return r.failure().withMessage(rows.name);
            // Dropped only after the copy has succeeded, and before the rename, which needs the
            // name to be free.
            if (const db::ExecResult r = db.dropTable(rows.name); !r.ok)
                return r.failure().withMessage(rows.name);
            if (const db::ExecResult r =
                    db.executeDdl(rows.name, u"ALTER TABLE wj_rebuild_WA_WjFT RENAME TO WA_WjFT"_s);
                !r.ok)
                return r.failure().withMessage(rows.name);
        } else if (const db::ExecResult r = db.addColumn(rows.name, ColumnDef::of(u"iId"_s, ColumnType::Identity));
                   !r.ok) {
            return r.failure().withMessage(rows.name);
        }
    }
    // Runs for old and new accounts alike, and must come before the link counter, whose starting
    // value is read from this table.
    if (const db::ExecResult r = db.createTable(rows, true); !r.ok)
        return r.failure().withMessage(rows.name);
    return createLinkCounter(db);
}

// The last three tables also have steps of their own in registerSchema, so a change to one of
// their definitions reaches both places.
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
        voucherItemsTable(),
        voucherMadeTable(),
    };
}

TableDef voucherItemsTable()
{
    // The key leaves out the category: a voucher's link id identifies it alone, and each item can
    // be listed once per voucher.
    return TableDef(u"WA_WjFTItem"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cPZid"_s, 10).required())
        .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Int).required())
        .key({u"cPZid"_s, u"iWjItem_id"_s});
}

TableDef voucherMadeTable()
{
    // cComposition is the one column that may be Null, because addVoucherComposition adds it to
    // tables that already hold rows and has no value to give them.
    return TableDef(u"WA_WjFTMade"_s)
        .col(ColumnDef::text(u"cPZid"_s, 10).required())
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::of(u"iStyle"_s, ColumnType::Int).required())
        .col(ColumnDef::of(u"bDetail"_s, ColumnType::Flag).required())
        .col(ColumnDef::of(u"iGeneration"_s, ColumnType::BigInt).required())
        .col(ColumnDef::text(kCompositionColumn, 40))
        .key({u"cPZid"_s});
}

// The month-end dialog inserts its rows by position: the category, then the choice.
TableDef codedSettingsTable()
{
    // Because of the insert by position, the category and the choice have to stay the first two
    // columns, in this order.
    return TableDef(u"WA_FTInfo"_s)
        .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
        .col(ColumnDef::text(u"cFTInfo"_s, 50))
        .col(ColumnDef::of(u"iId"_s, ColumnType::Identity))
        .index(u"ix_wa_ftinfo_grade"_s, {u"cWjGradeNum"_s});
}

// The subject dialogs edit a category's one row; the accrual window replaces
// the category's chosen departments as a whole.
QList<TableDef> fundAccrualTables()
{
    // The subject columns take 15 characters, the same limit that checkBoxSubject sets in bytes.
    // The key of WA_FTDept admits a department once per category.
    return {
        TableDef(u"WA_FT_KM"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::text(u"cYFWj_code"_s, 15))
            .col(ColumnDef::text(u"cYFFLF_code"_s, 15))
            .key({u"cWjGradeNum"_s}),
        TableDef(u"WA_FTDept"_s)
            .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
            .col(ColumnDef::text(u"cDept_Num"_s, 20).required())
            .key({u"cWjGradeNum"_s, u"cDept_Num"_s}),
    };
}

namespace {

// The type tables an account lacks; a WA_FTInfo first made with its key named
// iFTInfo_id gets the name the stores read.
Status addAllocationTypes(db::SuiteDatabase& db)
{
    const TableDef settings = codedSettingsTable();
    // Renaming keeps the stored choices and their numbers. It has to be done here because
    // createTable below only makes missing tables and would leave the old column name standing.
    // Once renamed, the old name is no longer found and a repeated run skips this.
    if (db.columnExists(settings.name, u"iFTInfo_id"_s))
        if (const db::ExecResult r =
                db.executeDdl(settings.name, u"ALTER TABLE WA_FTInfo RENAME COLUMN iFTInfo_id TO iId"_s);
            !r.ok)
            return r.failure().withMessage(settings.name);
    for (const TableDef& t : allocationTypeTables())
        if (const db::ExecResult r = db.createTable(t, true); !r.ok)
            return r.failure().withMessage(t.name);
    return {};
}

// What the type's composition held when each voucher was made: a made
// record of an older account keeps none, and is judged on its figures alone.
Status addVoucherComposition(db::SuiteDatabase& db)
{
    const TableDef made = voucherMadeTable();
    // A table made by voucherMadeTable as it stands already has the column, so there is nothing to
    // add for a new account.
    if (db.columnExists(made.name, kCompositionColumn))
        return {};
    // Taking the column from the table definition keeps its type and length the same in upgraded
    // and new accounts.
    for (const ColumnDef& c : made.columns)
        if (c.name == kCompositionColumn)
            if (const db::ExecResult r = db.addColumn(made.name, c); !r.ok)
                return r.failure().withMessage(made.name);
    return {};
}

} // namespace

void registerSchema(shell::ModuleRegistries& registries)
{
    // The order matters: step 9 adds a column to the table that step 8 makes, and step 4 works on
    // the rows of step 2. Steps 2 and 8 use the current definitions, so on a new account step 4
    // finds the row key present and only has the counter left to set up, and step 9 changes
    // nothing.
    registries.accountMigrator(u"allocation"_s)
        .tables(1, u"fund composition"_s, allocationTables())
        .tables(2, u"allocation rows"_s, {allocationRowsTable()})
        .tables(3, u"coded settings"_s, {codedSettingsTable()})
        .step(4, u"voucher links"_s, addVoucherLinks)
        .step(5, u"allocation types"_s, addAllocationTypes)
        .tables(6, u"fund accrual"_s, fundAccrualTables())
        .tables(7, u"items of vouchers without item detail"_s, {voucherItemsTable()})
        .tables(8, u"how vouchers were made"_s, {voucherMadeTable()})
        .step(9, u"what each voucher was composed of"_s, addVoucherComposition);
    registerBookedCheck();
}

void registerSeeders(shell::ModuleRegistries& registries)
{
    registries.addCategorySeeder(u"allocation"_s, seedCategoryFunds);
}

} // namespace wj::allocation
