/*
 * Makes an account's next year by creating a database for it, filling that from the current year's
 * database and then entering the year in the system database. createNextYear checks the operator
 * and leaves the work to makeNextYear, which can also be called directly. The new database is
 * filled in one transaction and the system database is written in a second one, begun only when
 * the first has succeeded. Refusals go through refuse, which hands the reason to the caller and
 * logs it.
 */
#include "platform/portal/yearaccount.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/transaction.h"
#include "platform/portal/systemadmin.h"
#include "platform/suite/suiteschema.h"

#include <QDate>
#include <QSet>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

// The suite's base archives a new year starts from; the ledger, its periods,
// the year's exchange rates and the report dictionary start anew.
const QStringList& carriedSuiteTables()
{
    // carryTable empties a table before filling it, so adding a name here also drops whatever rows
    // the new database already has in that table.
    static const QStringList tables = {u"AccInformation"_s, u"Department"_s, u"foreigncurrency"_s, u"Code"_s,
                                       u"person"_s,         u"personmsg"_s,  u"printex"_s,         u"Print"_s,
                                       u"dsign"_s};
    return tables;
}

// Empties the table in `to` and copies the rows of `from` into it. Every
// column of `from` must go along: one the new year's table lacks, or whose name
// is no plain identifier, refuses the table (an Invalid error naming both)
// before anything is written. Names come from the databases' own lists.
Status carryTable(db::SuiteDatabase& from, db::SuiteDatabase& to, const QString& table)
{
    // Column names are compared in lower case, so cDepCode and cdepcode count as the same column.
    QSet<QString> theirs;
    for (const db::ColumnInfo& c : to.columns(table))
        theirs.insert(c.name.toLower());
    QStringList names;
    // Only the old table's columns are checked. A column that just the new table has is left out
    // of the INSERT and takes its default.
    for (const db::ColumnInfo& c : from.columns(table)) {
        if (!theirs.contains(c.name.toLower()) || !db::ident::isPlainIdentifier(c.name))
            return Error::invalid(u"表[%1]的列[%2]不能带入新年度，请与系统管理员联系。"_s.arg(table, c.name));
        names << c.name;
    }
    // From here on a failure carries the table's name as its message, and makeNextYear builds the
    // operator's text from it.
    if (const db::ExecResult r = to.execute(u"DELETE FROM "_s + table); !r)
        return r.failure().withMessage(table);
    if (names.isEmpty())
        return {};
    const Result<db::Rows> rows = from.rows(u"SELECT "_s + names.join(u", "_s) + u" FROM "_s + table);
    if (!rows.ok())
        return rows.error().withMessage(table);
    // One question mark for each name: columns a and b give "(a, b) VALUES (?, ?)". The SELECT
    // above uses the same list, so the values of a row are already in the right order.
    const QString insert = u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s
                           + QStringList(names.size(), u"?"_s).join(u", "_s) + u")"_s;
    for (const QList<QVariant>& row : rows.value())
        if (const db::ExecResult r = to.execute(insert, row); !r)
            return r.failure().withMessage(table);
    return {};
}

// The reason the operator is shown; the driver's words, if any, go to the log only.
bool refuse(QString* error, const QString& text, const QString& detail = {})
{
    // The caller may pass a null pointer; the reason is then only logged.
    if (error)
        *error = text;
    if (detail.isEmpty())
        qCWarning(lcPortal).noquote() << "next year's account:" << text;
    else
        qCWarning(lcPortal).noquote() << "next year's account:" << text << detail;
    return false;
}

} // namespace

// User ids are compared without regard to case. The account's rows are not narrowed to a year, so
// being the supervisor in one year is enough for the whole account.
bool isAdministrator(SystemAdmin& admin, const QString& userId, const QString& accountId)
{
    return admin.database()
        .exists(u"SELECT 1 FROM UA_User u WHERE lower(u.cUser_Id) = lower(?) AND u.bDisabled = 0 AND (u.iAdmin <> 0 "
                "OR EXISTS (SELECT 1 FROM UA_Account a WHERE a.cAcc_Id = ? AND lower(a.cAcc_Master) = lower(u.cUser_Id)))"_s,
                {userId, accountId})
        .valueOr(false);
}

