/*
 * Checks a typed business date and, when it passes, moves the session to it. confirm tests in a
 * fixed order: valid text, inside the accounting year, then either the open category's limits or
 * the portal's earliest date. Each refusal returns before accept, which alone changes the session
 * and then brings the panel and menus into line, as far as those have been set.
 */
#include "shell/bizdate.h"

#include "platform/db/suitedatabase.h"
#include "platform/portal/calendar.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/portalservices.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menustates.h"
#include "shell/statustexts.h"
#include "shell/yearendmenu.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTitle = u"工资管理"_s;

QString isoText(const QDate& date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

QString windowText(const QDate& from, const QDate& to)
{
    return u"输入日期必须位于："_s + isoText(from) + u" 至 "_s + isoText(to) + u" 之间。  "_s;
}

// Text that is not a number, or a step past a limit, comes back untouched: 12 stepped by 1 within
// 1 to 12 stays 12. A successful step drops spaces and leading zeros, so 08 becomes 9.
QString step(const QString& text, int by, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value + by < low || value + by > high)
        return text;
    return QString::number(value + by);
}

} // namespace

BizDateChange::BizDateChange(db::SuiteDatabase& db, Session& session, RunState& state, const Grade& grade,
                             portal::PortalLogin& portal, portal::PortalServices& services,
                             const PeriodCalendar& calendar, Notifier& notifier)
    : m_db(db)
    , m_session(session)
    , m_state(state)
    , m_grade(grade)
    , m_portal(portal)
    , m_services(services)
    , m_calendar(calendar)
    , m_notifier(notifier)
{
}

QString BizDateChange::yearText() const
{
    return QString::number(m_session.giBizYear);
}

QString BizDateChange::monthText() const
{
    return QString::number(m_session.giBizMonth);
}

QString BizDateChange::dayText() const
{
    return QString::number(m_session.giBizDay);
}

QString BizDateChange::processedMonthText(int lastMonth) const
{
    // The month after the last closed one, unless the year is closed through.
    const QString text = m_calendar.periodText(lastMonth == 12 ? lastMonth : lastMonth + 1);
    // The first four characters are taken as the year and the last two as the month, so a period
    // text of 202405 reads as 2024 and 05.
    return text.left(4) + u" 年 "_s + text.right(2) + u" 月。"_s;
}

QString BizDateChange::processedText()
{
    if (!m_state.gbGradeOpen)
        return {};
    // The row is read again at each call instead of using m_grade, so the text follows the last
    // closed month as the database holds it.
    const std::optional<AccountRow> row = readAccountRow(m_db, m_grade.cWjGradeNum);
    if (!row)
        return {};
    return u"当前已处理到 "_s + processedMonthText(row->grade.iLastMonth);
}

// Shows the notice and builds the refused outcome in one go. refusedByGrade uses it for the notice
// alone and drops the outcome, so those refusals move no focus.
BizDateChange::Outcome BizDateChange::refuse(const QString& text, Notifier::Icon icon, Focus focus)
{
    m_notifier.notify(text, icon, kTitle);
    return {false, focus};
}

