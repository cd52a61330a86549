/*
 * Drives BizDateChange, which confirms a new business date, against a demo account with a real
 * login and calendar service. The fixture keeps the login context, the category, the menus and the
 * panels as members, so a case can compare them before and after confirm(): a refusal must leave
 * them as they were, an acceptance must change them together. Recording doubles catch the notices
 * and the menu changes. The last cases check the calendar rows and the stepping of year and month,
 * the latter without a database.
 */
#include "platform/portal/portallogin.h"
#include "platform/portal/portalservices.h"
#include "platform/suite/demodata.h"
#include "shell/accountschema.h"
#include "shell/bizdate.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/menustates.h"
#include "shelldoubles.h"
#include "testsupport/portalfixture.h"

#include <QMap>

#include "shell/portalcalendar.h"

#include "shell/tests/demoaccount.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using namespace wj::shell::test;
using Focus = BizDateChange::Focus;
using Icon = Notifier::Icon;

namespace {


// The demo account of 2024 with twelve calendar-month periods; "sup" logged in
// on 2024-03-15 (period 3), no category open.
class BizDateTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // The base SetUp may have skipped or failed, and then there is no portal to log in to.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_login = loginAt(u"pc1"_s, u"sup"_s);
        ASSERT_TRUE(m_login && m_login->isLoggedIn());
        ASSERT_TRUE(wj::test::openDemoAccount(*m_login, m_account));
        ASSERT_TRUE(m_services.Init(*m_login, m_account)) << m_services.ErrText().toStdString();

        // The members are put back by hand because one case runs TearDown and SetUp again on the
        // same object for each of its dates.
        ctx = LoginContext{};
        grade = Grade{};
        notices.notices.clear();
        mirror.calls.clear();
        panels.clear();
        ctx.giBizYear = 2024;
        ctx.giBizMonth = 3;
        ctx.giBizDay = 15;
        ctx.giAccYear = 2024;
        ctx.giPeriod = 3;
        ctx.giMonth = 3;
        menus.setMirror(&mirror);
        // Built last, since it is given the other members. ctx is passed for two parameters, so
        // the test sees both sets of values in one place.
        m_change = std::make_unique<BizDateChange>(m_account, ctx, ctx, grade, *m_login, m_services, calendar, notices);
        m_change->setMenus(&menus);
        // Texts are kept by panel number; an empty map therefore means that no panel was written.
        m_change->setPanelWriter([this](int panel, const QString& text) { panels[panel] = text; });
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, so that nothing outlives what it uses. m_login
        // is tested because SetUp may have ended before it was made.
        m_change.reset();
        m_services.Terminate();
        m_account.close();
        if (m_login)
            m_login->ExitLogin();
        PortalTest::TearDown();
    }

    // Opens a category of 2024 that started on start and has closed lastMonth.
    void openCategory(const QDate& start, int lastMonth, int lastYear = 2024)
    {
        // The category goes into the table and is read back through readAccountRow, so grade holds
        // what the program itself would read.
        ASSERT_TRUE(m_account.execute(
            u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, dStart_time, cMoney, iLastMonth, iLastYear) "
            "VALUES ('001', '一厂', ?, '人民币 RMB', ?, ?)"_s,
            {start, lastMonth, lastYear}));
        grade = readAccountRow(m_account, u"001"_s)->grade;
        ctx.gbGradeOpen = true;
        ctx.gbGradeChosen = true;
        // Starts the menus in the state without an open category, so that a later change shows.
        // The calls this makes are cleared, leaving only those of the date change itself.
        menus.SetNoGradeMenus();
        mirror.calls.clear();
    }

    // Groups the six date fields so that one comparison shows whether anything moved.
    struct DateState
    {
        int year, month, day, period, monthNo, accYear;
        bool operator==(const DateState&) const = default;
    };
    DateState state() const
    {
        return {ctx.giBizYear, ctx.giBizMonth, ctx.giBizDay, ctx.giPeriod, ctx.giMonth, ctx.giAccYear};
    }

    BizDateChange& change() { return *m_change; }

    std::unique_ptr<wj::portal::PortalLogin> m_login;
    wj::db::SuiteDatabase m_account;
    wj::portal::PortalServices m_services;
    PortalCalendar calendar{m_services};
    LoginContext ctx;
    Grade grade;
    MenuModel model;
    RecordingNotifier notices;
    RecordingMirror mirror;
    MenuStates menus{model, ctx, ctx, grade, notices};
    QMap<int, QString> panels;
    std::unique_ptr<BizDateChange> m_change;
};

