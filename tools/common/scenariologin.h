#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/systemadmin.h"
#include "shell/notifier.h"
#include "shell/grade.h"
#include "shell/portalports.h"

#include <QDate>
#include <QString>
#include <QTemporaryDir>

namespace wj::tools {

// Which account years a scenario program may make.
enum class YearMaking
{
    Never,         // the year must be there (a program that only reads)
    NewAccount,    // the years of an account the server lacked when the run began
    AskedFor,      // --create-year: a missing year of an existing account too
};

// What a scenario program logs in with: the server it was given (a scratch
// folder when none), account 001 of the year with its periods, made when
// missing as far as YearMaking lets it, and the program's own operator, let
// into the year with its 'Admin' right (never the account's supervisor), with
// a fresh random password that lives only in this process. An office's
// operator of the program's name is never taken over: the run is refused.
struct ScenarioLogin
{
    QString account = QStringLiteral("001");
    QTemporaryDir scratch;
    portal::SystemAdmin admin;
    portal::PortalLogin login;
    db::SuiteDatabase db;

    // Logs in on the date and opens the account database; empty when done,
    // otherwise why not. nextYearNeeded: the run goes on to make the year
    // after, when missing (makeNextYear): asked here too, so that a refused
    // run has changed nothing of the accounts and operators.
    QString open(const QString& server, int year, const QString& accountName, const QString& user,
                 const QString& userName, const QString& workstation, const QDate& date, YearMaking making,
                 bool nextYearNeeded = false);
    // The year after the login's, when the account lacks it: made whole from the
    // login's year as the suite's 建立年度账 makes it (its tables, base
    // archives, periods, operators and rights), so that the portal can log on
    // to it. Empty when done or already there, otherwise why not.
    QString makeNextYear();

private:
    // Whether the year may be made under the run's YearMaking; why not, if not.
    QString refusalToMake(int year) const;

    YearMaking m_making = YearMaking::Never;
    int m_year = 0;
    // The account was not on the server when the run began: the run made it.
    bool m_accountMadeHere = false;
};

// Writes UTF-8 text to a standard stream at once.
void print(FILE* to, const QString& text);

// What the operator would have seen, in order, on standard error.
struct StderrNotifier final : shell::Notifier
{
    void notify(const QString& text, Icon, const QString&) override;
};

// The portal's tasks, refusals said as the menu says them.
struct LoginTasks final : shell::TaskGate
{
    LoginTasks(portal::PortalLogin& login, shell::Notifier& notifier)
        : login(login)
        , notifier(notifier)
    {}
    bool TaskBegin(const QString& id) override;
    bool TaskEnd(const QString& id) override { return login.Task(portal::PortalLogin::TaskEnd, id); }
    bool HasRight(const QString& id) override { return login.Task(portal::PortalLogin::TaskRight, id); }
    portal::PortalLogin& login;
    shell::Notifier& notifier;
};

// The accounting calendar of the login's year.
struct LoginCalendar final : shell::PeriodCalendar
{
    explicit LoginCalendar(portal::PortalLogin& login)
        : login(login)
    {}
    int periodOfDate(const QDate& date) const override;
    QString periodText(int period) const override { return QString::number(period); }
    portal::PortalLogin& login;
};

} // namespace wj::tools