BizDateChange::Outcome BizDateChange::confirm(const QString& year, const QString& month, const QString& day)
{
    const QString text = year.trimmed() + u'-' + month.trimmed() + u'-' + day.trimmed();
    if (!m_services.IsValidDate(text))
        return refuse(u"日期输入不合法，请重新输入。  "_s, Notifier::Icon::Warning, Focus::Day);
    const QDate date = m_services.ParseDate(text);

    const int accYear = m_portal.AccYear().toInt();
    QDate yearStart(accYear, 1, 1);
    QDate december(accYear, 12, 1);
    QDate periodEnd;
    QDate yearEnd;
    // The year window runs from yearStart, as the first query leaves it, to the end the second
    // query gives for December. If either query fails, the change is refused without a notice.
    if (m_portal.CalendarQuery(yearStart, periodEnd) < 0 || m_portal.CalendarQuery(december, yearEnd) < 0)
        return {};
    if (date > yearEnd || date < yearStart)
        return refuse(windowText(yearStart, yearEnd), Notifier::Icon::Critical);

    if (m_state.gbGradeOpen) {
        // This check shows its own notice, so only the focus is returned. It works from the last
        // closed month held in m_grade, while refusedByGrade below repeats the limit with a
        // freshly read row.
        if (CheckBizMonthAhead(m_db, m_session, m_grade.cWjGradeNum, year, month, day, m_grade.iLastYear,
                               m_grade.iLastMonth, m_calendar, m_notifier))
            return {false, Focus::Month};
        if (refusedByGrade(date))
            return {};
        accept(date, true);
        return {true, Focus::None};
    }

    QDate allowed(m_portal.Parameter(100).trimmed().toInt(), m_portal.Parameter(101).trimmed().toInt(), 1);
    QDate allowedEnd;
    // A failed query leaves the first day of the month the portal named.
    m_portal.CalendarQuery(allowed, allowedEnd);
    // An invalid limit sets no bound beyond the year window already checked.
    if (allowed.isValid() && date < allowed)
        return refuse(windowText(allowed, yearEnd), Notifier::Icon::Critical);
    accept(date, false);
    return {true, Focus::None};
}

bool BizDateChange::refusedByGrade(const QDate& date)
{
    const std::optional<AccountRow> row = readAccountRow(m_db, m_grade.cWjGradeNum);
    if (!row) {
        refuse(u"该工资类别无本年数据，或工资类别所在路径有误！"_s, Notifier::Icon::Information);
        return true;
    }
    const int period = m_calendar.periodOfDate(date);
    if (row->dStart_time.isValid()) {
        const int startPeriod = m_calendar.periodOfDate(row->dStart_time);
        // Periods are compared, not days: a date before the start day but in the same period still
        // passes.
        if (period < startPeriod) {
            refuse(notStartedText(row->dStart_time, startPeriod), Notifier::Icon::Information);
            return true;
        }
    }
    const Grade& g = row->grade;
    // One month past the last closed one is allowed: with iLastMonth 3, period 4 passes and period
    // 5 is refused. The limit applies only when the last closed month belongs to the accounting
    // year, as month numbers of different years cannot be compared.
    if (period > g.iLastMonth + 1 && g.iLastYear == m_portal.AccYear().toInt()) {
        refuse(monthAheadText(g.iLastMonth, m_calendar), Notifier::Icon::Information);
        return true;
    }
    return false;
}

void BizDateChange::accept(const QDate& date, bool gradeOpen)
{
    // With a category open the account year stays the category's.
    m_session.moveBusinessDate(date, m_calendar.periodOfDate(date),
                               gradeOpen ? m_session.giAccYear : m_portal.AccYear().toInt());
    // The text is built from the session, so it shows the new date only because moveBusinessDate
    // ran first.
    if (m_setPanel)
        m_setPanel(3, bizDatePanelText(m_session));
    if (!gradeOpen) {
        // December or not decides whether the year-end may be chosen.
        if (m_menus)
            showYearEndCommand(*m_menus, m_session);
        return;
    }
    if (m_menus)
        m_menus->SetGradeMenus();
    m_state.gbGradeChosen = false;
}

QString BizDateChange::stepYear(const QString& text, int by)
{
    return step(text, by, 1900, 2100);
}

QString BizDateChange::stepMonth(const QString& text, int by)
{
    return step(text, by, 1, 12);
}

QList<QStringList> accountingCalendarRows(const QList<portal::CalendarPeriod>& periods)
{
    QList<QStringList> rows;
    for (int i = 1; i <= 12; ++i) {
        // value gives a default period where the list is too short, so twelve rows come out
        // whatever its length.
        const portal::CalendarPeriod p = periods.value(i - 1);
        rows.append({u"%1"_s.arg(i, 2, 10, QChar(u'0')), p.begin.toString(u"yyyy.MM.dd"_s),
                     p.end.toString(u"yyyy.MM.dd"_s)});
    }
    return rows;
}

} // namespace wj::shell
