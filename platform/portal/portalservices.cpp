/*
 * Answers questions about rights, currencies, subjects and periods for one account year, and locks
 * vouchers. Init checks and stores a system and an account database connection plus the year's
 * calendar; Terminate drops them again. Without those connections the queries return empty, zero
 * or false results. Voucher locks go through the login object, so they need an Init that was given
 * one.
 */
#include "platform/portal/portalservices.h"

#include "platform/core/log.h"
#include "platform/db/suiterecordset.h"
#include "platform/portal/portallogin.h"
#include "platform/suite/exchangerate.h"

#include <QUuid>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

bool PortalServices::fail(const QString& text)
{
    m_errText = text;
    return false;
}

// Stores the addresses of both databases, so they must stay alive until Terminate or the next
// Init. Terminate runs first and the members are set after the checks, so a failed call leaves
// nothing connected. The calendar must hold exactly 12 periods; 11 or 13 are refused.
bool PortalServices::Init(const QString& subsystem, db::SuiteDatabase& systemDb, db::SuiteDatabase& accountDb,
                          const QString& accountId, int accountYear, const QString& userId, const QDate& loginDate,
                          const QString& /*dbPassword*/)
{
    Terminate();
    if (!systemDb.isOpen() || !accountDb.isOpen())
        return fail(u"系统数据库或账套数据库没有打开。"_s);
    QList<CalendarPeriod> calendar = sysdb::periods(systemDb, accountId, accountYear);
    if (calendar.size() != 12)
        return fail(u"账套[%1]%2年度的会计期间不完整。"_s.arg(accountId).arg(accountYear));
    m_system = &systemDb;
    m_account = &accountDb;
    m_subsystem = subsystem;
    m_accountId = accountId;
    m_year = accountYear;
    m_userId = userId;
    m_loginDate = loginDate;
    m_calendar = std::move(calendar);
    return true;
}

bool PortalServices::Init(PortalLogin& login, db::SuiteDatabase& accountDb)
{
    if (!login.isLoggedIn()) {
        Terminate();
        return fail(u"尚未登录。"_s);
    }
    if (!Init(login.Subsystem(), login.SysDatabase(), accountDb, login.AccId(), login.AccYear().toInt(),
              login.UserId(), login.LoginDate(), login.DbPassword()))
        return false;
    // Set only now, because the inner Init calls Terminate, which clears m_login.
    m_login = &login;
    return true;
}

bool PortalServices::Init(PortalLogin& login)
{
    Terminate();
    if (!login.isLoggedIn())
        return fail(u"尚未登录。"_s);
    auto own = std::make_unique<db::SuiteDatabase>();
    if (!own->open(login.ConnectString()))
        return fail(u"无法打开账套数据库：%1"_s.arg(own->lastError()));
    if (!Init(login, *own))
        return false;
    // The connection stays in a local until now: the inner Init runs Terminate, which resets
    // m_ownAccount and would destroy the database just passed in.
    m_ownAccount = std::move(own);
    return true;
}

// Null pointers mark an uninitialised object, and the other methods test for them. Borrowed
// databases are only let go; one that Init opened itself is destroyed.
void PortalServices::Terminate()
{
    m_login = nullptr;
    m_system = nullptr;
    m_account = nullptr;
    m_ownAccount.reset();
    m_calendar.clear();
    m_errText.clear();
}

PortalUserRights PortalServices::UserRights()
{
    PortalUserRights out;
    if (!m_system)
        return out;
    out.isAccountSupervisor = sysdb::isSupervisor(*m_system, m_accountId, m_year, m_userId);
    out.rights = sysdb::rights(*m_system, m_accountId, m_year, m_userId);
    return out;
}

bool PortalServices::IsAccManager(const QString& userId)
{
    return m_system && sysdb::isSupervisor(*m_system, m_accountId, m_year, userId);
}

