/*
 * Logs an operator into one account year and keeps that run registered in the system database
 * until logout. A login is checked on local values and then adopted: the old run ends, a run lock
 * is taken, a UA_Task row is written and the members are filled. Tasks, parameters and calendar
 * queries work from those members and reopen the system connection if it has closed. Running
 * functions are UA_TaskLog rows tied to the run's id. A run whose lock is free counts as dead, and
 * other runs may sweep its rows.
 */
#include "platform/portal/portallogin.h"

#include "platform/core/log.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "platform/portal/calendar.h"
#include "platform/portal/passwordhash.h"
#include "platform/portal/systemschema.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSysInfo>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

// One text for an unknown operator and a wrong password, so that the answer
// does not tell which operators exist.
const QString kBadCredentials = u"操作员或密码错误，请重新输入。"_s;

// Built on first use, so a dialog can be installed during static initialisation; the one dialog
// serves every PortalLogin in the process.
PortalLogin::LoginDialog& loginDialog()
{
    static PortalLogin::LoginDialog dialog;
    return dialog;
}

// Each word adds exactly eight digits, padded with zeros: 0x1f becomes 0000001f. Two words give
// the 16-digit run tag and four give the 32-digit run id.
QString randomHex(int words)
{
    QString out;
    for (int i = 0; i < words; ++i)
        out += u"%1"_s.arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0'));
    return out;
}

} // namespace

// Holds what the checks of a login have found, so that the members of a current login stay
// untouched until adopt takes over.
struct PortalLogin::Candidate
{
    QString subsystem;
    QString accountId;
    QString accountName;
    int year = 0;
    QString database;
    QString userId;
    QString userName;
    QDate date;
    // Zero means that no period contains the login date; loginChecked refuses such a candidate.
    int period = 0;
};

void PortalLogin::setLoginDialog(LoginDialog dialog)
{
    loginDialog() = std::move(dialog);
}

PortalLogin::PortalLogin()
    : m_station(QSysInfo::machineHostName())
    , m_runTag(randomHex(2))
{
}

PortalLogin::~PortalLogin()
{
    ExitLogin();
}

// Set this before Login. The name is written into UA_Task when the run is registered, and after a
// later change RunIsLive would compare a name that the stored row does not carry.
void PortalLogin::setWorkstation(const QString& name)
{
    m_station = name.trimmed();
}

void PortalLogin::setRunTag(const QString& tag)
{
    m_runTag = tag.trimmed();
}

void PortalLogin::ClearError()
{
    m_errNum = NoError;
    m_errText.clear();
}

bool PortalLogin::fail(int number, const QString& text)
{
    m_errNum = number;
    m_errText = text;
    qCWarning(lcPortal).noquote() << "login:" << number << text;
    return false;
}

QString PortalLogin::SysDatabaseName() const
{
    return m_where ? m_where->systemConnection() : QString();
}

QString PortalLogin::ConnectString() const
{
    return m_loggedIn && m_where ? m_where->accountConnection(m_accDatabase) : QString();
}

bool PortalLogin::Login(const QString& subsystem, const QString& accountId, const QString& year,
                        const QString& userId, const QString& password, const QString& date, const QString& server)
{
    if (accountId.isEmpty() && year.isEmpty() && userId.isEmpty() && password.isEmpty() && date.isEmpty()
        && server.isEmpty())
        return loginWithDialog(subsystem);
    return loginChecked(subsystem, accountId, year, userId, &password, date, server);
}

bool PortalLogin::LoginAs(const PortalLogin& authenticated, const QString& subsystem, const QString& accountId,
                          const QString& year, const QString& date)
{
    if (!authenticated.isLoggedIn()) {
        ClearError();
        return fail(NotLoggedIn, u"尚未登录。"_s);
    }
    // A null password pointer tells loginChecked that the operator is already authenticated. The
    // user id and server name arrive as copies, so they survive when the login passed in is this
    // very object and its members are cleared.
    return loginChecked(subsystem, accountId, year, authenticated.UserId(), nullptr, date,
                        authenticated.ServerName());
}

