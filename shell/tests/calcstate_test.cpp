/*
 * Exercises the per-month calculation flags in WA_State, the check that holds back a business date
 * set too far ahead, and the lookup of a category's start date. Each test starts from tables that
 * SetUp creates, calls the functions under test on that database, and reads the result back with
 * plain SQL, so a wrong return value and a wrong row both show. The notifier and the calendar are
 * small doubles, which keeps the refusal text and the period arithmetic predictable.
 */
#include "platform/db/suiterecordset.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/notifier.h"
#include "testsupport/dbfixture.h"
#include "testsupport/scriptedmessageservice.h"

#include <gtest/gtest.h>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;

namespace {

// Keeps messages in the order they arrive instead of showing them, so a test can check how many
// came as well as their text, icon and title.
struct Notices : Notifier
{
    struct Notice
    {
        QString text;
        Icon icon;
        QString title;
    };
    void notify(const QString& text, Icon icon, const QString& title) override
    {
        list.append({text, icon, title});
    }
    QList<Notice> list;
};

// Calendar months of the accounting year 2005.
struct MonthCalendar : PeriodCalendar
{
    // The period is the month number in 2005 and 0 for any other year, so 2005-05-15 gives 5 and
    // 2004-05-15 gives 0.
    int periodOfDate(const QDate& d) const override { return d.year() == 2005 ? d.month() : 0; }
    QString periodText(int p) const override { return u"2005.%1"_s.arg(p, 2, 10, QChar(u'0')); }
};

class CalcStateTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base set-up may skip or fail, and a return from it does not end this function, so
        // the tables are created only after asking.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db().createTable(calcStateTable()));
        ASSERT_TRUE(db().createTable(waAccountTable()));
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_WjData (cWjGradeNum varchar(3), iMonth integer)"_s));
    }

    int rows(const QString& grade)
    {
        return db()
            .scalar(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = ?"_s, {grade})
            .valueOr()
            .toInt();
    }
    // A column name cannot be a bound parameter, so it is joined into the statement, while the
    // category and the month are bound.
    QVariant flag(const QString& column, const QString& grade, int month)
    {
        return db()
            .scalar(u"SELECT "_s + column + u" FROM WA_State WHERE cWjGradeNum = ? AND iMonth = ?"_s,
                    {grade, month})
            .valueOr();
    }
};

TEST_P(CalcStateTest, SeedingGivesTwelveClearMonthsOnceAndKeepsFlagsAlreadySet)
{
    ASSERT_OK(seedCalcState(db(), u"001"_s));
    EXPECT_EQ(rows(u"001"_s), 12);
    EXPECT_EQ(
        db().scalar(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = '001' AND bCalBZ = 0 AND bSumBZ = 0 "
                    "AND iMonth BETWEEN 1 AND 12"_s)
            .valueOr()
            .toInt(),
        12);

    // Leaves 11 rows, one of them with a flag set, so the second seeding has both a gap to fill
    // and a value it must not overwrite.
    ASSERT_TRUE(SetCalcFlag(db(), u"001"_s, 3, true));
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 7"_s));
    ASSERT_OK(seedCalcState(db(), u"001"_s));
    EXPECT_EQ(rows(u"001"_s), 12) << "a second seeding adds only the missing month";
    EXPECT_EQ(flag(u"bCalBZ"_s, u"001"_s, 3).toInt(), 1) << "a month already there keeps its flags";
    EXPECT_EQ(rows(u"002"_s), 0);
}

