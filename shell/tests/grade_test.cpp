/*
 * Checks when a salary category may be opened for a login date, and how category rows and the
 * department coding rule are read from the database. The refusal check needs no database: it is
 * fed a hand-built row, login and calendar, and an empty text means the category opens. The
 * database tests create their tables in SetUp, insert rows with addRow and then read them back
 * through the functions under test, so the order of inserts within a test matters.
 */
#include "platform/suite/suiteschema.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;

namespace {

// Calendar months of one accounting year; dates of other years fall outside it.
struct MonthCalendar : PeriodCalendar
{
    int year = 2005;
    int periodOfDate(const QDate& d) const override
    {
        // Dates outside the year map to 0 or 13, so they still sort before month 1 or after month
        // 12. A start of 2004-06-01 gives 0 in 2005, which counts as already started.
        return d.year() == year ? d.month() : (d.year() < year ? 0 : 13);
    }
    QString periodText(int p) const override { return u"%1.%2"_s.arg(year).arg(p, 2, 10, QChar(u'0')); }
};

// Business date and accounting period share the same year and month here, so a case can't tell
// which of the two the check reads.
LoginContext loginAt(int year, int month, int day = 15)
{
    LoginContext c;
    c.giBizYear = year;
    c.giBizMonth = month;
    c.giBizDay = day;
    c.giAccYear = year;
    c.giPeriod = month;
    c.giMonth = month;
    return c;
}

// The start date and the last closed month are set independently, so a case can combine them
// freely; lastMonth 0 stands for a year in which no month is closed yet.
AccountRow category(QDate start, int lastMonth, int lastYear)
{
    AccountRow r;
    r.grade.cWjGradeNum = u"001"_s;
    r.dStart_time = start;
    r.grade.iLastMonth = lastMonth;
    r.grade.iLastYear = lastYear;
    return r;
}

TEST(GradeOpenRefusal, HoldsTheBusinessMonthBetweenStartAndNextOpenMonth)
{
    const MonthCalendar cal;
    // The month named is the one after the last closed: 3 closed gives 04, padded to two digits,
    // while the start month in the next text is unpadded. The texts are compared whole, including
    // the two trailing spaces of the year-end one.
    const QString ahead4 = u"该工资类别业务日期月份超前，请重新选择业务日期！\n本工资类别已处理到2005 年 04 月。"_s;
    const QString notStarted =
        u"该工资类别在当前业务日期时还未被启用，请重新选择业务日期！\n该工资类别启用会计日期为 2005 年 3 月"_s;
    const QString afterYearEnd = u"该工资类别为年末处理后的第一月，请重新选择业务日期！  "_s;
    struct Case
    {
        const char* what;
        AccountRow row;
        LoginContext login;
        QString refusal;
    } cases[] = {
        {"month after the last closed opens", category({2005, 1, 1}, 3, 2005), loginAt(2005, 4), QString()},
        {"one month later is ahead", category({2005, 1, 1}, 3, 2005), loginAt(2005, 5), ahead4},
        {"earlier months open", category({2005, 1, 1}, 3, 2005), loginAt(2005, 2), QString()},
        {"another year skips the ahead check", category({2005, 1, 1}, 3, 2004), loginAt(2005, 9), QString()},
        {"before the start", category({2005, 3, 1}, 2, 2005), loginAt(2005, 2), notStarted},
        {"at the start", category({2005, 3, 1}, 2, 2005), loginAt(2005, 3), QString()},
        {"first month after year-end needs month 1", category({2004, 6, 1}, 0, 2005), loginAt(2005, 2),
         afterYearEnd},
        {"first month after year-end in month 1", category({2004, 6, 1}, 0, 2005), loginAt(2005, 1), QString()},
    };
    // With month 3 of 2005 closed, months up to 4 open and 5 is refused. With 0 closed, month 2
    // must give the year-end text rather than the ahead text, although it also lies beyond 0 + 1.
    for (const Case& c : cases)
        EXPECT_EQ(gradeOpenRefusal(c.row, c.login, cal), c.refusal) << c.what;
}

class GradeDbTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db().createTable(waAccountTable()));
        ASSERT_OK(wj::suite::createAccountTables(db()));
    }
    void addRow(const QString& num, const QString& name, bool only = false)
    {
        // The flag is stored as -1 and the currency with a trailing space, so that reading must
        // accept any nonzero truth value and trim the text.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, bOnlyWjGrade, dStart_time, "
                                 "cMoney, bMinus_tax, iLastMonth, iLastYear) VALUES (?, ?, ?, ?, ?, -1, 2, 2005)"_s,
                                 {num, name, only ? 1 : 0, QDate(2005, 1, 1), u"人民币 RMB "_s}));
    }
};

TEST_P(GradeDbTest, AccountRowsAndModes)
{
    EXPECT_FALSE(readAccountRow(db(), u"000"_s).has_value());
    EXPECT_FALSE(hasCategory(db()));
    addRow(u"000"_s, u"原始数据"_s, true);
    addRow(u"001"_s, u" 工厂 "_s);
    EXPECT_TRUE(isSingleCategoryMode(db()));
    EXPECT_TRUE(hasCategory(db()));

    const auto row = readAccountRow(db(), u"001"_s);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->grade.cWjGradeName, u"工厂"_s);
    EXPECT_EQ(row->grade.cMoney, u"人民币 RMB"_s);
    EXPECT_EQ(row->grade.currencyName(), u"人民币"_s);
    EXPECT_TRUE(row->grade.bMinus_tax);
    EXPECT_EQ(row->grade.iLastMonth, 2);
    EXPECT_EQ(row->dStart_time, QDate(2005, 1, 1));

    // A further category whose single-category flag is 0 ends that mode. 999 goes in before 998,
    // so the expected list proves sorting by number; 000 is left out of it.
    addRow(u"999"_s, u"演示"_s);
    EXPECT_FALSE(isSingleCategoryMode(db()));
    addRow(u"998"_s, u"汇总工资类别"_s);
    EXPECT_EQ(gradeListItems(db()), (QStringList{u" 001     工厂"_s, u" 998     汇总工资类别"_s, u" 999     演示"_s}));
    EXPECT_EQ(gradeNumberOfItem(u" 998     汇总工资类别"_s), u"998"_s);
    EXPECT_EQ(gradeNumberOfItem(u"   "_s), QString());
}

TEST_P(GradeDbTest, DepartmentCodingRuleFallsBackToItsDefault)
{
    // A NULL value falls back to cDefault. The result is fitted to five characters: 22 is padded
    // with three spaces, and 2223333 is cut to 22233.
    ASSERT_TRUE(db().execute(u"INSERT INTO AccInformation (cSysID, cName, cValue, cDefault) VALUES ('AS', 'cDepLevel', NULL, '22')"_s));
    EXPECT_EQ(readDepLevel(db()), u"22   "_s);
    ASSERT_TRUE(db().execute(u"UPDATE AccInformation SET cValue = '2223333' WHERE cName = 'cDepLevel'"_s));
    EXPECT_EQ(readDepLevel(db()), u"22233"_s);
}

WJ_INSTANTIATE_DB_TEST(GradeDbTest);

} // namespace