bool PortalLogin::loginWithDialog(const QString& subsystem)
{
    ClearError();
    if (!loginDialog())
        return fail(BadInput, u"没有可用的登录窗口。"_s);
    // The dialog calls Login on this same object and so replaces the members; the old values must
    // be copied first to be compared afterwards.
    const bool wasLoggedIn = m_loggedIn;
    const QString accountId = m_accId;
    const int year = m_year;
    const QString userId = m_userId;
    const QDate date = m_date;
    if (!loginDialog()(*this, subsystem))
        return fail(KeptOrCancelled, u"操作员取消了登录。"_s);
    // Another login date is another login: the module takes the new date.
    if (wasLoggedIn && m_accId == accountId && m_year == year && m_date == date
        && m_userId.compare(userId, Qt::CaseInsensitive) == 0)
        fail(KeptOrCancelled, u"仍使用当前的账套、年度和操作员。"_s);
    // The result is true even where fail was just called: confirming the same account, year, date
    // and operator is a successful login, and only ErrNum, then KeptOrCancelled, shows that
    // nothing changed.
    return true;
}

// Checks the field formats, then the system database, operator, account year, grant and calendar.
// It works on locals and calls adopt last, so a refusal by these checks leaves the current run
// logged in. A null password skips the password check but none of the others.
bool PortalLogin::loginChecked(const QString& subsystem, const QString& accountId, const QString& yearText,
                               const QString& userId, const QString* password, const QString& dateText,
                               const QString& server)
{
    ClearError();
    const QString user = userId.trimmed();
    const QString account = accountId.trimmed();
    if (user.isEmpty())
        return fail(BadInput, u"请输入操作员。"_s);
    if (!isValidAccountId(account))
        return fail(BadInput, u"账套号不合法：%1"_s.arg(account));
    // The length test and the lower bound work together: 23 and 02023 fail on length, 0999 fails
    // on the bound, and 1900 is the earliest year accepted.
    bool yearOk = false;
    const int year = yearText.trimmed().toInt(&yearOk);
    if (!yearOk || yearText.trimmed().size() != 4 || year < 1900)
        return fail(BadInput, u"会计年度不合法：%1"_s.arg(yearText));
    const QDate date = parseDateText(dateText);
    if (!date.isValid())
        return fail(BadInput, u"登录日期不合法：%1"_s.arg(dateText));

    QString why;
    const std::optional<ServerLocation> where = ServerLocation::parse(server, &why);
    if (!where)
        return fail(NoServer, why);
    if (!where->systemDatabaseMayExist())
        return fail(NoServer, u"找不到系统数据库：%1"_s.arg(where->systemConnection()));
    // The current connection is reused only when it already points at the requested system
    // database. Otherwise a local one carries the checks, so m_sysDb and the current run's lock
    // are not disturbed by a login that may still be refused.
    db::SuiteDatabase separate;
    db::SuiteDatabase* sys = &m_sysDb;
    if (!m_sysDb.isOpen() || m_sysDb.connection() != where->systemConnection()) {
        if (!separate.open(where->systemConnection()))
            return fail(NoServer, u"无法连接系统数据库：%1"_s.arg(separate.lastError()));
        sys = &separate;
    }
    if (!isSystemDatabase(*sys))
        return fail(NoServer, u"系统数据库尚未建立。"_s);
    if (const Status migrated = migrateSystemDatabase(*sys); !migrated.ok())
        return fail(DatabaseFailure, u"系统数据库升级失败：%1"_s.arg(migrated.error().text()));

    db::SuiteRecordset op = sys->openRecordset(
        u"SELECT cUser_Id, cUser_Name, cPwdHash, bDisabled FROM UA_User WHERE lower(cUser_Id) = lower(?)"_s, {user});
    if (!op.isOpen())
        return fail(DatabaseFailure, u"读取操作员失败：%1"_s.arg(op.error()));
    if (op.Eof()) {
        if (password)
            verifyAgainstDecoy(*password);
        return fail(BadCredentials, kBadCredentials);
    }
    if (password && !verifyPassword(op[u"cPwdHash"_s].toString(), *password))
        return fail(BadCredentials, kBadCredentials);

    Candidate c;
    c.subsystem = subsystem.trimmed();
    // The id is taken as stored, not as typed: the lookup ignores case, so ADMIN finds admin and
    // the run is registered as admin.
    c.userId = op[u"cUser_Id"_s].toString();
    c.userName = op[u"cUser_Name"_s].toString();
    // This comes after the password check, so a wrong password does not reveal that the operator
    // is disabled.
    if (op[u"bDisabled"_s].toInt() != 0)
        return fail(UserDisabled, u"操作员[%1]已停用。"_s.arg(c.userId));

    db::SuiteRecordset acc = sys->openRecordset(
        u"SELECT cAcc_Name, cDatabase FROM UA_Account WHERE cAcc_Id = ? AND iYear = ?"_s, {account, year});
    if (!acc.isOpen())
        return fail(DatabaseFailure, u"读取账套失败：%1"_s.arg(acc.error()));
    if (acc.Eof())
        return fail(NoAccountYear, u"账套[%1]没有%2年度。"_s.arg(account).arg(year));
    c.accountId = account;
    c.year = year;
    c.accountName = acc[u"cAcc_Name"_s].toString();
    c.database = acc[u"cDatabase"_s].toString();
    if (!sysdb::isSupervisor(*sys, account, year, c.userId) &&
        !sys->exists(
                u"SELECT 1 FROM UA_AccUser WHERE cAcc_Id = ? AND iYear = ? AND lower(cUser_Id) = lower(?)"_s,
                {account, year, c.userId})
             .valueOr(false))
        return fail(NotGranted, u"操作员[%1]无权进入账套[%2]的%3年度。"_s.arg(c.userId, account).arg(year));

    const QList<CalendarPeriod> calendar = sysdb::periods(*sys, account, year);
    if (calendar.isEmpty())
        return fail(DateOutsideYear, u"账套[%1]%2年度的会计期间尚未设置。"_s.arg(account).arg(year));
    // Both ends of a period belong to it, so a login on its last day is accepted. A date in no
    // period leaves c.period at 0.
    for (const CalendarPeriod& p : calendar)
        if (p.begin <= date && date <= p.end)
            c.period = p.period;
    if (c.period == 0)
        return fail(DateOutsideYear,
                    u"登录日期%1不在%2会计年度内。"_s.arg(date.toString(u"yyyy-MM-dd"_s)).arg(year));
    c.date = date;
    return adopt(c, *where, server.trimmed());
}

