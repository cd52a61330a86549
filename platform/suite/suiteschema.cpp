/*
 * Defines the account database's tables once as data, then creates them or brings older ones up to
 * the same definitions. The functions that return TableDef touch no database; those that return
 * Status take these definitions and run them. A new account goes through createAccountTables(),
 * while upgradeLedger() and ensureReportDictionary() look at what an existing one has and add what
 * it lacks. The voucher staging table stands apart: it is temporary and so is made by its own
 * function. Each Status function stops at its first failure, and those that create or alter a
 * table put its name in the error.
 */
#include "platform/suite/suiteschema.h"

#include "platform/db/migrator.h"
#include "platform/db/suitedatabase.h"

namespace wj::suite {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

// accountTables() and upgradeLedger() share this definition, so a column added here reaches new
// and existing accounts alike. No column is required(): a database refuses to add a NOT NULL
// column without a default to a table that has rows. The unique index allows an entry number
// (inid) once within a period, sign and voucher number, and the other index serves the search for
// vouchers by the system and link they came from.
TableDef ledgerTable()
{
    const auto integer = [](const QString& n) { return ColumnDef::of(n, ColumnType::Int); };
    const auto text = [](const QString& n, int len) { return ColumnDef::text(n, len); };
    // One row per entry of a voucher. iflag is Null on a live voucher and 1 on
    // a voided one; ccheck, cbook and ccashier name who audited, booked and
    // signed it. The cout… columns say where a voucher came from: the
    // payroll's are system 'WA' with its link id in coutno_id.
    return TableDef(u"GL_accvouch"_s)
        .col(ColumnDef::of(u"i_id"_s, ColumnType::Identity))
        .col(integer(u"iperiod"_s))
        .col(text(u"csign"_s, 8))
        .col(integer(u"ino_id"_s))
        .col(integer(u"inid"_s))
        .col(ColumnDef::of(u"dbill_date"_s, ColumnType::Date))
        .col(text(u"cbill"_s, 20))
        .col(text(u"ccheck"_s, 20))
        .col(text(u"cbook"_s, 20))
        .col(text(u"ccashier"_s, 20))
        .col(ColumnDef::of(u"ibook"_s, ColumnType::Flag).withDefault(0))
        .col(ColumnDef::of(u"iflag"_s, ColumnType::Flag))
        .col(text(u"coutaccset"_s, 3))
        .col(integer(u"ioutyear"_s))
        .col(text(u"coutsysname"_s, 10))
        .col(text(u"coutsysver"_s, 20))
        .col(text(u"coutsign"_s, 40))
        .col(text(u"coutno_id"_s, 40))
        .col(text(u"coutid"_s, 8))
        .col(text(u"doutbilldate"_s, 20))
        .col(text(u"doutdate"_s, 20))
        .col(integer(u"ioutperiod"_s))
        .col(text(u"ccode"_s, 20))
        .col(text(u"cdigest"_s, 120))
        .col(ColumnDef::amount(u"md"_s, 2))
        .col(ColumnDef::amount(u"mc"_s, 2))
        .col(ColumnDef::amount(u"md_f"_s, 2))
        .col(ColumnDef::amount(u"mc_f"_s, 2))
        .col(ColumnDef::of(u"nfrat"_s, ColumnType::Double))
        .col(text(u"cdept_id"_s, 12))
        .col(text(u"cperson_id"_s, 20))
        .col(text(u"citem_id"_s, 20))
        .col(text(u"cname"_s, 40))
        .col(text(u"ccus_id"_s, 20))
        .col(text(u"csup_id"_s, 20))
        .index(u"ux_gl_accvouch_number"_s, {u"iperiod"_s, u"csign"_s, u"ino_id"_s, u"inid"_s}, true)
        .index(u"ix_gl_accvouch_out"_s, {u"coutsysname"_s, u"coutno_id"_s});
}

// The lines of vouchers on their way to the ledger. Most columns have a counterpart of the same
// name, letter case aside, in GL_accvouch, with the same lengths for the texts; ioutyear is the
// exception to watch, being text here and an integer there. A length changed in one table needs
// the same change in the other, or a value that fits here may not fit there.
TableDef voucherStagingTable()
{
    // Unlike the flag of accountTables(), this one has no default: a line inserted without it
    // holds Null, not 0.
    const auto flag = [](const QString& n) { return ColumnDef::of(n, ColumnType::Flag); };
    const auto integer = [](const QString& n) { return ColumnDef::of(n, ColumnType::Int); };
    const auto text = [](const QString& n, int len) { return ColumnDef::text(n, len); };
    TableDef t(voucherStageName());
    // A temporary table is seen only by the session that made it, so the connection that fills the
    // table must be the one that created it.
    t.temporary = true;
    return t.col(text(u"coutaccset"_s, 3))
        .col(text(u"ioutyear"_s, 4))
        .col(text(u"coutsysname"_s, 10))
        .col(text(u"coutsysver"_s, 20))
        .col(text(u"doutbilldate"_s, 20))
        .col(integer(u"ioutperiod"_s))
        .col(text(u"coutsign"_s, 40))
        .col(text(u"coutno_id"_s, 40))
        .col(integer(u"inid"_s))
        .col(text(u"doutdate"_s, 20))
        .col(text(u"coutid"_s, 8))
        .col(text(u"cSign"_s, 8))
        .col(text(u"cbill"_s, 20))
        .col(text(u"cdigest"_s, 120))
        .col(ColumnDef::of(u"nfrat"_s, ColumnType::Double))
        .col(ColumnDef::amount(u"md"_s, 2))
        .col(ColumnDef::amount(u"mc"_s, 2))
        .col(text(u"cCode"_s, 20))
        .col(ColumnDef::amount(u"md_f"_s, 2))
        .col(ColumnDef::amount(u"mc_f"_s, 2))
        .col(text(u"cDept_ID"_s, 12))
        .col(text(u"cPerson_ID"_s, 20))
        .col(text(u"cItem_ID"_s, 20))
        .col(text(u"cName"_s, 40))
        .col(text(u"ccus_id"_s, 20))
        .col(text(u"csup_id"_s, 20))
        .col(flag(u"bvouchedit"_s))
        .col(flag(u"bvouchAddordele"_s))
        .col(flag(u"bvouchmoneyhold"_s))
        .col(flag(u"bvalueedit"_s))
        .col(flag(u"bcodeedit"_s))
        .col(text(u"ccodecontrol"_s, 20))
        .col(flag(u"bPCSedit"_s))
        .col(flag(u"bDeptedit"_s))
        .col(flag(u"bItemedit"_s))
        .col(flag(u"bCusSupInput"_s))
        .col(flag(u"iFlag"_s))
        .index(u"ix_voucherstaging_voucher"_s, {u"coutsysname"_s, u"coutno_id"_s, u"inid"_s});
}

// The tables a whole account needs, the report dictionary's among them. None refers to another by
// a foreign key, so their order in the list is free. A table added here reaches new accounts
// through createAccountTables(); existing accounts get it only if one of the upgrade functions
// creates it too.
QList<TableDef> accountTables()
{
    // A row inserted without this flag gets 0. Columns where Null has to stay possible by
    // omission, such as those of Code, are built with ColumnDef::of instead.
    const auto flag = [](const QString& n) { return ColumnDef::of(n, ColumnType::Flag).withDefault(0); };
    const auto integer = [](const QString& n) { return ColumnDef::of(n, ColumnType::Int); };
    const auto text = [](const QString& n, int len) { return ColumnDef::text(n, len); };
    return QList<TableDef>{
        TableDef(u"AccInformation"_s)
            .col(text(u"cSysID"_s, 10))
            .col(text(u"cID"_s, 10))
            .col(text(u"cName"_s, 60))
            .col(text(u"cCaption"_s, 60))
            .col(text(u"cType"_s, 20))
            .col(text(u"cValue"_s, 200))
            .col(text(u"cDefault"_s, 200))
            .col(flag(u"bVisible"_s))
            .col(flag(u"bEnable"_s))
            .index(u"ix_accinformation_name"_s, {u"cSysID"_s, u"cName"_s}),
        TableDef(u"Department"_s)
            .col(text(u"cDepCode"_s, 12).required())
            .col(text(u"cDepName"_s, 50))
            .col(ColumnDef::of(u"iDepGrade"_s, ColumnType::Int))
            .col(flag(u"bDepEnd"_s))
            .col(text(u"cDepPerson"_s, 20))
            .key({u"cDepCode"_s}),
        TableDef(u"foreigncurrency"_s)
            .col(integer(u"i_id"_s))
            .col(text(u"cexch_name"_s, 40))
            .col(text(u"cexch_code"_s, 8))
            .col(integer(u"iotherused"_s))
            .col(flag(u"bcal"_s))
            .col(ColumnDef::of(u"nrate"_s, ColumnType::Double)),
        // The suite's exchange rates of each foreign currency by period; itype 2
        // is the monthly rate the payroll asks for.
        TableDef(u"exch"_s)
            .col(text(u"cexch_name"_s, 40).required())
            .col(integer(u"itype"_s).required())
            .col(integer(u"iperiod"_s).required())
            .col(ColumnDef::of(u"nflat"_s, ColumnType::Double))
            .key({u"cexch_name"_s, u"itype"_s, u"iperiod"_s}),
        // The chart of accounts: bend marks a detail subject, iotherused a subject
        // another system controls (not Null and not 0), the b… flags its auxiliary
        // accounting (person, customer, supplier, item, department); the suite may
        // leave any of them Null.
        TableDef(u"Code"_s)
            .col(text(u"ccode"_s, 15).required())
            .col(text(u"ccode_name"_s, 40))
            .col(text(u"cmnemonic"_s, 20))
            .col(integer(u"igrade"_s))
            .col(ColumnDef::of(u"bend"_s, ColumnType::Flag))
            .col(integer(u"iotherused"_s))
            .col(ColumnDef::of(u"bperson"_s, ColumnType::Flag))
            .col(ColumnDef::of(u"bcus"_s, ColumnType::Flag))
            .col(ColumnDef::of(u"bsup"_s, ColumnType::Flag))
            .col(ColumnDef::of(u"bitem"_s, ColumnType::Flag))
            .col(ColumnDef::of(u"bdept"_s, ColumnType::Flag))
            .key({u"ccode"_s}),
        TableDef(u"GL_mend"_s)
            .col(integer(u"iperiod"_s).required())
            .col(flag(u"bflag"_s))
            .col(flag(u"bflag_CA"_s))
            .col(flag(u"bflag_FA"_s))
            .col(flag(u"bflag_WA"_s))
            .key({u"iperiod"_s}),
        TableDef(u"person"_s)
            .col(text(u"cPersonCode"_s, 20).required())
            .col(text(u"cPersonName"_s, 40))
            .col(text(u"cDepCode"_s, 12))
            .col(text(u"cPersonPhone"_s, 40))
            .key({u"cPersonCode"_s}),
        TableDef(u"personmsg"_s)
            .col(text(u"cPersonCode"_s, 20))
            .col(text(u"cPersonPhone"_s, 40)),
        TableDef(u"printex"_s)
            .col(text(u"csystemname"_s, 10))
            .col(integer(u"ntablenum"_s))
            .col(integer(u"ititleres"_s))
            .col(text(u"crespathhead"_s, 100))
            .col(text(u"crespathtail"_s, 100))
            .col(text(u"cpapertype"_s, 10))
            .col(integer(u"iselfdefwidth"_s))
            .col(integer(u"iselfdefheight"_s))
            .col(text(u"borientation"_s, 1))
            .col(integer(u"ileftmargin"_s))
            .col(integer(u"irightmargin"_s))
            .col(integer(u"iTopmargin"_s))
            .col(integer(u"iBottommargin"_s)),
        TableDef(u"Print"_s)
            .col(text(u"cSystemName"_s, 10))
            .col(integer(u"nTableNum"_s))
            .col(text(u"CResPathHead"_s, 100))
            .col(text(u"CResPathTail"_s, 100)),
        ledgerTable(),
        // The voucher signs (记, 收, 付, 转) in the order the voucher offers them.
        TableDef(u"dsign"_s)
            .col(text(u"csign"_s, 8).required())
            .col(integer(u"isignseq"_s))
            .col(text(u"ctext"_s, 20))
            .key({u"csign"_s}),
    } + reportDictionaryTables();
}

// Kept as a list of its own so that ensureReportDictionary() can add these tables to an existing
// account without touching the others. In RPT_ItmDEF the identity iSeq numbers the columns as they
// are inserted, and ReportDictionary::sources() reads them in that order, so the order of
// insertion is what the designer gets. The default of 1 for iFieldType makes a column text unless
// it is declared a number, which keeps it from being summed.
QList<TableDef> reportDictionaryTables()
{
    // BigInt matches the qint64 ids that ReportDictionary reads and writes.
    const auto id = [](const QString& n) { return ColumnDef::of(n, ColumnType::BigInt); };
    const auto text = [](const QString& n, int len) { return ColumnDef::text(n, len); };
    return {
        // The report tree's folders and the reports in them.
        TableDef(u"Rpt_FldDEF"_s)
            .col(id(u"ID"_s).required())
            .col(text(u"SystemID"_s, 10))
            .col(text(u"Name"_s, 60))
            .key({u"ID"_s}),
        TableDef(u"Rpt_GlbDEF"_s)
            .col(id(u"ID"_s).required())
            .col(text(u"SystemID"_s, 10))
            .col(text(u"Name"_s, 60))
            .col(id(u"FolderID"_s))
            .key({u"ID"_s}),
        // The data sources a user report may draw from, and their columns in order;
        // iFieldType 0 is a number column, 1 a text column.
        TableDef(u"RPT_GrpDEF"_s)
            .col(text(u"SystemID"_s, 10))
            .col(text(u"TableName"_s, 60))
            .col(text(u"TableDefine"_s, 60))
            .col(text(u"GroupDefine"_s, 60)),
        TableDef(u"RPT_ItmDEF"_s)
            .col(text(u"FieldName"_s, 100))
            .col(text(u"TableName"_s, 60))
            .col(text(u"FieldDef"_s, 100))
            .col(text(u"TableDef"_s, 60))
            .col(ColumnDef::of(u"iFieldType"_s, ColumnType::Flag).withDefault(1))
            .col(ColumnDef::of(u"iSeq"_s, ColumnType::Identity)),
        // A user report's definition beside its Rpt_GlbDEF row: its source and
        // title lines, then its columns in order, iGroup > 0 the grouping position.
        TableDef(u"Rpt_UsrDEF"_s)
            .col(id(u"ID"_s).required())
            .col(text(u"TableName"_s, 60))
            .col(ColumnDef::of(u"Titles"_s, ColumnType::LongText))
            .key({u"ID"_s}),
        TableDef(u"Rpt_UsrItm"_s)
            .col(id(u"ID"_s).required())
            .col(ColumnDef::of(u"iOrder"_s, ColumnType::Int).required())
            .col(text(u"FieldName"_s, 100))
            .col(ColumnDef::of(u"iGroup"_s, ColumnType::Int).withDefault(0))
            .key({u"ID"_s, u"iOrder"_s}),
    };
}

// Can be run on an account in any state: a missing table is created, and of those present only
// Rpt_GlbDEF is altered, each change after a look at whether it is needed. The order matters for
// nothing but the error, which names the first table that failed.
Status ensureReportDictionary(db::SuiteDatabase& db)
{
    for (const TableDef& t : reportDictionaryTables()) {
        if (!db.tableExists(t.name)) {
            if (const db::ExecResult r = db.createTable(t, true); !r.ok)
                return r.failure().withMessage(t.name);
            // A table just created has its final columns already, so the checks below are for one
            // that was there before.
            continue;
        }
        // An older suite kept its reports without folders and with 32-bit ids.
        if (t.name != u"Rpt_GlbDEF"_s)
            continue;
        // The reports already listed get a Null FolderID, which ReportDictionary::reports() gives
        // out as folder 0.
        if (!db.columnExists(t.name, u"FolderID"_s))
            if (const db::ExecResult r = db.addColumn(t.name, ColumnDef::of(u"FolderID"_s, ColumnType::BigInt)); !r)
                return r.failure().withMessage(t.name);
        // The name is compared without regard to case, as a database may report it in its own. The
        // type is compared as it stands: only a column reported as 'bigint' is left alone. The new
        // definition repeats required() because ID is the table's key and must not become nullable
        // by the change.
        for (const db::ColumnInfo& c : db.columns(t.name))
            if (c.name.compare(u"ID"_s, Qt::CaseInsensitive) == 0 && c.declaredType != u"bigint"_s)
                if (const db::ExecResult r =
                        db.alterColumn(t.name, ColumnDef::of(u"ID"_s, ColumnType::BigInt).required());
                    !r)
                    return r.failure().withMessage(t.name);
    }
    return {};
}

// Makes the tables only: dsign stays empty until seedVoucherSigns() fills it. There is no
// transaction here, so a caller that wants all tables or none has to open one.
Status createAccountTables(db::SuiteDatabase& db)
{
    for (const TableDef& t : accountTables())
        if (const db::ExecResult r = db.createTable(t, true); !r.ok)
            return r.failure().withMessage(t.name);
    return {};
}

// To be called on the connection that will stage the vouchers, before the first line is written to
// it.
Status ensureVoucherStaging(db::SuiteDatabase& db)
{
    if (const db::ExecResult r = db.createTable(voucherStagingTable(), true); !r.ok)
        return r.failure().withMessage(voucherStageName());
    // Saving a voucher marks each of its lines once: half of each page kept free
    // lets PostgreSQL mark a line in place instead of writing the line and its
    // index entry anew (at a million lines, 14 s against 4 s).
    if (db.backend() == db::Backend::Postgres)
        if (const db::ExecResult r = db.execute(u"ALTER TABLE "_s + voucherStageName() + u" SET (fillfactor = 50)"_s);
            !r.ok)
            return r.failure().withMessage(voucherStageName());
    return {};
}

// Works in three steps that build on each other: the missing columns of an old ledger, the ledger
// table itself, then the voucher signs. An account that has no GL_accvouch skips the first and
// gets the whole table from the second.
Status upgradeLedger(db::SuiteDatabase& db)
{
    const TableDef ledger = ledgerTable();
    if (db.tableExists(ledger.name)) {
        // An account made before the ledger had its voucher columns.
        for (const ColumnDef& c : ledger.columns)
            if (!db.columnExists(ledger.name, c.name))
                if (const db::ExecResult r = db.addColumn(ledger.name, c); !r.ok)
                    return r.failure().withMessage(ledger.name + u'.' + c.name);
    }
    // This runs for a ledger that was there as well. The definition brings its indexes along, and
    // those name columns such as coutno_id that an old ledger gets only in the loop above, so the
    // two steps cannot change places.
    if (const db::ExecResult r = db.createTable(ledger, true); !r.ok)
        return r.failure().withMessage(ledger.name);
    // Picks dsign out of the full list so that its definition is written once; the other tables
    // are passed over.
    for (const TableDef& t : accountTables())
        if (t.name == u"dsign"_s)
            if (const db::ExecResult r = db.createTable(t, true); !r.ok)
                return r.failure().withMessage(t.name);
    // Comes last because it reads dsign, which the loop above has to have created.
    return seedVoucherSigns(db);
}

// Repeating this is harmless: the first run adds four signs, the next finds them and adds nothing.
Status seedVoucherSigns(db::SuiteDatabase& db)
{
    // An account that has signs keeps its own.
    const Result<bool> signs = db.exists(u"SELECT 1 FROM dsign"_s);
    // A failed reading must not pass for an empty table, or the standard signs would be added to
    // an account that has its own.
    if (!signs.ok())
        return signs.error();
    // One sign is enough to stop here: an account that holds only 记 is not given 收, 付 and 转.
    if (signs.value())
        return {};
    // A single statement adds the four signs together or not at all, and isignseq 1 to 4 sets the
    // order they are offered in.
    return db.execute(u"INSERT INTO dsign (csign, isignseq, ctext) VALUES ('记', 1, '记账凭证'), "
                      "('收', 2, '收款凭证'), ('付', 3, '付款凭证'), ('转', 4, '转账凭证')"_s);
}

} // namespace wj::suite