TEST_P(BizDateTest, OpenCategoryAllowsItsStartUpToTheMonthAfterItsLastClosed)
{
    struct Case
    {
        const char* what;
        QDate start;
        int lastMonth;
        QDate date;
        QString refusal; // empty: accepted
    };
    // Both numbers follow from the case: April is the last month closed, so processing has reached
    // May, written 05.
    const QString ahead = u"该工资类别业务日期月份超前，请重新选择业务日期！\n本工资类别已处理到2024 年 05 月。"_s;
    // With month 4 closed, May is accepted and June refused, while an earlier month such as
    // February is still open to choice. The lower limit is the category's start: 20 February is
    // refused for a category begun on 1 March, and 1 March itself is accepted.
    const Case cases[] = {
        {"the month after the last closed", QDate(2024, 1, 1), 4, QDate(2024, 5, 10), {}},
        {"two months after the last closed", QDate(2024, 1, 1), 4, QDate(2024, 6, 1), ahead},
        {"an earlier month", QDate(2024, 1, 1), 4, QDate(2024, 2, 29), {}},
        {"before the category started", QDate(2024, 3, 1), 2, QDate(2024, 2, 20),
         u"该工资类别在当前业务日期时还未被启用，请重新选择业务日期！\n该工资类别启用会计日期为 2024 年 3 月"_s},
        {"its start month", QDate(2024, 3, 1), 2, QDate(2024, 3, 1), {}},
        // Closed in another year: only the year window holds the date.
        {"last closed in an earlier year", QDate(2023, 1, 1), 4, QDate(2024, 12, 31), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted date changes the context, so each case begins with a new fixture.
        TearDown();
        SetUp();
        // The year of the last closing is taken from the start date, which makes the 2023 case one
        // that was closed in another year.
        openCategory(c.start, c.lastMonth, c.start.year());
        const DateState before = state();
        const BizDateChange::Outcome outcome = change().confirm(QString::number(c.date.year()),
                                                                QString::number(c.date.month()),
                                                                QString::number(c.date.day()));
        if (!c.refusal.isEmpty()) {
            EXPECT_FALSE(outcome.accepted);
            ASSERT_EQ(notices.notices.size(), 1);
            EXPECT_EQ(notices.notices[0].text, c.refusal);
            EXPECT_EQ(notices.notices[0].icon, Icon::Information);
            EXPECT_EQ(notices.notices[0].title, u"工资管理"_s);
            EXPECT_TRUE(state() == before);
            EXPECT_TRUE(panels.isEmpty());
            EXPECT_TRUE(ctx.gbGradeChosen);
            // openCategory left this entry disabled; a refusal must not refresh the menus.
            EXPECT_FALSE(model.isEnabled(u"mnuClose"_s));
            continue;
        }
        EXPECT_TRUE(outcome.accepted);
        EXPECT_TRUE(notices.notices.isEmpty()) << notices.notices.value(0).text.toStdString();
        // Period and month are the same number here because the demo account's periods are
        // calendar months.
        EXPECT_TRUE(state() == (DateState{c.date.year(), c.date.month(), c.date.day(), c.date.month(),
                                          c.date.month(), 2024}));
        EXPECT_EQ(panels.value(3), u"业务日期： "_s + c.date.toString(u"yyyy-MM-dd"_s));
        EXPECT_FALSE(ctx.gbGradeChosen);
        EXPECT_TRUE(model.isEnabled(u"mnuClose"_s)) << "the menus show a category open";
    }
}

TEST_P(BizDateTest, CategoryWithPayrollDataMeetsTheMonthGuardFirst)
{
    openCategory(QDate(2024, 1, 1), 4);
    // One column is enough, as the case needs only a row that belongs to category 001.
    ASSERT_TRUE(m_account.createTable(wj::db::TableDef(u"WA_WjData"_s).col(wj::db::ColumnDef::text(u"cWjGradeNum"_s, 3))));
    ASSERT_TRUE(m_account.execute(u"INSERT INTO WA_WjData (cWjGradeNum) VALUES ('001')"_s));

    // April is closed, so May is the furthest month and July is refused. The row of payroll data
    // leads to a different check from the one in the case above, seen in the focus on the month
    // and in a slightly different text.
    const BizDateChange::Outcome outcome = change().confirm(u"2024"_s, u"7"_s, u"1"_s);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_EQ(outcome.focus, Focus::Month);
    ASSERT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(notices.notices[0].text, u"该工资类别业务日期月份超前，请重新选择业务日期！\n本工资类别已处理到 2024 年 05 月"_s);
    EXPECT_EQ(ctx.giMonth, 3);
}

TEST_P(BizDateTest, DatesOutsideTheAccountingYearOrNoDatesAtAllAreRefused)
{
    struct Case
    {
        QString year, month, day;
        QString refusal;
        Icon icon;
        Focus focus;
    };
    // The two blanks at the end are part of the message and are compared too.
    const QString window = u"输入日期必须位于：2024-01-01 至 2024-12-31 之间。  "_s;
    // The first two are no dates at all, 30 February and an empty day, and give a warning with the
    // focus on the day. The other two are real dates just one day outside 2024; they give a
    // critical notice and move no focus.
    const Case cases[] = {
        {u"2024"_s, u"2"_s, u"30"_s, u"日期输入不合法，请重新输入。  "_s, Icon::Warning, Focus::Day},
        {u"2024"_s, u"4"_s, {}, u"日期输入不合法，请重新输入。  "_s, Icon::Warning, Focus::Day},
        {u"2023"_s, u"12"_s, u"31"_s, window, Icon::Critical, Focus::None},
        {u"2025"_s, u"1"_s, u"1"_s, window, Icon::Critical, Focus::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.year + u'-' + c.month + u'-' + c.day).toStdString());
        // A refusal changes no state, so the cases can share one fixture and only the notices need
        // clearing.
        notices.notices.clear();
        const DateState before = state();
        const BizDateChange::Outcome outcome = change().confirm(c.year, c.month, c.day);
        EXPECT_FALSE(outcome.accepted);
        EXPECT_EQ(outcome.focus, c.focus);
        ASSERT_EQ(notices.notices.size(), 1);
        EXPECT_EQ(notices.notices[0].text, c.refusal);
        EXPECT_EQ(notices.notices[0].icon, c.icon);
        EXPECT_EQ(notices.notices[0].title, u"工资管理"_s);
        EXPECT_TRUE(state() == before);
    }
    EXPECT_TRUE(panels.isEmpty());

    // The last day of the last period is inside.
    EXPECT_TRUE(change().confirm(u"2024"_s, u"12"_s, u"31"_s).accepted);
    EXPECT_EQ(ctx.giMonth, 12);
}

