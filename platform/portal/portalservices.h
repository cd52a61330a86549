#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/calendar.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace wj::portal {

class PortalLogin;

// A currency of the account, from its foreigncurrency table.
struct PortalCurrency
{
    bool found = false;
    QString CurName;
    QString CurCode;
    // bcal non-zero (or empty): foreign amount × rate = local amount; bcal 0: divide by the rate.
    bool RateMultiply = true;
    // Decimals of an exchange rate: the table's idec when it has one, else 5.
    int RateDecimals = 5;
    // iotherused = -1 marks the local currency.
    bool IsLocal = false;
};

// A subject of the account's chart of accounts (the suite's Code table).
struct PortalSubject
{
    QString code;
    QString name;
    QString mnemonic;
    int grade = 0;
    bool detail = false;
};

// The account's settings the module asks the portal about.
struct PortalAccSettings
{
    // The account keeps its exchange rates in the suite's currency settings.
    bool RateFromPortal = false;
};

struct PortalUserRights
{
    // The account year's supervisor holds every right.
    bool isAccountSupervisor = false;
    QStringList rights;
    bool has(const QString& functionId) const { return isAccountSupervisor || rights.contains(functionId); }
};

// An operator who holds some right of a subsystem in an account.
struct PortalOperator
{
    QString userId;
    QString userName;
    int iAdmin = 0;
    // The account's master (cAcc_Master) in some year of it.
    bool isAccountMaster = false;
};

// The portal's business object: the operator's rights, the account's currencies
// and the accounting calendar of the login's account year. It borrows the
// databases it is given; they must outlive it (or Terminate must come first).
class PortalServices
{
public:
    PortalServices() = default;
    PortalServices(const PortalServices&) = delete;
    PortalServices& operator=(const PortalServices&) = delete;

    // In the order the module passes them. dbPassword is not used: account
    // databases carry none.
    bool Init(const QString& subsystem, db::SuiteDatabase& systemDb, db::SuiteDatabase& accountDb,
              const QString& accountId, int accountYear, const QString& userId, const QDate& loginDate,
              const QString& dbPassword);
    bool Init(PortalLogin& login, db::SuiteDatabase& accountDb);
    // Opens its own connection to the login's account database.
    bool Init(PortalLogin& login);
    void Terminate();
    bool isInitialized() const { return m_system != nullptr; }
    // The login whose run holds the voucher claims; Init with a login sets it.
    void SetLogin(PortalLogin* login) { m_login = login; }
    QString ErrText() const { return m_errText; }

    PortalUserRights UserRights();
    // Whether any operator of the login's account and year is its master there or
    // holds the right 'Admin' for it; ids and rights compare without regard to case.
    bool IsAccManager(const QString& userId);
    // The operators holding a right whose id begins with the prefix in the login's
    // account, in any year, ordered by id.
    QList<PortalOperator> OperatorsWithRights(const QString& rightPrefix);
    // Whether the operator has a run open in any account: logged in, with its tasks and locks.
    bool HasRunningTask(const QString& userId);

    // By name, without regard to case or surrounding blanks on either side (the
    // suite's fixed-width columns pad names).
    PortalCurrency GetCurrency(const QString& name);
    // The foreign currencies as "name code", in stored order.
    QStringList FillCurrencyList();

    // The suite's rate of a currency (by name, as GetCurrency) of a kind (2:
    // the monthly rate) in a period of the account year; 0 when it has none.
    double ExchangeRate(const QString& name, int kind, int month);
    // The account setting AccInformation 'bRateFromPortal' of system "GL" (cValue non-zero).
    PortalAccSettings AccSettings();

    // The subjects of the chart of accounts in code order; empty when they cannot be read.
    QList<PortalSubject> Subjects();
    // The subject a typed text means (kind 2: a code, a name or a mnemonic): the
    // code when the text is one, else the code of the one subject of that name,
    // else of the one subject of that mnemonic (any letter case); empty when none
    // or several match, or the chart cannot be read.
    QString SubjectName(const QString& text, int kind);
    // Whether the code is a detail subject (for system 29, the payroll); false
    // for an unknown code.
    bool IsEndSubject(const QString& code, int system);

    // A fresh name fragment for a work table: letters and digits only, never the same twice.
    static QString NewTempName();
    // The number of a print job named by the text: one more for every job of the run.
    int PrintJobNo(QString& text);

    // The claim on a saved voucher (its period, sign and number) for a change by
    // the task: a named lock of the login's run, refused while another run holds
    // it and gone with a dead run like its tasks. ErrText says why it failed.
    bool LockVoucher(int period, const QString& sign, int number, const QString& task);
    bool UnlockVoucher(int period, const QString& sign, int number);
    // The lock's name.
    static QString voucherLockName(int period, const QString& sign, int number);

    // The twelve periods of the account year.
    QList<CalendarPeriod> Calendar() const { return m_calendar; }
    // 1..12, or 0 for a date outside the account year.
    int PeriodOfDate(const QDate& date) const;
    // Whether a year-month-day text is a date at all (any year).
    bool IsValidDate(const QString& text) const { return parseDateText(text).isValid(); }
    QDate ParseDate(const QString& text) const { return parseDateText(text); }

private:
    bool fail(const QString& text);

    PortalLogin* m_login = nullptr;
    db::SuiteDatabase* m_system = nullptr;
    db::SuiteDatabase* m_account = nullptr;
    std::unique_ptr<db::SuiteDatabase> m_ownAccount;
    QString m_subsystem;
    QString m_accountId;
    int m_year = 0;
    QString m_userId;
    QDate m_loginDate;
    QList<CalendarPeriod> m_calendar;
    QString m_errText;
    int m_printJobs = 0;
};

} // namespace wj::portal