// Switches this object from the old run to the new one. The lock is taken before the UA_Task row
// is inserted, since a row whose lock is free looks dead to the sweep of another run and would be
// deleted. The login members are filled after the row is stored, and m_loggedIn turns true last.
bool PortalLogin::adopt(const Candidate& c, const ServerLocation& where, const QString& server)
{
    // The old run must end while m_where, m_sysDb and m_taskId still describe it, because its rows
    // are deleted through them.
    endRun();
    if (!m_sysDb.isOpen() || m_sysDb.connection() != where.systemConnection()) {
        m_guard.release();
        if (!m_sysDb.open(where.systemConnection()))
            return fail(NoServer, u"无法连接系统数据库：%1"_s.arg(m_sysDb.lastError()));
    }
    m_where = where;
    m_taskId = randomHex(4);
    QString why;
    if (!m_guard.acquire(where, m_sysDb, m_taskId, &why))
        return fail(DatabaseFailure, u"无法登记本次运行：%1"_s.arg(why));
    cleanDeadRuns();
    m_started = QDateTime::currentDateTime();
    const db::ExecResult r = m_sysDb.execute(
        u"INSERT INTO UA_Task (cTaskId, cAcc_Id, iYear, cSub_Id, cUser_Id, cStation, cRunTag, dStarted, iLockKey) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {m_taskId, c.accountId, c.year, c.subsystem, c.userId, m_station, m_runTag, m_started,
         m_guard.lockKey()});
    if (!r.ok) {
        m_guard.release();
        return fail(DatabaseFailure, u"无法登记本次运行：%1"_s.arg(r.error));
    }
    m_subsystem = c.subsystem;
    m_server = server;
    m_accId = c.accountId;
    m_accName = c.accountName;
    m_year = c.year;
    m_accDatabase = c.database;
    m_userId = c.userId;
    m_userName = c.userName;
    m_date = c.date;
    m_period = c.period;
    m_loggedIn = true;
    return true;
}

