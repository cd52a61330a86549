/*
 * Administers the suite's system database: operators, account years, their grants, periods and
 * function conflicts. open() comes first, since it sets the location and connects and migrates the
 * one database that all other methods use. The changing methods clear the last error, check their
 * input and the rows they depend on, then write; a failure goes through fail(), which keeps the
 * text and logs it. Changes of several rows run in a transaction, the others are single
 * statements.
 */
#include "platform/portal/systemadmin.h"

#include "platform/core/log.h"
#include "platform/db/transaction.h"
#include "platform/portal/passwordhash.h"
#include "platform/portal/systemschema.h"

#include <QDate>
#include <QDir>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

// Returns false in every case, so that callers can store the reason and leave with one return
// statement.
bool SystemAdmin::fail(const QString& text)
{
    m_error = text;
    qCWarning(lcPortal).noquote() << "system administration:" << text;
    return false;
}

bool SystemAdmin::open(const QString& server)
{
    m_error.clear();
    QString why;
    m_where = ServerLocation::parse(server, &why);
    if (!m_where)
        return fail(why);
    // SQLite creates a missing database file but not a missing folder, so the folder has to be
    // there before the connection is opened.
    if (m_where->isSqlite() && !QDir().mkpath(m_where->dataFolder()))
        return fail(u"无法创建数据文件夹：%1"_s.arg(m_where->dataFolder()));
    if (!m_db.open(m_where->systemConnection()))
        return fail(m_db.lastError());
    // The other methods rely on the tables and columns of the migrated schema, so open() succeeds
    // only once the migration has.
    if (const Status migrated = migrateSystemDatabase(m_db); !migrated.ok())
        return fail(migrated.error().text());
    return true;
}

// Ids match in any letter case, and a query that fails reads as "no", as it does in the other
// existence checks here.
bool SystemAdmin::userExists(const QString& userId)
{
    return m_db.exists(u"SELECT 1 FROM UA_User WHERE lower(cUser_Id) = lower(?)"_s, {userId}).valueOr(false);
}

bool SystemAdmin::accountYearExists(const QString& accountId, int year)
{
    return m_db.exists(u"SELECT 1 FROM UA_Account WHERE cAcc_Id = ? AND iYear = ?"_s, {accountId, year})
        .valueOr(false);
}

bool SystemAdmin::accountExists(const QString& accountId)
{
    return m_db.exists(u"SELECT 1 FROM UA_Account WHERE cAcc_Id = ?"_s, {accountId}).valueOr(false);
}

// False for an unknown operator as well as for an ordinary one. In this class the mark is set only
// when the operator is created.
bool SystemAdmin::isProgramUser(const QString& userId)
{
    return m_db.exists(u"SELECT 1 FROM UA_User WHERE lower(cUser_Id) = lower(?) AND bProgram = 1"_s, {userId})
        .valueOr(false);
}

bool SystemAdmin::createUser(const QString& userId, const QString& userName, const QString& password)
{
    return insertUser(userId, userName, password, false);
}

bool SystemAdmin::createProgramUser(const QString& userId, const QString& userName, const QString& password)
{
    return insertUser(userId, userName, password, true);
}

bool SystemAdmin::insertUser(const QString& userId, const QString& userName, const QString& password, bool program)
{
    m_error.clear();
    // Blanks around the id are dropped before the length check and the insert, so " demo " is
    // stored as demo; the name is stored as given.
    const QString id = userId.trimmed();
    if (id.isEmpty() || id.size() > 20)
        return fail(u"操作员编号不合法。"_s);
    // The check ignores case: with demo present, Demo is refused too.
    if (userExists(id))
        return fail(u"操作员[%1]已存在。"_s.arg(id));
    // An empty digest means that hashing failed; storing it would leave an operator without a
    // usable password hash.
    const QString hash = hashPassword(password);
    if (hash.isEmpty())
        return fail(u"无法生成密码摘要。"_s);
    if (!m_db.execute(u"INSERT INTO UA_User (cUser_Id, cUser_Name, cPwdHash, bDisabled, iAdmin, bProgram) "
                      "VALUES (?, ?, ?, 0, 0, ?)"_s,
                      {id, userName, hash, program ? 1 : 0}))
        return fail(m_db.lastError());
    return true;
}