TEST_P(CalcStateTest, SettersChangeOneMonthOfOneCategoryAndNeverAddARow)
{
    ASSERT_OK(seedCalcState(db(), u"001"_s));
    ASSERT_OK(seedCalcState(db(), u"002"_s));
    // With month 12 gone, 11 rows remain. Setting its flag below matches no row, which still
    // counts as success and must not create one.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_State WHERE cWjGradeNum = '001' AND iMonth = 12"_s));

    EXPECT_TRUE(SetCalcFlag(db(), u"001"_s, 4, true));
    EXPECT_TRUE(SetSumFlag(db(), u"001"_s, 4, true));
    EXPECT_TRUE(SetSumFlag(db(), u"001"_s, 12, true));
    EXPECT_EQ(flag(u"bCalBZ"_s, u"001"_s, 4).toInt(), 1);
    EXPECT_EQ(flag(u"bSumBZ"_s, u"001"_s, 4).toInt(), 1);
    EXPECT_EQ(flag(u"bCalBZ"_s, u"001"_s, 5).toInt(), 0);
    EXPECT_EQ(flag(u"bSumBZ"_s, u"002"_s, 4).toInt(), 0) << "another category keeps its flags";
    EXPECT_EQ(rows(u"001"_s), 11) << "a month without a row stays without one";

    EXPECT_TRUE(SetCalcFlag(db(), u"001"_s, 4, false));
    EXPECT_EQ(flag(u"bCalBZ"_s, u"001"_s, 4).toInt(), 0);
    EXPECT_EQ(flag(u"bSumBZ"_s, u"001"_s, 4).toInt(), 1) << "clearing one flag leaves the other";
}

TEST_P(CalcStateTest, BusinessDateMayLieAtMostOnePeriodAfterTheLastClosedMonth)
{
    // Month 3 is the last one closed, so period 4 is the furthest allowed: 4 passes and 5 is
    // refused.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, iMonth) VALUES ('001', 3)"_s));
    LoginContext login;
    login.giAccYear = 2005;
    const MonthCalendar calendar;
    const QString refusal =
        u"该工资类别业务日期月份超前，请重新选择业务日期！\n本工资类别已处理到 2005 年 04 月"_s;
    struct Case
    {
        const char* what;
        QString grade;
        QString year;
        QString month;
        int lastYear;
        bool refused;
    } cases[] = {
        {"period 5 after closing 3", u"001"_s, u"2005"_s, u"5"_s, 2005, true},
        {"period 4 is the month being processed", u"001"_s, u"2005"_s, u"4"_s, 2005, false},
        {"an earlier period", u"001"_s, u"2005"_s, u"2"_s, 2005, false},
        {"last closed in another year", u"001"_s, u"2005"_s, u"9"_s, 2004, false},
        {"the year text names the closed year; the period is taken in the accounting year", u"001"_s,
         u"2004"_s, u"05"_s, 2004, true},
        {"a category without payroll data", u"002"_s, u"2005"_s, u"9"_s, 2005, false},
    };
    for (const Case& c : cases) {
        Notices notices;
        EXPECT_EQ(CheckBizMonthAhead(db(), login, c.grade, c.year, c.month, u"15"_s, c.lastYear, 3, calendar,
                                     notices),
                  c.refused)
            << c.what;
        ASSERT_EQ(notices.list.size(), c.refused ? 1 : 0) << c.what;
        if (c.refused) {
            EXPECT_EQ(notices.list[0].text, refusal) << c.what;
            EXPECT_EQ(notices.list[0].icon, Notifier::Icon::Information);
            EXPECT_EQ(notices.list[0].title, u"工资管理"_s);
        }
    }
}

TEST_P(CalcStateTest, StartDateIsTheCategorysOwn)
{
    // The two start dates differ, so an answer taken from the '000' row would show.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, dStart_time) VALUES "
                             "('000', '原始数据', ?), ('001', 'A', ?)"_s,
                             {QDate(2005, 1, 1), QDate(2005, 3, 15)}));
    EXPECT_EQ(GetGradeStartDate(db(), u"001"_s), QDate(2005, 3, 15));
    EXPECT_FALSE(GetGradeStartDate(db(), u"002"_s).isValid());
}

WJ_INSTANTIATE_DB_TEST(CalcStateTest);

} // namespace
