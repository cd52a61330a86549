#pragma once

#include "platform/core/result.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::portal {
class PortalLogin;
class PortalServices;
} // namespace wj::portal

namespace wj::shell {
class ModuleRegistries;
class Notifier;
struct Grade;
struct RunState;
struct Session;
} // namespace wj::shell

namespace wj::setup {

// The ledger's month-end flag (GL_mend) of a subsystem, "GL", "CA", "FA" or "WA",
// for a period 1 to 12. False for any other code or period, for a missing row
// and when the table cannot be read.
bool PeriodClosed(db::SuiteDatabase& db, const QString& subsystem, int period);
// The highest period, from 12 down, that the subsystem has closed; 0 when none.
int LastClosedPeriod(db::SuiteDatabase& db, const QString& subsystem);

// True for a person-number length of 1 to 10 digits' worth.
bool psnLenValid(const QString& text);

// What the operator chose in the set-up wizard.
struct AccountSetupChoice
{
    bool singleGrade = true;
    // "name code" as the currency list shows it.
    QString currency;
    bool withholdTax = false;
    bool carrySmallChange = false;
    // iInteger_DW: 1 ten yuan, 2 one yuan, 3 one jiao; 0 without small change.
    int roundingUnit = 0;
    int psnLen = 10;
};

// The first use of payroll in an account year: where it may start, and the
// account row (with the single category '001') that Finish writes.
class AccountSetup
{
public:
    enum class StartCheck
    {
        Accepted,
        // Not a date, before the earliest start or outside the year: the day box
        // takes dayText and the focus.
        BadDate,
        // After the login date: the login could not enter payroll any more.
        AfterLogin,
    };
    struct Start
    {
        StartCheck check = StartCheck::BadDate;
        QDate date;
        QString dayText;
    };

    // Reads where payroll may start: after every period the general ledger or
    // cost accounting has closed, and not before the login period.
    // Category '001' is seeded by the seeders of registries.
    AccountSetup(db::SuiteDatabase& db, shell::Session& session, shell::RunState& state, shell::Grade& grade,
                 portal::PortalLogin& portal, portal::PortalServices& services, shell::Notifier& notifier,
                 const shell::ModuleRegistries& registries);

    // The local currency first, then the others, each as "name code".
    QStringList currencies();
    QDate earliestStart() const { return m_earliest; }
    // One item per month from the earliest start to the end of the accounting
    // year: a blank and "yyyy-mm".
    QStringList monthItems() const { return m_months; }
    // The business day as two digits.
    QString dayText() const;

    // The start date of a month item and a day. Accepted makes it the
    // business date; any other answer, after its notice, changes nothing.
    Start checkStart(const QString& monthItem, const QString& day);
    // "是否以 yyyy-mm-dd 为当前工资类别的启用日期？  "
    static QString startQuestion(const QDate& start);

    // Writes the account row '000' (and '001' in single-category mode), seeds
    // category '001', stores the start date for the suite, closes the earlier
    // periods for payroll in the ledger and tells the portal. The rows go in
    // one transaction: false, after its notice, with nothing written.
    bool finish(const AccountSetupChoice& choice, const QDate& start);

private:
    Status writeRows(const AccountSetupChoice& choice, const QDate& start);
    Status insertAccountRow(const QString& number, const QString& name, const AccountSetupChoice& choice,
                            const QDate& start);

    db::SuiteDatabase& m_db;
    // A writer of the business date: the session is the run's own.
    shell::Session& m_session;
    shell::RunState& m_state;
    shell::Grade& m_grade;
    portal::PortalLogin& m_portal;
    portal::PortalServices& m_services;
    shell::Notifier& m_notifier;
    const shell::ModuleRegistries& m_registries;
    QDate m_earliest;
    QStringList m_months;
};

} // namespace wj::setup