bool SystemAdmin::setPassword(const QString& userId, const QString& password)
{
    m_error.clear();
    const QString hash = hashPassword(password);
    if (hash.isEmpty())
        return fail(u"无法生成密码摘要。"_s);
    const db::ExecResult r =
        m_db.execute(u"UPDATE UA_User SET cPwdHash = ? WHERE lower(cUser_Id) = lower(?)"_s, {hash, userId});
    if (!r.ok)
        return fail(r.error);
    // The update itself tells whether the operator exists: no row changed means that no id
    // matched.
    if (r.rowsAffected <= 0)
        return fail(u"操作员[%1]不存在。"_s.arg(userId));
    return true;
}

// Sets or clears the flag alone; the operator's password, grants and rights stay in place, so
// enabling the operator again restores them.
bool SystemAdmin::setUserDisabled(const QString& userId, bool disabled)
{
    m_error.clear();
    const db::ExecResult r = m_db.execute(u"UPDATE UA_User SET bDisabled = ? WHERE lower(cUser_Id) = lower(?)"_s,
                                          {disabled ? 1 : 0, userId});
    if (!r.ok)
        return fail(r.error);
    if (r.rowsAffected <= 0)
        return fail(u"操作员[%1]不存在。"_s.arg(userId));
    return true;
}

// Registers a year of an account, creating the account with its first year. It only records the
// database's name and makes no database, periods or grants. It needs the location that open()
// sets.
bool SystemAdmin::createAccountYear(const QString& accountId, const QString& accountName, int year,
                                    const QString& database)
{
    m_error.clear();
    if (!isValidAccountId(accountId))
        return fail(u"账套号不合法：%1"_s.arg(accountId));
    if (year < 1900 || year > 9998)
        return fail(u"会计年度不合法：%1"_s.arg(year));
    // For account 001 and year 2024 an empty argument becomes acc_001_2024.db on SQLite.
    const QString name = database.isEmpty() ? m_where->defaultAccountDatabase(accountId, year) : database;
    if (accountYearExists(accountId, year))
        return fail(u"账套[%1]已有%2年度。"_s.arg(accountId).arg(year));
    // The new year takes over the account's supervisor. max() skips nulls, so one year with a
    // supervisor is enough, and for a new account it yields null.
    const QVariant master =
        m_db.scalar(u"SELECT max(cAcc_Master) FROM UA_Account WHERE cAcc_Id = ?"_s, {accountId}).valueOr();
    QVariant accName = accountName;
    // Without a name the year takes that of the account's latest year: with 2022 and 2023 present,
    // the one of 2023.
    if (accountName.isEmpty())
        accName = m_db.scalar(m_db.dialect().limit(
                                  u"SELECT cAcc_Name FROM UA_Account WHERE cAcc_Id = ? ORDER BY iYear DESC"_s, 1),
                              {accountId})
                      .valueOr(accountName);
    // The other years keep their names: a year made for a test or a scenario
    // renames nobody's account.
    if (!m_db.execute(u"INSERT INTO UA_Account (cAcc_Id, iYear, cAcc_Name, cAcc_Master, cDatabase) "
                      "VALUES (?, ?, ?, ?, ?)"_s,
                      {accountId, year, accName, master, name}))
        return fail(m_db.lastError());
    return true;
}

// Links the operator to the account year and nothing more; rights to functions are separate rows,
// added by grantRights().
bool SystemAdmin::grantAccountYear(const QString& userId, const QString& accountId, int year)
{
    m_error.clear();
    if (!userExists(userId))
        return fail(u"操作员[%1]不存在。"_s.arg(userId));
    if (!accountYearExists(accountId, year))
        return fail(u"账套[%1]没有%2年度。"_s.arg(accountId).arg(year));
    // A repeated grant succeeds without adding a second row.
    if (m_db.exists(
                u"SELECT 1 FROM UA_AccUser WHERE cAcc_Id = ? AND iYear = ? AND lower(cUser_Id) = lower(?)"_s,
                {accountId, year, userId})
            .valueOr(false))
        return true;
    if (!m_db.execute(u"INSERT INTO UA_AccUser (cAcc_Id, iYear, cUser_Id) VALUES (?, ?, ?)"_s,
                      {accountId, year, userId}))
        return fail(m_db.lastError());
    return true;
}

bool SystemAdmin::makeSupervisor(const QString& userId, const QString& accountId)
{
    m_error.clear();
    if (!userExists(userId))
        return fail(u"操作员[%1]不存在。"_s.arg(userId));
    // Sets the supervisor in all existing years of the account at once, replacing the previous
    // one; createAccountYear() carries it into years added later. No row changed means that the
    // account has no year at all.
    const db::ExecResult r =
        m_db.execute(u"UPDATE UA_Account SET cAcc_Master = ? WHERE cAcc_Id = ?"_s, {userId, accountId});
    if (!r.ok)
        return fail(r.error);
    if (r.rowsAffected <= 0)
        return fail(u"账套[%1]不存在。"_s.arg(accountId));
    return true;
}