bool PortalLogin::ensureOpen()
{
    if (m_sysDb.isOpen())
        return true;
    if (!m_where || !m_sysDb.open(m_where->systemConnection()))
        return fail(NoServer, u"无法连接系统数据库：%1"_s.arg(m_sysDb.lastError()));
    // The advisory lock of a PostgreSQL run went with the closed session.
    if (m_loggedIn && !m_where->isSqlite()) {
        // Other runs judge this one by the key stored in its UA_Task row, so a newly taken lock is
        // followed by writing its key there.
        QString why;
        // The run goes on without the lock, as it did before; the log keeps the reason.
        if (!m_guard.acquire(*m_where, m_sysDb, m_taskId, &why))
            qCWarning(lcPortal).noquote() << "run lock not taken again:" << why;
        else if (const db::ExecResult r = m_sysDb.execute(u"UPDATE UA_Task SET iLockKey = ? WHERE cTaskId = ?"_s,
                                                           {m_guard.lockKey(), m_taskId});
                 !r.ok)
            logged(lcPortal(), r.failure(), u"run lock key"_s);
    }
    return true;
}

void PortalLogin::RemoveDeadRuns()
{
    if (m_where && ensureOpen())
        cleanDeadRuns();
}

bool PortalLogin::RunIsLive(const QString& runId)
{
    if (runId.isEmpty())
        return false;
    if (m_loggedIn && runId == m_taskId)
        return true;
    return anyRunLive(u"cTaskId = ?"_s, {runId});
}

// Station names compare without case and run tags with it, here as in the query: PC7 and pc7
// match, while tags ab and AB do not.
bool PortalLogin::RunIsLive(const QString& station, const QString& runTag)
{
    if (m_loggedIn && runTag == m_runTag && station.compare(m_station, Qt::CaseInsensitive) == 0)
        return true;
    return anyRunLive(u"lower(cStation) = lower(?) AND cRunTag = ?"_s, {station, runTag});
}

// The condition is joined into the SQL as text, so it must stay a fixed string; the values are
// bound. One live run among the matching rows is enough, and no matching row gives false.
bool PortalLogin::anyRunLive(const QString& which, const QVariantList& values)
{
    // Unanswered, a run counts as live: what it left is kept rather than lost.
    if (!m_where || !ensureOpen())
        return true;
    const Result<db::Rows> runs = m_sysDb.rows(u"SELECT cTaskId, iLockKey FROM UA_Task WHERE "_s + which, values);
    if (!runs.ok()) {
        logged(lcPortal(), runs.error(), u"asking whether a run is live"_s);
        return true;
    }
    for (const QList<QVariant>& run : *runs)
        if (RunGuard::isLive(*m_where, m_sysDb, run.value(0).toString(), run.value(1)))
            return true;
    return false;
}