bool createNextYear(SystemAdmin& admin, const QString& userId, const QString& accountId, int fromYear, QString* error)
{
    // Checked before a database is opened or made, so a refused operator leaves nothing behind.
    if (!isAdministrator(admin, userId, accountId))
        return refuse(error, u"只有系统管理员或账套主管才能建立年度账。"_s);
    if (!makeNextYear(admin, accountId, fromYear, error))
        return false;
    qCInfo(lcPortal).noquote() << "account" << accountId << "year" << fromYear + 1 << "made from" << fromYear << "by"
                               << userId;
    return true;
}

bool makeNextYear(SystemAdmin& admin, const QString& accountId, int fromYear, QString* error)
{
    db::SuiteDatabase& sys = admin.database();
    const int year = fromYear + 1;
    // The fallback is an invalid QVariant, so a failed query is refused below in the same way as
    // an empty cDatabase.
    const QVariant from =
        sys.scalar(u"SELECT cDatabase FROM UA_Account WHERE cAcc_Id = ? AND iYear = ?"_s, {accountId, fromYear})
            .valueOr();
    if (from.isNull() || !from.isValid())
        return refuse(error, u"账套[%1]没有%2年度。"_s.arg(accountId).arg(fromYear));
    // The last year accepted is 9998. The end of its December is worked out from 1 January 9999,
    // so the dates used for the periods keep four-digit years.
    if (year > 9998)
        return refuse(error, u"会计年度不合法：%1"_s.arg(year));
    if (admin.accountYearExists(accountId, year))
        return refuse(error, u"账套[%1]已有%2年度。"_s.arg(accountId).arg(year));

    // The database first: a failure leaves the year unknown to the portal, and
    // a second attempt empties what the first carried before carrying again.
    const ServerLocation& where = admin.location();
    // The same name goes into UA_Account.cDatabase below, so the year is registered with the
    // database that was filled.
    const QString name = where.defaultAccountDatabase(accountId, year);
    db::SuiteDatabase current;
    if (!current.open(where.accountConnection(from.toString())))
        return refuse(error,
                      u"打不开账套[%1]%2年度的数据库，请检查服务器是否可用。"_s.arg(accountId).arg(fromYear),
                      current.lastError());
    db::SuiteDatabase next;
    if (!next.open(where.accountConnection(name)))
        return refuse(
            error,
            u"建不了账套[%1]%2年度的数据库，请检查服务器是否可用、是否允许建库。"_s.arg(accountId).arg(year),
            next.lastError());
    // The tables are made outside the transaction that follows. A second attempt can therefore
    // find them already there.
    if (const Status made = suite::createAccountTables(next); !made.ok())
        return refuse(
            error, u"账套[%1]%2年度的数据库建表失败，请检查服务器是否可用后重试。"_s.arg(accountId).arg(year),
            made.error().text());
    // All archives are carried in one transaction on the new database; the current year's database
    // is only read. An archive that the current year does not have is skipped.
    const Status carried = db::withTransaction(next, [&]() -> Status {
        for (const QString& table : carriedSuiteTables())
            if (current.tableExists(table))
                if (Status s = carryTable(current, next, table); !s.ok())
                    return s;
        // Emptied first so that a repeated attempt does not end with more than one row for a
        // period. Each new row sets just iperiod and leaves the other columns to their defaults.
        if (const db::ExecResult r = next.execute(u"DELETE FROM GL_mend"_s); !r)
            return r.failure().withMessage(u"GL_mend"_s);
        for (int period = 1; period <= 12; ++period)
            if (const db::ExecResult r = next.execute(u"INSERT INTO GL_mend (iperiod) VALUES (?)"_s, {period}); !r)
                return r.failure().withMessage(u"GL_mend"_s);
        return {};
    });
    // Both databases are closed before the result is looked at, so the returns below need no
    // closing of their own.
    next.close();
    current.close();
    if (!carried.ok()) {
        const Error& e = carried.error();
        // An Invalid error already holds a full sentence for the operator. Other errors hold the
        // table's name, so "Code" becomes 表[Code]; without a name the text speaks of 基础档案 in
        // general.
        if (e.kind == ErrorKind::Invalid)
            return refuse(error, e.message);
        const QString what = e.message.isEmpty() ? u"基础档案"_s : u"表[%1]"_s.arg(e.message);
        return refuse(error, what + u"带入%1年度失败，请检查服务器是否可用后重试。"_s.arg(year), e.text());
    }

    // The account, its operators, rights, subsystems and periods belong together, so they are
    // written in one transaction.
    const Status registered = db::withTransaction(sys, [&]() -> Status {
        const auto run = [&](const QString& sql, const QVariantList& params) -> Status {
            return sys.execute(sql, params);
        };
        // The new row is a copy of fromYear's with another year and database. The values follow
        // the question marks: for 2024 they are 2025, the new name, the account and 2024.
        if (Status s = run(u"INSERT INTO UA_Account (cAcc_Id, iYear, cAcc_Name, cAcc_Master, cDatabase) "
                           "SELECT cAcc_Id, ?, cAcc_Name, cAcc_Master, ? FROM UA_Account WHERE cAcc_Id = ? AND iYear = ?"_s,
                           {year, name, accountId, fromYear});
            !s.ok())
            return s;
        if (Status s = run(u"INSERT INTO UA_AccUser (cAcc_Id, iYear, cUser_Id) "
                           "SELECT cAcc_Id, ?, cUser_Id FROM UA_AccUser WHERE cAcc_Id = ? AND iYear = ?"_s,
                           {year, accountId, fromYear});
            !s.ok())
            return s;
        if (Status s = run(u"INSERT INTO UA_HoldAuth (cAcc_Id, iYear, cAuth_Id, cUser_Id) "
                           "SELECT cAcc_Id, ?, cAuth_Id, cUser_Id FROM UA_HoldAuth WHERE cAcc_Id = ? AND iYear = ?"_s,
                           {year, accountId, fromYear});
            !s.ok())
            return s;
        // A subsystem in use stays in use since the day it began; the new year has no period closed.
        if (Status s = run(u"INSERT INTO UA_Account_sub (cAcc_Id, iYear, cSub_Id, dSubSysUsed, iModiPeri, bClosing) "
                           "SELECT cAcc_Id, ?, cSub_Id, dSubSysUsed, 0, 0 FROM UA_Account_sub "
                           "WHERE cAcc_Id = ? AND iYear = ?"_s,
                           {year, accountId, fromYear});
            !s.ok())
            return s;
        for (int month = 1; month <= 12; ++month) {
            // The last day is found by going one month on and one day back, which needs no table
            // of month lengths: 1 February 2028 gives 1 March and then 29 February.
            const QDate begin(year, month, 1);
            if (Status s = run(u"INSERT INTO UA_period (cAcc_Id, iYear, iId, dBegin, dEnd) VALUES (?, ?, ?, ?, ?)"_s,
                               {accountId, year, month, begin, begin.addMonths(1).addDays(-1)});
                !s.ok())
                return s;
        }
        return {};
    });
    // By now the new database is filled and closed, and it stays in place when registering fails.
    if (!registered.ok())
        return refuse(
            error,
            u"系统数据库登记账套[%1]的%2年度失败，请检查服务器是否可用后重试。"_s.arg(accountId).arg(year),
            registered.error().text());
    return true;
}

} // namespace wj::portal