TEST_P(BizDateTest, WithNoCategoryOpenThePortalsStartBoundsTheDate)
{
    // With these two parameters set to 2024 and 4 the allowed range begins on 1 April instead of 1
    // January.
    ASSERT_TRUE(m_login->Parameter(100, u"2024"_s));
    ASSERT_TRUE(m_login->Parameter(101, u"4"_s));
    // Cleared so that the 2024 expected after the acceptance cannot be a value left over from
    // SetUp.
    ctx.giAccYear = 0;

    // 31 March is the day before the range begins; 1 April below is its first day.
    EXPECT_FALSE(change().confirm(u"2024"_s, u"3"_s, u"31"_s).accepted);
    ASSERT_EQ(notices.notices.size(), 1);
    EXPECT_EQ(notices.notices[0].text, u"输入日期必须位于：2024-04-01 至 2024-12-31 之间。  "_s);
    EXPECT_EQ(notices.notices[0].icon, Icon::Critical);
    EXPECT_EQ(ctx.giMonth, 3);

    EXPECT_TRUE(change().confirm(u"2024"_s, u"4"_s, u"1"_s).accepted);
    EXPECT_TRUE(state() == (DateState{2024, 4, 1, 4, 4, 2024})) << "the accounting year is the login's";
    EXPECT_EQ(panels.value(3), u"业务日期： 2024-04-01"_s);
    // Of the menus only the year-end follows the date: usable in December alone.
    EXPECT_EQ(mirror.sent(u"WA0111"_s), QList<bool>{false});
    // A single call in all shows that no other menu entry was touched.
    EXPECT_EQ(mirror.calls.size(), 1);
    EXPECT_FALSE(model.isEnabled(u"mnuMonthHandle"_s));

    EXPECT_TRUE(change().confirm(u"2024"_s, u"12"_s, u"1"_s).accepted);
    EXPECT_TRUE(model.isEnabled(u"mnuMonthHandle"_s));
    EXPECT_EQ(model.text(u"mnuMonthHandle"_s), u"年末处理(&M)"_s);
    // Calls add up over both confirmations: false for April, then true for December.
    EXPECT_EQ(mirror.sent(u"WA0111"_s), (QList<bool>{false, true}));
}