// Ids are collected first and deleted afterwards, so the rows do not change under the recordset
// while it is walked. The current m_taskId is left out, so a run does not sweep itself.
void PortalLogin::cleanDeadRuns()
{
    // Every workstation's: a run's lock tells whether it lives, wherever it ran.
    db::SuiteRecordset rs = m_sysDb.openRecordset(u"SELECT cTaskId, iLockKey FROM UA_Task"_s);
    QStringList dead;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        const QString id = rs[u"cTaskId"_s].toString();
        if (id != m_taskId && !RunGuard::isLive(*m_where, m_sysDb, id, rs[u"iLockKey"_s]))
            dead << id;
    }
    // Each dead run gets its own transaction, so a failure with one does not hold back the others.
    // Leftovers go only after the commit; otherwise they stay for the next sweep.
    for (const QString& id : dead) {
        db::Transaction tx(m_sysDb);
        if (tx.active() && m_sysDb.execute(u"DELETE FROM UA_TaskLog WHERE cTaskId = ?"_s, {id}) &&
            m_sysDb.execute(u"DELETE FROM UA_Task WHERE cTaskId = ?"_s, {id}) && tx.commit().ok())
            RunGuard::removeLeftovers(*m_where, id);
    }
}

// Ends the current run; without one it does nothing. The lock is released even if deleting the
// rows failed, because the sweep passes over rows whose lock is still held. m_where stays set, so
// the system database can still be asked after logout.
void PortalLogin::endRun()
{
    if (!m_loggedIn)
        return;
    if (ensureOpen()) {
        // A run whose rows stay behind is cleaned by the next login's sweep of dead runs.
        const Status ended = db::withTransaction(m_sysDb, [&]() -> Status {
            if (const db::ExecResult r =
                    m_sysDb.execute(u"DELETE FROM UA_TaskLog WHERE cTaskId = ?"_s, {m_taskId});
                !r)
                return r;
            return m_sysDb.execute(u"DELETE FROM UA_Task WHERE cTaskId = ?"_s, {m_taskId});
        });
        if (!ended.ok())
            logged(lcPortal(), ended.error(), u"ending the run"_s);
    }
    m_guard.release();
    m_loggedIn = false;
    m_taskId.clear();
    m_started = QDateTime();
    m_subsystem.clear();
    m_accId.clear();
    m_accName.clear();
    m_year = 0;
    m_accDatabase.clear();
    m_userId.clear();
    m_userName.clear();
    m_date = QDate();
    m_period = 0;
}

bool PortalLogin::ExitLogin()
{
    endRun();
    return true;
}

bool PortalLogin::IsAccMaster()
{
    return m_loggedIn && ensureOpen() && sysdb::isSupervisor(m_sysDb, m_accId, m_year, m_userId);
}

// Checks login, id and connection once for all three modes, so beginTask and endTask can rely on
// them. TaskBegin does not test the right; that takes a separate TaskRight call.
bool PortalLogin::Task(int mode, const QString& functionId)
{
    ClearError();
    if (!m_loggedIn)
        return fail(NotLoggedIn, u"尚未登录。"_s);
    const QString id = functionId.trimmed();
    if (id.isEmpty())
        return fail(BadInput, u"功能号不能为空。"_s);
    if (!ensureOpen())
        return false;
    switch (mode) {
    case TaskRight:
        if (sysdb::hasRight(m_sysDb, m_accId, m_year, m_userId, id))
            return true;
        if (!m_sysDb.lastError().isEmpty())
            return fail(DatabaseFailure, u"读取权限失败：%1"_s.arg(m_sysDb.lastError()));
        return fail(NoRight, u"操作员[%1]没有功能 %2 的权限。"_s.arg(m_userId, id));
    case TaskBegin:
        return beginTask(id);
    case TaskEnd:
        return endTask(id);
    default:
        return fail(BadInput, u"任务方式不合法：%1"_s.arg(mode));
    }
}