// Case is ignored for the prefix, so gl finds a right GL01. Rights and mastership are looked up by
// account alone, so those of any year of the account count.
QList<PortalOperator> PortalServices::OperatorsWithRights(const QString& rightPrefix)
{
    QList<PortalOperator> out;
    if (!m_system)
        return out;
    // The prefix is matched with substr, not LIKE: a '%' or '_' in it stays a character.
    db::SuiteRecordset rs = m_system->openRecordset(
        u"SELECT u.cUser_Id, u.cUser_Name, u.iAdmin, "
        "CASE WHEN EXISTS (SELECT 1 FROM UA_Account a WHERE a.cAcc_Id = ? "
        "AND lower(a.cAcc_Master) = lower(u.cUser_Id)) THEN 1 ELSE 0 END AS bMaster "
        "FROM UA_User u WHERE EXISTS (SELECT 1 FROM UA_HoldAuth h WHERE h.cAcc_Id = ? "
        "AND lower(h.cUser_Id) = lower(u.cUser_Id) "
        "AND upper(substr(h.cAuth_Id, 1, ?)) = upper(?)) ORDER BY u.cUser_Id"_s,
        {m_accountId, m_accountId, rightPrefix.size(), rightPrefix});
    if (!rs.isOpen()) {
        fail(rs.error());
        return out;
    }
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out.append({rs[u"cUser_Id"_s].toString(), rs[u"cUser_Name"_s].toString(), rs[u"iAdmin"_s].toInt(),
                    rs[u"bMaster"_s].toInt() != 0});
    return out;
}

// Looks at the operator's UA_Task rows in whatever account and does not test run locks, so rows of
// a dead run count until they are swept.
bool PortalServices::HasRunningTask(const QString& userId)
{
    if (!m_system)
        return false;
    const Result<bool> running = m_system->exists(u"SELECT 1 FROM UA_Task WHERE lower(cUser_Id) = lower(?)"_s, {userId});
    if (!running.ok()) {
        // Unknown is not "free": the caller must not go on as if no task ran.
        fail(logged(lcPortal(), running.error(), u"running tasks"_s).text());
        return true;
    }
    return running.value();
}

PortalCurrency PortalServices::GetCurrency(const QString& name)
{
    PortalCurrency out;
    if (!m_account)
        return out;
    db::SuiteRecordset rs = m_account->openRecordset(
        u"SELECT * FROM foreigncurrency WHERE lower(trim(cexch_name)) = lower(?)"_s, {name.trimmed()});
    if (!rs.isOpen()) {
        fail(u"读取币种失败：%1"_s.arg(rs.error()));
        return out;
    }
    if (rs.Eof())
        return out;
    out.found = true;
    out.CurName = rs[u"cexch_name"_s].toString().trimmed();
    out.CurCode = rs[u"cexch_code"_s].toString().trimmed();
    // An empty bcal counts as multiply; a stored 0 turns it off.
    const QVariant how = rs[u"bcal"_s];
    out.RateMultiply = how.isNull() || how.toInt() != 0;
    if (rs.hasField(u"idec"_s) && !rs[u"idec"_s].isNull())
        out.RateDecimals = rs[u"idec"_s].toInt();
    out.IsLocal = rs[u"iotherused"_s].toInt() == -1;
    return out;
}

// Zero stands for a missing rate as well as for a failed read; of the two, only the failure sets
// the error text.
double PortalServices::ExchangeRate(const QString& name, int kind, int month)
{
    if (!m_account)
        return 0;
    const Result<std::optional<double>> rate = suite::exchangeRate(*m_account, name, kind, month);
    if (!rate.ok())
        fail(logged(lcPortal(), rate.error(), u"exchange rate"_s).text());
    return rate.valueOr(std::nullopt).value_or(0);
}

PortalAccSettings PortalServices::AccSettings()
{
    PortalAccSettings out;
    if (!m_account)
        return out;
    const Result<QVariant> fromPortal =
        m_account->scalar(u"SELECT cValue FROM AccInformation WHERE cSysID = 'GL' AND cName = 'bRateFromPortal'"_s);
    if (!fromPortal.ok() && !fromPortal.is(ErrorKind::NoRow))
        fail(logged(lcPortal(), fromPortal.error(), u"account settings"_s).text());
    out.RateFromPortal = fromPortal.valueOr().toString().trimmed().toInt() != 0;
    return out;
}

// The null test is needed because a comparison with null is never true in SQL and would drop those
// currencies. Rows marked -1, which GetCurrency reports as local, are left out.
QStringList PortalServices::FillCurrencyList()
{
    QStringList out;
    if (!m_account)
        return out;
    db::SuiteRecordset rs = m_account->openRecordset(
        u"SELECT cexch_name, cexch_code FROM foreigncurrency WHERE iotherused IS NULL OR iotherused <> -1 "
        "ORDER BY i_id, cexch_name"_s);
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out << rs[u"cexch_name"_s].toString().trimmed() + u' ' + rs[u"cexch_code"_s].toString().trimmed();
    return out;
}

