/*
 * Works out where payroll may start in an account year, checks the start date the operator picks,
 * and writes the first account rows. The constructor reads the closing flags and the calendar
 * once, and its earliest date and month list serve the later checks. An accepted checkStart moves
 * the session's business date. finish takes its period, month and year from the session rather
 * than from the date it is given, so it belongs after that acceptance. The database rows are
 * committed before the portal and the shared run state are touched.
 */
#include "setup/accountsetup.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/portal/calendar.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/portalservices.h"
#include "setup/schema.h"
#include "setup/seeding.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/notifier.h"

#include <algorithm>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"工资管理"_s;
// Row '000' is written in both modes; '001' gets an account row only in single-category mode.
const QString kAccountRow = u"000"_s;
const QString kSingleGrade = u"001"_s;

// The flag column of each subsystem; nothing else reaches the statement.
QString closeFlagColumn(const QString& subsystem)
{
    if (subsystem == u"CA"_s)
        return u"bflag_CA"_s;
    if (subsystem == u"GL"_s)
        return u"bflag"_s;
    if (subsystem == u"FA"_s)
        return u"bflag_FA"_s;
    if (subsystem == u"WA"_s)
        return u"bflag_WA"_s;
    // An empty name tells PeriodClosed that the code is unknown, before any SQL is built.
    return {};
}

QString twoDigits(int value)
{
    return u"%1"_s.arg(value, 2, 10, QChar(u'0'));
}

} // namespace

bool PeriodClosed(db::SuiteDatabase& db, const QString& subsystem, int period)
{
    // A column name cannot be bound as a parameter, so it is joined into the text; it comes only
    // from the fixed names above.
    const QString column = closeFlagColumn(subsystem);
    if (column.isEmpty() || period < 1 || period > 12)
        return false;
    const QVariant flag =
        db.scalar(u"SELECT "_s + column + u" FROM GL_mend WHERE iperiod = ?"_s, {period}).valueOr();
    return flag.isValid() && !flag.isNull() && flag.toInt() != 0;
}

int LastClosedPeriod(db::SuiteDatabase& db, const QString& subsystem)
{
    // Counting down makes the highest closed period win even over a gap: with 1, 2 and 5 closed
    // the result is 5.
    for (int period = 12; period >= 1; --period)
        if (PeriodClosed(db, subsystem, period))
            return period;
    return 0;
}

bool psnLenValid(const QString& text)
{
    bool ok = false;
    // Empty text, letters and numbers too large for an int all leave ok false; "0" and "11" parse
    // but fail the range.
    const int length = text.trimmed().toInt(&ok);
    return ok && length >= 1 && length <= 10;
}

AccountSetup::AccountSetup(db::SuiteDatabase& db, shell::Session& session, shell::RunState& state,
                           shell::Grade& grade, portal::PortalLogin& portal, portal::PortalServices& services,
                           shell::Notifier& notifier, const shell::ModuleRegistries& registries)
    : m_db(db)
    , m_session(session)
    , m_state(state)
    , m_grade(grade)
    , m_portal(portal)
    , m_services(services)
    , m_notifier(notifier)
    , m_registries(registries)
{
    // The login period counts as open, hence the minus one. With the ledger closed to 3, cost
    // accounting to 2 and a login in period 6, the maximum is 5 and payroll may start with period
    // 6.
    const int lastClosed = std::max({LastClosedPeriod(m_db, u"GL"_s), LastClosedPeriod(m_db, u"CA"_s),
                                     m_portal.LoginPeriod() - 1});
    const QList<portal::CalendarPeriod> periods = m_services.Calendar();
    for (const portal::CalendarPeriod& p : periods)
        if (p.period == lastClosed + 1)
            m_earliest = p.begin;
    // No calendar period follows the last closed one, for instance after period 12 in a
    // twelve-period calendar. The month list stays empty and checkStart accepts no date.
    if (!m_earliest.isValid())
        return;

    QDate december(m_portal.AccYear().toInt(), 12, 1);
    QDate last;
    // The last period's last day, so that every day of it can be offered.
    if (m_portal.CalendarQuery(december, last) < 0)
        last = m_earliest;
    // Both ends are set to the first of their month so that only months are compared. Stepping
    // from 26 March towards 25 December would otherwise lose December, because 26 December is
    // already past the end.
    const QDate end(last.year(), last.month(), 1);
    for (QDate month(m_earliest.year(), m_earliest.month(), 1); month <= end; month = month.addMonths(1))
        m_months << u' ' + month.toString(u"yyyy-MM"_s);
}

QStringList AccountSetup::currencies()
{
    QStringList list = m_services.FillCurrencyList();
    const QString local = m_session.gcLocalCurName + u' ' + m_session.gcLocalCurCode;
    // With neither a name nor a code the text is a single blank, which must not become an entry.
    if (!local.trimmed().isEmpty())
        list.prepend(local);
    return list;
}

QString AccountSetup::dayText() const
{
    return twoDigits(m_session.giBizDay);
}

QString AccountSetup::startQuestion(const QDate& start)
{
    return u"是否以 "_s + start.toString(u"yyyy-MM-dd"_s) + u" 为当前工资类别的启用日期？  "_s;
}

