#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/runguard.h"
#include "platform/portal/serverlocation.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace wj::portal {

// The portal's login object: logs an operator into one account year against
// the system database, answers who, where and when, and keeps the run's
// rights, mutually exclusive tasks, named locks and numbered parameters.
//
// Failures return false (or a negative status) and leave their reason in
// ErrNum/ErrText until the next call or ClearError. The password is checked
// and forgotten: nothing here keeps, logs or reports it.
class PortalLogin
{
public:
    enum Error : int {
        NoError = 0,
        BadInput = 1,
        NoServer = 2,
        BadCredentials = 3,
        UserDisabled = 4,
        NoAccountYear = 5,
        NotGranted = 6,
        DateOutsideYear = 7,
        NotLoggedIn = 8,
        NoRight = 9,
        TaskConflict = 10,
        TaskNotRunning = 11,
        DatabaseFailure = 12,
        // The login dialog was cancelled (Login fails), or confirmed the current
        // account, year and operator again (Login succeeds).
        KeptOrCancelled = 100,
    };

    // Task modes.
    static constexpr int TaskRight = 1;
    static constexpr int TaskBegin = -1;
    static constexpr int TaskEnd = 0;

    // The login dialog that six empty fields ask for. The widgets library installs
    // it; the dialog calls Login with the fields the operator typed and returns
    // whether a login succeeded.
    using LoginDialog = std::function<bool(PortalLogin& login, const QString& subsystem)>;
    static void setLoginDialog(LoginDialog dialog);

    PortalLogin();
    ~PortalLogin();
    PortalLogin(const PortalLogin&) = delete;
    PortalLogin& operator=(const PortalLogin&) = delete;

    // The computer name that this run's tasks carry (default: the host name), and
    // the tag that tells this run from others on the same computer (default: random).
    void setWorkstation(const QString& name);
    QString workstation() const { return m_station; }
    void setRunTag(const QString& tag);
    QString runTag() const { return m_runTag; }

    // Six empty fields show the login dialog. A failed login leaves a current
    // login as it was; a successful one ends it first.
    bool Login(const QString& subsystem, const QString& accountId, const QString& year, const QString& userId,
               const QString& password, const QString& date, const QString& server);
    // Logs in as the operator whom `authenticated` has already logged in, on the
    // same server, without asking for the password again.
    bool LoginAs(const PortalLogin& authenticated, const QString& subsystem, const QString& accountId,
                 const QString& year, const QString& date);
    bool isLoggedIn() const { return m_loggedIn; }

    QString ErrText() const { return m_errText; }
    int ErrNum() const { return m_errNum; }
    void ClearError();

    // Ends the login and releases every task and lock of this run.
    bool ExitLogin();

    // Connection description of the login's account database.
    QString ConnectString() const;
    // The login's own system-database connection; its connection() is the
    // description another connection opens.
    db::SuiteDatabase& SysDatabase() { return m_sysDb; }
    QString SysDatabaseName() const;

    QString Subsystem() const { return m_subsystem; }
    QDate LoginDate() const { return m_date; }
    QString AccYear() const { return m_loggedIn ? QString::number(m_year) : QString(); }
    // The accounting period (1..12) that contains the login date.
    int LoginPeriod() const { return m_period; }
    QString UserName() const { return m_userName; }
    QString UserId() const { return m_userId; }
    QString AccId() const { return m_accId; }
    QString AccName() const { return m_accName; }
    QString ServerName() const { return m_server; }
    // Never kept: always empty.
    QString Password() const { return {}; }
    // Account databases carry no password of their own.
    QString DbPassword() const { return {}; }
    bool IsAccMaster();

    // Mode 1 (TaskRight): does the operator hold the right for the id.
    // Mode -1 (TaskBegin): register the id as running in this run; refused while the
    //   same id or a mutually exclusive one runs in the account year, in any run on any
    //   workstation, and ErrText names the function and the workstation holding it.
    // Mode 0 (TaskEnd): release the id; false when this run does not hold it.
    // Named locks ("SYSLOCK11") are ids like any other.
    bool Task(int mode, const QString& functionId);

    // Whether the run of that workstation and run tag is still live: logged in
    // and holding its run lock. This run is; a run whose process is gone is not;
    // one the system database cannot tell of is.
    bool RunIsLive(const QString& station, const QString& runTag);

    // Numbered parameters of the account year. 100/101: the year and month from
    // which business dates are accepted; 200: the subsystem's start date; 202: its
    // last closed period; others: free text.
    QString Parameter(int number);
    bool Parameter(int number, const QVariant& value);
    // 10: the text account id + year becomes that year's account database connection.
    // Any other number: the text becomes the parameter's value.
    bool Parameter(int number, QString* inOut);

    // Removes the task rows of every run, of any workstation, whose run lock is
    // gone: a run killed at any moment leaves nothing that refuses the next one.
    void RemoveDeadRuns();

    // This login's run: the id its tasks and locks are registered under, and
    // when it began. Empty while logged out.
    QString RunId() const { return m_taskId; }
    QDateTime RunStarted() const { return m_started; }
    // Whether the run of that id still lives, decided as for a dead run's
    // tasks: a run whose registration is gone or whose lock is free is dead;
    // one the system database cannot tell of lives.
    bool RunIsLive(const QString& runId);

    // Moves date to the first day of its accounting period, sets lastDay to the
    // period's last day and returns the period number; negative on failure.
    int CalendarQuery(QDate& date, QDate& lastDay);

private:
    struct Candidate;
    bool loginWithDialog(const QString& subsystem);
    bool loginChecked(const QString& subsystem, const QString& accountId, const QString& year,
                      const QString& userId, const QString* password, const QString& date, const QString& server);
    bool adopt(const Candidate& c, const ServerLocation& where, const QString& server);
    bool ensureOpen();
    void endRun();
    void cleanDeadRuns();
    // Whether any of the UA_Task rows the fixed condition picks holds its run
    // lock; true when the system database cannot answer.
    bool anyRunLive(const QString& which, const QVariantList& values);
    bool beginTask(const QString& functionId);
    bool endTask(const QString& functionId);
    bool writeSubsystemValue(const QString& column, const QVariant& value);
    bool fail(int number, const QString& text);

    db::SuiteDatabase m_sysDb;
    std::optional<ServerLocation> m_where;
    RunGuard m_guard;
    QString m_station;
    QString m_runTag;
    QString m_taskId;

    bool m_loggedIn = false;
    QString m_subsystem;
    QString m_server;
    QString m_accId;
    QString m_accName;
    int m_year = 0;
    QString m_accDatabase;
    QString m_userId;
    QString m_userName;
    QDate m_date;
    int m_period = 0;
    QDateTime m_started;

    int m_errNum = NoError;
    QString m_errText;
};

} // namespace wj::portal