// Registers the id in one transaction: lock, look for a holder, insert, commit. A refusal returns
// before the commit, so nothing is registered.
bool PortalLogin::beginTask(const QString& id)
{
    // A dead run's function would refuse this one for ever.
    cleanDeadRuns();
    // SQLite begins with BEGIN IMMEDIATE; PostgreSQL takes the table lock. Either
    // way two runs cannot both find the way clear and both register.
    db::Transaction tx(m_sysDb);
    if (!tx.active())
        return fail(DatabaseFailure, u"登记功能失败：%1"_s.arg(m_sysDb.lastError()));
    if (!m_where->isSqlite() && !m_sysDb.execute(u"LOCK TABLE UA_TaskLog IN EXCLUSIVE MODE"_s))
        return fail(DatabaseFailure, u"登记功能失败：%1"_s.arg(m_sysDb.lastError()));

    // Conflict pairs are tried in both directions, so one row pairing A with B refuses B while A
    // runs and A while B runs. Only runs of the same account and year count. This run is not
    // excluded, so beginning the same id twice is refused too. The message names a holder on this
    // workstation first, otherwise the oldest.
    db::SuiteRecordset holders = m_sysDb.openRecordset(
        u"SELECT l.cFunction_Id, l.cStation FROM UA_TaskLog l INNER JOIN UA_Task t ON t.cTaskId = l.cTaskId "
        "WHERE t.cAcc_Id = ? AND t.iYear = ? AND (l.cFunction_Id = ? OR EXISTS (SELECT 1 FROM UA_TaskConflict c "
        "WHERE (c.cFunction_Id = ? AND c.cExclusive_Id = l.cFunction_Id) "
        "OR (c.cExclusive_Id = ? AND c.cFunction_Id = l.cFunction_Id))) "
        "ORDER BY CASE WHEN lower(l.cStation) = lower(?) THEN 0 ELSE 1 END, l.dStarted"_s,
        {m_accId, m_year, id, id, id, m_station});
    if (!holders.isOpen())
        return fail(DatabaseFailure, u"登记功能失败：%1"_s.arg(holders.error()));
    if (!holders.Eof()) {
        const QString held = holders[u"cFunction_Id"_s].toString();
        const QString station = holders[u"cStation"_s].toString();
        if (held == id)
            return fail(TaskConflict, u"功能 %1 正在工作站“%2”上运行，请等它结束后再试。"_s.arg(id, station));
        return fail(TaskConflict,
                    u"功能 %1 与工作站“%2”上正在运行的功能 %3 互斥，请等它结束后再试。"_s.arg(id, station, held));
    }
    if (!m_sysDb.execute(
            u"INSERT INTO UA_TaskLog (cTaskId, cFunction_Id, cStation, dStarted) VALUES (?, ?, ?, ?)"_s,
            {m_taskId, id, m_station, QDateTime::currentDateTime()}) ||
        !tx.commit().ok())
        return fail(DatabaseFailure, u"登记功能失败：%1"_s.arg(m_sysDb.lastError()));
    return true;
}

// The run id in the condition keeps one run from releasing another's task. No deleted row means
// that the id was not held here.
bool PortalLogin::endTask(const QString& id)
{
    const db::ExecResult r =
        m_sysDb.execute(u"DELETE FROM UA_TaskLog WHERE cTaskId = ? AND cFunction_Id = ?"_s, {m_taskId, id});
    if (!r.ok)
        return fail(DatabaseFailure, u"结束功能失败：%1"_s.arg(r.error));
    if (r.rowsAffected <= 0)
        return fail(TaskNotRunning, u"功能 %1 不在本次运行中。"_s.arg(id));
    return true;
}