TEST_P(BizDateTest, AFailedCalendarQueryEndsTheConfirmationSilently)
{
    // 1 May is a good date by itself. Taking away the twelfth period makes the calendar query
    // fail, and confirm() then returns without a notice and without changing anything.
    ASSERT_TRUE(admin().database().execute(
        u"DELETE FROM UA_period WHERE cAcc_Id = '001' AND iYear = 2024 AND iId = 12"_s));
    const DateState before = state();
    const BizDateChange::Outcome outcome = change().confirm(u"2024"_s, u"5"_s, u"1"_s);
    EXPECT_FALSE(outcome.accepted);
    EXPECT_TRUE(notices.notices.isEmpty());
    EXPECT_TRUE(state() == before);
    EXPECT_TRUE(panels.isEmpty());
}

TEST_P(BizDateTest, InformationLineNamesTheMonthAfterTheLastClosed)
{
    EXPECT_EQ(change().processedText(), QString()) << "no category open";
    // The month shown is the last closed plus one, so 0 gives 01 and 4 gives 05, but it stops at
    // 12: a closed December still reads 12, not 13.
    const std::pair<int, QString> cases[] = {
        {0, u"当前已处理到 2024 年 01 月。"_s},
        {4, u"当前已处理到 2024 年 05 月。"_s},
        {12, u"当前已处理到 2024 年 12 月。"_s},
    };
    openCategory(QDate(2024, 1, 1), 0);
    for (const auto& [lastMonth, text] : cases) {
        // Only the table is changed here and the fixture's grade is not read again, so the text
        // has to follow the stored row.
        ASSERT_TRUE(m_account.execute(u"UPDATE WA_account SET iLastMonth = ? WHERE cWjGradeNum = '001'"_s, {lastMonth}));
        EXPECT_EQ(change().processedText(), text);
    }
    EXPECT_EQ(change().yearText(), u"2024"_s);
    // The edit fields show plain numbers, 3 and not 03, unlike the status panel.
    EXPECT_EQ(change().monthText(), u"3"_s);
    EXPECT_EQ(change().dayText(), u"15"_s);
}

TEST_P(BizDateTest, CalendarRowsShowEachPeriodsFirstAndLastDay)
{
    // Each row is the period, its first day and its last day as text. 2024 is a leap year, so the
    // second period ends on the 29th.
    const QList<QStringList> rows = accountingCalendarRows(m_services.Calendar());
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows[0], (QStringList{u"01"_s, u"2024.01.01"_s, u"2024.01.31"_s}));
    EXPECT_EQ(rows[1], (QStringList{u"02"_s, u"2024.02.01"_s, u"2024.02.29"_s}));
    EXPECT_EQ(rows[11], (QStringList{u"12"_s, u"2024.12.01"_s, u"2024.12.31"_s}));
}

WJ_INSTANTIATE_DB_TEST(BizDateTest);

TEST(BizDateUpDown, StepsByOneAndStopsAtItsLimits)
{
    struct Case
    {
        // The step functions are static and need no object, so plain function pointers let one
        // table cover both.
        QString (*step)(const QString&, int);
        QString text;
        int by;
        QString expected;
    };
    // Years stay within 1900 to 2100 and months within 1 to 12. A step beyond a limit keeps the
    // limit and does not wrap: 12 plus 1 stays 12. The result is written without a leading zero,
    // so "07" becomes "8".
    const Case cases[] = {
        {&BizDateChange::stepYear, u"2024"_s, 1, u"2025"_s},   {&BizDateChange::stepYear, u"2100"_s, 1, u"2100"_s},
        {&BizDateChange::stepYear, u"1900"_s, -1, u"1900"_s},  {&BizDateChange::stepYear, u"1901"_s, -1, u"1900"_s},
        {&BizDateChange::stepMonth, u"07"_s, 1, u"8"_s},       {&BizDateChange::stepMonth, u"12"_s, 1, u"12"_s},
        {&BizDateChange::stepMonth, u"1"_s, -1, u"1"_s},       {&BizDateChange::stepMonth, u"2"_s, -1, u"1"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.step(c.text, c.by), c.expected) << c.text.toStdString() << " by " << c.by;
}

} // namespace
