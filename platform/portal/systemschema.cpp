/*
 * Brings the system database up to its latest layout in numbered steps and tells whether a
 * connection holds one. migrateSystemDatabase hands three steps to a db::Migrator: the first
 * creates the tables, the second fills the conflict pairs from the two function id lists, the
 * third makes sure UA_User has its program flag. The later two work on tables the first creates,
 * so the order matters. Both entry points look up the version recorded under the same component
 * name.
 */
#include "platform/portal/systemschema.h"

#include "platform/db/migrator.h"
#include "platform/db/suitedatabase.h"

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

namespace {

const QString kComponent = u"system"_s;
// Has to equal the highest step number in migrateSystemDatabase. With a step 4 added and this left
// at 3, a database at version 3 would return early and never get the new step.
constexpr int kLatestVersion = 3;

ColumnDef text(const QString& name, int length)
{
    return ColumnDef::text(name, length);
}

ColumnDef whole(const QString& name)
{
    return ColumnDef::of(name, ColumnType::Int);
}

ColumnDef flag(const QString& name)
{
    // A row inserted without naming the flag counts as not set.
    return ColumnDef::of(name, ColumnType::Flag).withDefault(0);
}

// An operator a scenario program made for its own runs: the program may give
// it a fresh password, never another operator of the same name.
ColumnDef programFlag()
{
    // Used by the table of step 1 and by the added column of step 3, so both routes give UA_User
    // the same column.
    return flag(u"bProgram"_s);
}

// Account data is keyed by cAcc_Id and iYear together, so 2024 and 2025 of one account are
// separate rows with their own name, supervisor and database. No links between tables are declared
// here, so an id has to keep the same length wherever it recurs: 20 for cUser_Id, 10 for cAcc_Id.
QList<TableDef> systemTables()
{
    return {
        TableDef(u"UA_User"_s)
            .col(text(u"cUser_Id"_s, 20).required())
            .col(text(u"cUser_Name"_s, 40))
            .col(text(u"cPwdHash"_s, 255).required())
            .col(flag(u"bDisabled"_s))
            .col(whole(u"iAdmin"_s).withDefault(0))
            .col(programFlag())
            .key({u"cUser_Id"_s}),
        TableDef(u"UA_Account"_s)
            .col(text(u"cAcc_Id"_s, 10).required())
            .col(whole(u"iYear"_s).required())
            .col(text(u"cAcc_Name"_s, 80))
            .col(text(u"cAcc_Master"_s, 20))
            .col(text(u"cDatabase"_s, 255).required())
            .key({u"cAcc_Id"_s, u"iYear"_s}),
        TableDef(u"UA_AccUser"_s)
            .col(text(u"cAcc_Id"_s, 10).required())
            .col(whole(u"iYear"_s).required())
            .col(text(u"cUser_Id"_s, 20).required())
            .key({u"cAcc_Id"_s, u"iYear"_s, u"cUser_Id"_s}),
        TableDef(u"UA_HoldAuth"_s)
            .col(text(u"cAcc_Id"_s, 10).required())
            .col(whole(u"iYear"_s).required())
            .col(text(u"cAuth_Id"_s, 30).required())
            .col(text(u"cUser_Id"_s, 20).required())
            .key({u"cAcc_Id"_s, u"iYear"_s, u"cAuth_Id"_s, u"cUser_Id"_s})
            .index(u"ix_ua_holdauth_user"_s, {u"cUser_Id"_s}),
        // cAcc_Id, iYear and cSub_Id live on UA_Task only: the module joins the two
        // tables and names those columns without a table prefix.
        TableDef(u"UA_Task"_s)
            .col(text(u"cTaskId"_s, 40).required())
            .col(text(u"cAcc_Id"_s, 10).required())
            .col(whole(u"iYear"_s).required())
            .col(text(u"cSub_Id"_s, 10))
            .col(text(u"cUser_Id"_s, 20))
            .col(text(u"cStation"_s, 64).required())
            .col(text(u"cRunTag"_s, 64))
            .col(ColumnDef::of(u"dStarted"_s, ColumnType::DateTime))
            .col(ColumnDef::of(u"iLockKey"_s, ColumnType::BigInt))
            .key({u"cTaskId"_s})
            .index(u"ix_ua_task_station"_s, {u"cStation"_s})
            .index(u"ix_ua_task_account"_s, {u"cAcc_Id"_s, u"iYear"_s}),
        TableDef(u"UA_TaskLog"_s)
            .col(text(u"cTaskId"_s, 40).required())
            .col(text(u"cFunction_Id"_s, 30).required())
            .col(text(u"cStation"_s, 64).required())
            .col(ColumnDef::of(u"dStarted"_s, ColumnType::DateTime))
            .key({u"cTaskId"_s, u"cFunction_Id"_s})
            .index(u"ix_ua_tasklog_function"_s, {u"cFunction_Id"_s}),
        TableDef(u"UA_TaskConflict"_s)
            .col(text(u"cFunction_Id"_s, 30).required())
            .col(text(u"cExclusive_Id"_s, 30).required())
            .key({u"cFunction_Id"_s, u"cExclusive_Id"_s})
            .index(u"ix_ua_taskconflict_other"_s, {u"cExclusive_Id"_s}),
        TableDef(u"UA_period"_s)
            .col(text(u"cAcc_Id"_s, 10).required())
            .col(whole(u"iYear"_s).required())
            .col(whole(u"iId"_s).required())
            .col(ColumnDef::of(u"dBegin"_s, ColumnType::Date).required())
            .col(ColumnDef::of(u"dEnd"_s, ColumnType::Date).required())
            .key({u"cAcc_Id"_s, u"iYear"_s, u"iId"_s}),
        TableDef(u"UA_Account_sub"_s)
            .col(text(u"cAcc_Id"_s, 10).required())
            .col(whole(u"iYear"_s).required())
            .col(text(u"cSub_Id"_s, 10).required())
            .col(ColumnDef::of(u"dSubSysUsed"_s, ColumnType::Date))
            .col(whole(u"iModiPeri"_s).withDefault(0))
            .col(flag(u"bClosing"_s))
            .key({u"cAcc_Id"_s, u"iYear"_s, u"cSub_Id"_s}),
        TableDef(u"UA_Parameter"_s)
            .col(text(u"cAcc_Id"_s, 10).required())
            .col(whole(u"iYear"_s).required())
            .col(whole(u"iNumber"_s).required())
            .col(text(u"cValue"_s, 255))
            .key({u"cAcc_Id"_s, u"iYear"_s, u"iNumber"_s}),
        TableDef(u"UA_Notebook"_s)
            .col(ColumnDef::of(u"iId"_s, ColumnType::Identity))
            .col(text(u"cUser_Id"_s, 20).required())
            .col(ColumnDef::of(u"dDate"_s, ColumnType::Date).required())
            .col(ColumnDef::of(u"cNote"_s, ColumnType::LongText))
            .col(flag(u"bRemind"_s))
            .index(u"ix_ua_notebook_user_date"_s, {u"cUser_Id"_s, u"dDate"_s}),
    };
}

// A table made by step 1 already has the flag, so on a new database this finds the column and
// changes nothing; only a UA_User without it is altered.
Status addProgramFlag(db::SuiteDatabase& db)
{
    if (db.columnExists(u"UA_User"_s, programFlag().name))
        return {};
    if (const db::ExecResult r = db.addColumn(u"UA_User"_s, programFlag()); !r.ok)
        return r.failure().withMessage(u"UA_User"_s);
    return {};
}

// Stores each pair once, in one direction, so a search for the conflicts of a function has to look
// in both columns. The three closing functions give 3 pairs among themselves and, with 20 changing
// functions each, another 60: 63 rows.
Status seedConflicts(db::SuiteDatabase& db)
{
    const QStringList closing = exclusiveClosingFunctions();
    QList<QPair<QString, QString>> pairs;
    for (int i = 0; i < closing.size(); ++i) {
        // Starting at i + 1 leaves out a function paired with itself and the mirrored pair: i = 0
        // gives WA0111 with WA0113 and WA0108, i = 1 gives WA0113 with WA0108, i = 2 gives
        // nothing.
        for (int j = i + 1; j < closing.size(); ++j)
            pairs.append({closing[i], closing[j]});
        for (const QString& changer : payrollChangingFunctions())
            pairs.append({closing[i], changer});
    }
    for (const auto& [a, b] : pairs) {
        const db::ExecResult r =
            db.execute(u"INSERT INTO UA_TaskConflict (cFunction_Id, cExclusive_Id) VALUES (?, ?)"_s, {a, b});
        if (!r.ok)
            return r.failure().withMessage(u"UA_TaskConflict"_s);
    }
    return {};
}

} // namespace