QString PortalLogin::Parameter(int number)
{
    ClearError();
    if (!m_loggedIn) {
        fail(NotLoggedIn, u"尚未登录。"_s);
        return {};
    }
    if (!ensureOpen())
        return {};
    switch (number) {
    case 10:
        return ConnectString();
    case 200: {
        const QVariant d =
            m_sysDb
                .scalar(
                    u"SELECT dSubSysUsed FROM UA_Account_sub WHERE cAcc_Id = ? AND iYear = ? AND cSub_Id = ?"_s,
                    {m_accId, m_year, m_subsystem})
                .valueOr();
        return d.isNull() ? QString() : d.toDate().toString(u"yyyy-MM-dd"_s);
    }
    case 202:
        return QString::number(
            m_sysDb
                .scalar(
                    u"SELECT iModiPeri FROM UA_Account_sub WHERE cAcc_Id = ? AND iYear = ? AND cSub_Id = ?"_s,
                    {m_accId, m_year, m_subsystem})
                .valueOr()
                .toInt());
    default:
        break;
    }
    // A stored value goes before the defaults. With none stored, an account whose first year is
    // 2021 answers 2021 for 100 and 1 for 101; other numbers give empty text.
    const QVariant stored =
        m_sysDb
            .scalar(u"SELECT cValue FROM UA_Parameter WHERE cAcc_Id = ? AND iYear = ? AND iNumber = ?"_s,
                    {m_accId, m_year, number})
            .valueOr();
    if (stored.isValid() && !stored.isNull())
        return stored.toString();
    // Until someone sets them, business dates are accepted from the first period
    // of the account's first year.
    if (number == 100)
        return QString::number(
            m_sysDb.scalar(u"SELECT min(iYear) FROM UA_Account WHERE cAcc_Id = ?"_s, {m_accId})
                .valueOr()
                .toInt());
    if (number == 101)
        return u"1"_s;
    return {};
}

bool PortalLogin::Parameter(int number, const QVariant& value)
{
    ClearError();
    if (!m_loggedIn)
        return fail(NotLoggedIn, u"尚未登录。"_s);
    if (!ensureOpen())
        return false;
    switch (number) {
    case 10:
        return fail(BadInput, u"参数 10 只能查询。"_s);
    case 200: {
        const QDate d = value.userType() == QMetaType::QDate ? value.toDate() : parseDateText(value.toString());
        if (!d.isValid())
            return fail(BadInput, u"参数 200 的日期不合法：%1"_s.arg(value.toString()));
        return writeSubsystemValue(u"dSubSysUsed"_s, d);
    }
    case 202: {
        bool ok = false;
        const int period = value.toString().trimmed().toInt(&ok);
        if (!ok || period < 0 || period > 12)
            return fail(BadInput, u"参数 202 的期间不合法：%1"_s.arg(value.toString()));
        return writeSubsystemValue(u"iModiPeri"_s, period);
    }
    default:
        break;
    }
    db::Transaction tx(m_sysDb);
    if (!tx.active())
        return fail(DatabaseFailure, u"保存参数失败：%1"_s.arg(tx.beginError().detail));
    const QString text = value.toString();
    const db::ExecResult r = m_sysDb.execute(
        u"UPDATE UA_Parameter SET cValue = ? WHERE cAcc_Id = ? AND iYear = ? AND iNumber = ?"_s,
        {text, m_accId, m_year, number});
    // An update that touches no row means that the parameter has no row yet, so one is inserted.
    // The commit runs only when the value was written.
    if (!r.ok ||
        (r.rowsAffected == 0 &&
         !m_sysDb.execute(u"INSERT INTO UA_Parameter (cAcc_Id, iYear, iNumber, cValue) VALUES (?, ?, ?, ?)"_s,
                          {m_accId, m_year, number, text})) ||
        !tx.commit().ok())
        return fail(DatabaseFailure, u"保存参数失败：%1"_s.arg(m_sysDb.lastError()));
    return true;
}

