/*
 * Checks opening a category, returning to the account row and storing a category's departments.
 * Opening is judged by the three things it changes together: the grade record, the login flags and
 * the main window as recorded by the fixture. The refusal cases show that the record, the open
 * flag and the caption stay put when opening fails. The department test works on the database
 * directly and builds each step on the rows left by the one before.
 */
#include "categoryfixture.h"
#include "setup/categorydepts.h"
#include "setup/categoryopen.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;

namespace {

class CategoryOpenTest : public CategoryTest
{
};

TEST_P(CategoryOpenTest, OpeningFillsTheRecordAndSwitchesTheMainWindow)
{
    // The currency, the rounding flag, the unit 3 and the number length 6 all differ from the
    // fixture's defaults, so the checks below can only pass with values read from this row.
    addAccountRow(u"003"_s, u"外资部"_s, 2, u"日元 JPY"_s, true, true, 3, 6);
    // Starts as true so that the false expected later must have been written by the opening.
    login.gbRateMultiply = true;
    ASSERT_TRUE(openCategory(env, u"003"_s));
    EXPECT_EQ(grade.cWjGradeNum, u"003"_s);
    EXPECT_EQ(grade.cWjGradeName, u"外资部"_s);
    EXPECT_EQ(grade.cMoney, u"日元 JPY"_s);
    EXPECT_TRUE(grade.bMinus_tax);
    EXPECT_TRUE(grade.bInteger);
    EXPECT_EQ(grade.iInteger_DW, 3);
    EXPECT_EQ(grade.iPsn_len, 6);
    // The rule "22" comes back padded with blanks to five characters, and comparisons have to
    // allow for them.
    EXPECT_EQ(grade.cDepLevel, u"22   "_s);
    EXPECT_TRUE(login.gbGradeOpen);
    EXPECT_FALSE(login.gbLocalCur);
    EXPECT_FALSE(login.gbRateMultiply) << "from the portal's answer for 日元";
    EXPECT_EQ(login.gcAccName, u"外资部"_s);
    EXPECT_EQ(caption, u"工资"_s);
    EXPECT_EQ(panels.value(1), u"账套：(001)演示账套---(003)外资部"_s);
    EXPECT_TRUE(model.isEnabled(u"mnuClose"_s)) << "the category menus";
    EXPECT_FALSE(model.isEnabled(u"mnuRelease"_s));
    EXPECT_TRUE(notices.list.isEmpty());

    // Changed by hand before the return, so a rule read again from the database would show up as
    // "22   ".
    grade.cDepLevel = u"2222 "_s;
    ReturnToAccountRow(env);
    EXPECT_FALSE(login.gbGradeOpen);
    EXPECT_EQ(grade.cWjGradeNum, u"000"_s);
    EXPECT_EQ(grade.cWjGradeName, u"原始数据"_s);
    EXPECT_EQ(grade.cMoney, u"人民币 RMB"_s);
    EXPECT_EQ(grade.cDepLevel, u"2222 "_s) << "the coding rule stays";
}

TEST_P(CategoryOpenTest, ARefusalLeavesTheRecordAsItWas)
{
    addAccountRow(u"001"_s, u"超前"_s, 1);                // closed month 1: period 3 is ahead
    addAccountRow(u"002"_s, u"无币种"_s, 2, u"人民币"_s); // no blank: no currency name
    struct Case
    {
        const char* what;
        QString number;
        QString notice;
        // Only the category whose month is ahead counts as chosen although it was not opened.
        bool chosen;
    } cases[] = {
        {"month ahead", u"001"_s,
         u"该工资类别业务日期月份超前，请重新选择业务日期！\n本工资类别已处理到2005 年 02 月。"_s, true},
        {"no currency name", u"002"_s, categoryFailureText(), false},
        {"no such category", u"005"_s, categoryFailureText(), false},
        {"no selection", QString(), QString(), false},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, and the first leaves gbGradeChosen set, so the state is put
        // back before each call.
        grade = wj::shell::Grade();
        login.gbGradeChosen = false;
        notices.list.clear();
        EXPECT_FALSE(openCategory(env, c.number)) << c.what;
        EXPECT_EQ(notices.texts(), c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << c.what;
        EXPECT_EQ(login.gbGradeChosen, c.chosen) << c.what;
        EXPECT_EQ(grade.cWjGradeNum, u"000"_s) << c.what;
        EXPECT_FALSE(login.gbGradeOpen) << c.what;
        EXPECT_TRUE(caption.isEmpty()) << c.what;
    }
}

TEST_P(CategoryOpenTest, CategoryDepartmentsAreReplacedWhole)
{
    ASSERT_OK(replaceCategoryDepts(db(), u"001"_s, {u"01"_s, u"02"_s}));
    ASSERT_OK(replaceCategoryDepts(db(), u"002"_s, {u"05"_s}));
    // The new list takes the place of '01' and '02' rather than adding to them.
    ASSERT_OK(replaceCategoryDepts(db(), u"001"_s, {u"03"_s, u"0301"_s}));
    EXPECT_EQ(wj::shell::gradeDeptCodes(db(), u"001"_s), (QStringList{u"03"_s, u"0301"_s}));

    // A code that cannot be stored fails the replacement and keeps what was there.
    const wj::Status refused = replaceCategoryDepts(db(), u"001"_s, {u"04"_s, QString()});
    ASSERT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().detail.isEmpty());
    EXPECT_EQ(wj::shell::gradeDeptCodes(db(), u"001"_s), (QStringList{u"03"_s, u"0301"_s}));

    // Gives '001' as many departments as the Department table holds and leaves '002' with its own.
    ASSERT_OK(FillSingleGradeDepts(db()));
    EXPECT_EQ(wj::shell::gradeDeptCodes(db(), u"001"_s).size(), count(u"SELECT count(*) FROM Department"_s));
    EXPECT_EQ(wj::shell::gradeDeptCodes(db(), u"002"_s), QStringList{u"05"_s});

    ASSERT_TRUE(db().execute(u"CREATE TABLE WA_WjData (cWjGradeNum varchar(3), cDept_Num varchar(20))"_s));
    ASSERT_TRUE(
        db().execute(u"INSERT INTO WA_WjData VALUES ('001', '0301'), ('001', '0301'), ('002', '05')"_s));
    // Two data rows name '0301' but the set holds it once. '03' is assigned to the category yet
    // has no data, so it does not count as used.
    EXPECT_EQ(usedCategoryDepts(db(), u"001"_s), QSet<QString>{u"0301"_s});
    const DeptPicker picker = categoryDeptPicker(db(), u"002"_s, u"22   "_s);
    EXPECT_EQ(picker.selected(), QStringList{u"05"_s});
    // The picker offers the whole department tree and not just the one code selected.
    EXPECT_EQ(picker.forest().codes().size(), 9);
}

WJ_INSTANTIATE_DB_TEST(CategoryOpenTest);

} // namespace