// A new id here or among the changing functions does not reach a database already at the latest
// version, because that one returns before seeding; it needs a further step.
QStringList exclusiveClosingFunctions()
{
    return {u"WA0111"_s, u"WA0113"_s, u"WA0108"_s};
}

QStringList payrollChangingFunctions()
{
    // An id must stand here once, and not among the closing functions as well. WA0108 in both
    // lists, say, would produce the pair WA0111 and WA0108 twice and break the key of
    // UA_TaskConflict.
    return {
        u"WA0001"_s,  // account set-up wizard
        u"WA01011"_s, // new category
        u"WA01013"_s, // delete category
        u"WA0102"_s,  // additional personnel fields
        u"WA0103"_s,  // person categories
        u"WA0104"_s,  // payroll items, no category open
        u"WA0105"_s,  // bank names
        u"WA0106"_s,  // data transfer writing payroll data
        u"WA0107"_s,  // person copy
        u"WA0112"_s,  // options
        u"WA0201"_s,  // departments of a category
        u"AS021"_s,   // the suite's department archive
        u"WA0202"_s,  // payroll items of the open category
        u"WA0301"_s,  // personnel list
        u"WA0302"_s,  // payroll change
        u"WA0303"_s,  // cash distribution
        u"WA0304"_s,  // income tax
        u"WA0305"_s,  // bank pay-out
        u"WA0306"_s,  // allocation
        u"WA0307"_s,  // data interface
    };
}

Status migrateSystemDatabase(db::SuiteDatabase& db)
{
    // A version above kLatestVersion passes too, so a database with a later layout is left as it
    // is and the call succeeds.
    if (db::Migrator::currentVersion(db, kComponent) >= kLatestVersion)
        return {};
    db::Migrator migrator(kComponent);
    // The table list is the current layout, so a column added to it also needs a step of its own
    // for databases already past step 1.
    migrator.tables(1, u"operators, accounts, rights, tasks, calendar, parameters, notes"_s, systemTables());
    migrator.step(2, u"mutually exclusive functions"_s, seedConflicts);
    migrator.step(3, u"operators of the scenario programs"_s, addProgramFlag);
    return migrator.migrate(db);
}

bool isSystemDatabase(db::SuiteDatabase& db)
{
    return db::Migrator::currentVersion(db, kComponent) > 0;
}

} // namespace wj::portal