QList<PortalSubject> PortalServices::Subjects()
{
    QList<PortalSubject> out;
    if (!m_account)
        return out;
    const Result<db::Rows> rows = m_account->rows(
        u"SELECT ccode, ccode_name, cmnemonic, igrade, bend FROM Code ORDER BY ccode"_s);
    if (!rows.ok()) {
        fail(logged(lcPortal(), rows.error(), u"chart of accounts"_s).text());
        return out;
    }
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toString().trimmed(), r[1].toString().trimmed(), r[2].toString().trimmed(), r[3].toInt(),
                    !r[4].isNull() && r[4].toInt() != 0});
    return out;
}

// Returns the code of the subject, not its name. Each query fetches at most two rows, enough to
// see that a match is not unique; zero or two rows move on to the next query. If two subjects
// share a typed name, the mnemonic is still tried before empty text is returned.
QString PortalServices::SubjectName(const QString& text, int /*kind*/)
{
    const QString typed = text.trimmed();
    if (!m_account || typed.isEmpty())
        return {};
    // A code first, then a name, then a mnemonic; a name or mnemonic that
    // several subjects share does not choose one of them.
    const QString queries[] = {
        u"SELECT ccode FROM Code WHERE ccode = ?"_s,
        u"SELECT ccode FROM Code WHERE ccode_name = ?"_s,
        u"SELECT ccode FROM Code WHERE lower(cmnemonic) = lower(?)"_s,
    };
    for (const QString& sql : queries) {
        const Result<db::Rows> rows = m_account->rows(m_account->dialect().limit(sql, 2), {typed});
        if (!rows.ok()) {
            fail(logged(lcPortal(), rows.error(), u"subject lookup"_s).text());
            return {};
        }
        if (rows->size() == 1)
            return rows->first().first().toString().trimmed();
    }
    return {};
}

// An unknown code and an empty flag both give false without an error text; a failed read also
// gives false but sets it.
bool PortalServices::IsEndSubject(const QString& code, int /*system*/)
{
    if (!m_account)
        return false;
    const Result<QVariant> end = m_account->scalar(u"SELECT bend FROM Code WHERE ccode = ?"_s, {code.trimmed()});
    if (!end.ok() && !end.is(ErrorKind::NoRow))
        fail(logged(lcPortal(), end.error(), u"detail subject"_s).text());
    const QVariant flag = end.valueOr();
    return !flag.isNull() && flag.toInt() != 0;
}

// Uses the calendar read by Init, so a date outside that year's periods gives 0, as does any date
// after Terminate. Both ends of a period count.
int PortalServices::PeriodOfDate(const QDate& date) const
{
    for (const CalendarPeriod& p : m_calendar)
        if (p.begin <= date && date <= p.end)
            return p.period;
    return 0;
}

QString PortalServices::NewTempName()
{
    // Sixteen hex digits of a random uuid: a valid identifier part on every server.
    return QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// The counter goes on across Terminate and Init, so a new Init does not start the numbers again.
int PortalServices::PrintJobNo(QString& text)
{
    Q_UNUSED(text)
    return ++m_printJobs;
}

// Locking and unlocking must build the same name, so both come here. Period 3, sign A with blanks
// around it and number 15 give GL_VOUCH.3.A.15.
QString PortalServices::voucherLockName(int period, const QString& sign, int number)
{
    return u"GL_VOUCH.%1.%2.%3"_s.arg(period).arg(sign.trimmed()).arg(number);
}

// The lock is an ordinary portal task, so it ends with UnlockVoucher or with the run, and a second
// lock of the same voucher is refused even within this run.
bool PortalServices::LockVoucher(int period, const QString& sign, int number, const QString& /*task*/)
{
    if (!m_login)
        return fail(u"尚未登录。"_s);
    // Another run's claim refuses this one; the portal's text names its workstation.
    if (!m_login->Task(PortalLogin::TaskBegin, voucherLockName(period, sign, number)))
        return fail(m_login->ErrText());
    return true;
}

bool PortalServices::UnlockVoucher(int period, const QString& sign, int number)
{
    if (!m_login)
        return fail(u"尚未登录。"_s);
    if (!m_login->Task(PortalLogin::TaskEnd, voucherLockName(period, sign, number)))
        return fail(m_login->ErrText());
    return true;
}

} // namespace wj::portal