AccountSetup::Start AccountSetup::checkStart(const QString& monthItem, const QString& day)
{
    const QString badDate = u"日期输入不合法，请重新输入。  "_s;
    // The month items carry a leading blank, so " 2024-03" and "05" join to "2024-03-05" only
    // after trimming.
    const QString text = monthItem.trimmed() + u'-' + day.trimmed();
    if (!m_services.IsValidDate(text)) {
        m_notifier.notify(badDate, shell::Notifier::Icon::Warning, kTitle);
        return {StartCheck::BadDate, {}, day};
    }
    const QDate date = m_services.ParseDate(text);
    // A well-formed date that is refused sends back the earliest day for the day box; text that is
    // no date keeps what was typed.
    const QString earliestDay = m_earliest.isValid() ? twoDigits(m_earliest.day()) : day;
    const int period = m_services.PeriodOfDate(date);
    if (!m_earliest.isValid() || date < m_earliest || period == 0) {
        m_notifier.notify(badDate, shell::Notifier::Icon::Warning, kTitle);
        return {StartCheck::BadDate, {}, earliestDay};
    }
    if (date > m_portal.LoginDate()) {
        m_notifier.notify(u"登录日期不能超前工资管理系统启用日期,请重新登录！"_s, shell::Notifier::Icon::Critical,
                          u"工资管理系统"_s);
        return {StartCheck::AfterLogin, {}, day};
    }
    // The only step here that changes the session, so it comes after every check. The year is the
    // portal's account year, not the one in the date.
    m_session.moveBusinessDate(date, period, m_portal.AccYear().toInt());
    return {StartCheck::Accepted, date, day};
}

// The placeholders are filled by position, so the value list must keep the column order. The
// rounding unit is stored as 0 without small change, whatever the choice holds. The last month is
// the one before the start: a start in period 1 stores 0.
Status AccountSetup::insertAccountRow(const QString& number, const QString& name,
                                      const AccountSetupChoice& choice, const QDate& start)
{
    const db::ExecResult r = m_db.execute(
        u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bHZGrade, bOnlyWjGrade, dStart_time, bOpenClose, "
        "cMoney, bBank, bMinus_tax, bInteger, iInteger_DW, iPsn_len, iLastMonth, iLastYear) "
        "VALUES (?, ?, 0, ?, ?, 1, ?, 0, ?, ?, ?, ?, ?, ?)"_s,
        {number, name, choice.singleGrade ? 1 : 0, start, choice.currency.trimmed(), choice.withholdTax ? 1 : 0,
         choice.carrySmallChange ? 1 : 0, choice.carrySmallChange ? choice.roundingUnit : 0, choice.psnLen,
         m_session.giPeriod - 1, m_session.giAccYear});
    return r;
}

Status AccountSetup::writeRows(const AccountSetupChoice& choice, const QDate& start)
{
    // An error returned from the lambda undoes the rows written so far. The two statements run
    // through executeIgnoringErrors return nothing to it, so their failure does not stop the
    // set-up.
    return db::withTransaction(m_db, [&]() -> Status {
        if (Status s = createSetupTables(m_db); !s.ok())
            return s;
        if (Status s = insertAccountRow(kAccountRow, u"原始数据"_s, choice, start); !s.ok())
            return s;
        // The name column holds 40 characters; a longer account name must not stop the set-up.
        if (choice.singleGrade)
            if (Status s = insertAccountRow(kSingleGrade, m_portal.AccName().left(40), choice, start);
                !s.ok())
                return s;
        // '001' is seeded in either mode, so that the first category finds its rows.
        if (Status s =
                SeedGrade(m_db, m_registries, kSingleGrade, {choice.withholdTax, choice.carrySmallChange});
            !s.ok())
            return s;
        // The suite's copy of the start and the ledger's flags follow when they can.
        m_db.executeIgnoringErrors(
            u"UPDATE AccInformation SET cValue = ? WHERE cSysID = 'WA' AND cName = 'dWAStartDate'"_s,
            {start.toString(u"yyyy-MM-dd"_s)});
        // This is the flag PeriodClosed reads for "WA". A start in month 4 marks periods 1 to 3;
        // month 1 gives a limit of 0 and marks none.
        m_db.executeIgnoringErrors(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod <= ?"_s,
                                   {m_session.giMonth - 1});
        return {};
    });
}

bool AccountSetup::finish(const AccountSetupChoice& choice, const QDate& start)
{
    if (const Status written = writeRows(choice, start); !written.ok()) {
        m_notifier.notify(u"建立工资套失败："_s +
                              logged(lcSetup(), written.error(), u"account set-up"_s).text(),
                          shell::Notifier::Icon::Critical, u"建立工资账"_s);
        return false;
    }
    // The portal's store is another database: told only once the account is there.
    // The account stays made when the portal cannot take the start; the operator is told.
    if (!m_portal.Parameter(200, u"%1-%2-1"_s.arg(m_portal.AccYear()).arg(m_session.giMonth))) {
        // The text has to be read before ClearError.
        m_notifier.notify(m_portal.ErrText(), shell::Notifier::Icon::Warning, u"建立工资账"_s);
        m_portal.ClearError();
    }
    // A refusal here is cleared without a notice, and finish still returns true.
    if (!m_portal.Parameter(202, m_session.giMonth - 1))
        m_portal.ClearError();
    if (choice.singleGrade)
        m_state.gbOnlyGrade = true;

    // The record describes what is current now: the single category, or the account row.
    if (const std::optional<shell::AccountRow> row =
            shell::readAccountRow(m_db, choice.singleGrade ? kSingleGrade : kAccountRow)) {
        // Assigning the row replaces the whole shared record, so the department coding rule is
        // saved first and put back. If the row cannot be read, the record stays as it was.
        const QString rule = m_grade.cDepLevel;
        m_grade = row->grade;
        m_grade.cDepLevel = rule;
    }
    return true;
}

} // namespace wj::setup