// Updates the subsystem's row of the year, or inserts it when there is none. A first start date is
// also copied to the year 9999 row, which later calls leave alone: after 2023-01-01 and then
// 2024-01-01 that row still holds 2023-01-01. The writes share one transaction.
bool PortalLogin::writeSubsystemValue(const QString& column, const QVariant& value)
{
    // column is one of two fixed names chosen by the caller above.
    db::Transaction tx(m_sysDb);
    if (!tx.active())
        return fail(DatabaseFailure, u"保存参数失败：%1"_s.arg(tx.beginError().detail));
    const db::ExecResult r = m_sysDb.execute(
        u"UPDATE UA_Account_sub SET "_s + column + u" = ? WHERE cAcc_Id = ? AND iYear = ? AND cSub_Id = ?"_s,
        {value, m_accId, m_year, m_subsystem});
    bool ok = r.ok;
    if (ok && r.rowsAffected == 0)
        ok = m_sysDb.execute(u"INSERT INTO UA_Account_sub (cAcc_Id, iYear, cSub_Id, "_s + column
                                 + u") VALUES (?, ?, ?, ?)"_s,
                             {m_accId, m_year, m_subsystem, value})
                 .ok;
    // The row of year 9999 keeps the date from which the subsystem is used at all.
    if (ok && column == u"dSubSysUsed"_s &&
        !m_sysDb
             .exists(u"SELECT 1 FROM UA_Account_sub WHERE cAcc_Id = ? AND iYear = 9999 AND cSub_Id = ?"_s,
                     {m_accId, m_subsystem})
             .valueOr(false))
        ok = m_sysDb.execute(u"INSERT INTO UA_Account_sub (cAcc_Id, iYear, cSub_Id, dSubSysUsed) "
                             "VALUES (?, 9999, ?, ?)"_s,
                             {m_accId, m_subsystem, value})
                 .ok;
    if (!ok || !tx.commit().ok())
        return fail(DatabaseFailure, u"保存参数失败：%1"_s.arg(m_sysDb.lastError()));
    return true;
}

// For a number other than 10 the text is output only: it is overwritten with the stored value, and
// left alone when the getter reports an error. For 10 it is input as well.
bool PortalLogin::Parameter(int number, QString* inOut)
{
    if (!inOut) {
        ClearError();
        return fail(BadInput, u"缺少参数值。"_s);
    }
    if (number != 10) {
        const QString value = Parameter(number);
        if (m_errNum != NoError)
            return false;
        *inOut = value;
        return true;
    }
    ClearError();
    if (!m_loggedIn)
        return fail(NotLoggedIn, u"尚未登录。"_s);
    if (!ensureOpen())
        return false;
    const QString text = inOut->trimmed();
    bool ok = false;
    // The last four characters are the year and the rest is the account: 0012023 gives account 001
    // and year 2023. The length test is needed because left() with a negative count returns the
    // whole text, so 123 would be read as account 123 and year 123.
    const int year = text.right(4).toInt(&ok);
    const QString account = text.left(text.size() - 4);
    if (!ok || text.size() < 5 || !isValidAccountId(account))
        return fail(BadInput, u"参数 10 需要账套号加年度：%1"_s.arg(text));
    const QVariant database =
        m_sysDb.scalar(u"SELECT cDatabase FROM UA_Account WHERE cAcc_Id = ? AND iYear = ?"_s, {account, year})
            .valueOr();
    if (!database.isValid())
        return fail(NoAccountYear, u"账套[%1]没有%2年度。"_s.arg(account).arg(year));
    *inOut = m_where->accountConnection(database.toString());
    return true;
}

// Returns -2 when logged out or without a connection and -1 when no period contains the date; date
// and lastDay are written only on success. With a period 5 from 2023-05-01 to 2023-05-31, the date
// 2023-05-17 becomes 2023-05-01, lastDay becomes 2023-05-31 and the result is 5.
int PortalLogin::CalendarQuery(QDate& date, QDate& lastDay)
{
    ClearError();
    if (!m_loggedIn) {
        fail(NotLoggedIn, u"尚未登录。"_s);
        return -2;
    }
    if (!ensureOpen())
        return -2;
    const CalendarPeriod p = sysdb::periodContaining(m_sysDb, m_accId, date);
    if (p.period == 0) {
        fail(DateOutsideYear, u"日期%1不在任何会计期间内。"_s.arg(date.toString(u"yyyy-MM-dd"_s)));
        return -1;
    }
    date = p.begin;
    lastDay = p.end;
    return p.period;
}

} // namespace wj::portal