// Adds to the rights already held and takes none away. It does not add the operator to the account
// year; grantAccountYear() does that.
bool SystemAdmin::grantRights(const QString& userId, const QString& accountId, int year,
                              const QStringList& functionIds)
{
    m_error.clear();
    if (!userExists(userId))
        return fail(u"操作员[%1]不存在。"_s.arg(userId));
    if (!accountYearExists(accountId, year))
        return fail(u"账套[%1]没有%2年度。"_s.arg(accountId).arg(year));
    // The list is granted as a whole: a bad id in third place returns before commit(), so the
    // first two inserts are not committed either.
    db::Transaction tx(m_db);
    if (!tx.active())
        return fail(tx.beginError().detail);
    for (const QString& raw : functionIds) {
        const QString id = raw.trimmed();
        if (id.isEmpty() || id.size() > 30)
            return fail(u"功能号不合法：%1"_s.arg(raw));
        // This also covers an id given twice in the list, because the query sees the row inserted
        // earlier in the same transaction.
        if (m_db.exists(u"SELECT 1 FROM UA_HoldAuth WHERE cAcc_Id = ? AND iYear = ? AND cAuth_Id = ? "
                        "AND lower(cUser_Id) = lower(?)"_s,
                        {accountId, year, id, userId})
                .valueOr(false))
            continue;
        if (!m_db.execute(u"INSERT INTO UA_HoldAuth (cAcc_Id, iYear, cAuth_Id, cUser_Id) VALUES (?, ?, ?, ?)"_s,
                          {accountId, year, id, userId}))
            return fail(m_db.lastError());
    }
    if (const Status committed = tx.commit(); !committed.ok())
        return fail(committed.error().detail);
    return true;
}

// Gives the year twelve periods equal to the calendar months. Running it again replaces the
// periods stored before, including dates that were changed since.
bool SystemAdmin::createPeriods(const QString& accountId, int year)
{
    m_error.clear();
    if (!accountYearExists(accountId, year))
        return fail(u"账套[%1]没有%2年度。"_s.arg(accountId).arg(year));
    db::Transaction tx(m_db);
    if (!tx.active())
        return fail(tx.beginError().detail);
    // The old rows go first, in the same transaction as the new ones, so that the year never ends
    // up committed with only part of its periods.
    if (!m_db.execute(u"DELETE FROM UA_period WHERE cAcc_Id = ? AND iYear = ?"_s, {accountId, year}))
        return fail(m_db.lastError());
    for (int month = 1; month <= 12; ++month) {
        const QDate begin(year, month, 1);
        // The last day is the day before the next month begins, which takes care of month lengths
        // and leap years: 2024-02-01 becomes 2024-03-01, then 2024-02-29.
        if (!m_db.execute(u"INSERT INTO UA_period (cAcc_Id, iYear, iId, dBegin, dEnd) VALUES (?, ?, ?, ?, ?)"_s,
                          {accountId, year, month, begin, begin.addMonths(1).addDays(-1)}))
            return fail(m_db.lastError());
    }
    if (const Status committed = tx.commit(); !committed.ok())
        return fail(committed.error().detail);
    return true;
}

bool SystemAdmin::addConflict(const QString& functionId, const QString& otherId)
{
    m_error.clear();
    const QString a = functionId.trimmed();
    const QString b = otherId.trimmed();
    if (a.isEmpty() || b.isEmpty())
        return fail(u"功能号不能为空。"_s);
    // A conflict has no direction and is stored once, so after (A, B) a call with (B, A) finds the
    // pair and succeeds without a new row.
    if (m_db.exists(u"SELECT 1 FROM UA_TaskConflict WHERE (cFunction_Id = ? AND cExclusive_Id = ?) "
                    "OR (cFunction_Id = ? AND cExclusive_Id = ?)"_s,
                    {a, b, b, a})
            .valueOr(false))
        return true;
    if (!m_db.execute(u"INSERT INTO UA_TaskConflict (cFunction_Id, cExclusive_Id) VALUES (?, ?)"_s, {a, b}))
        return fail(m_db.lastError());
    return true;
}

} // namespace wj::portal
