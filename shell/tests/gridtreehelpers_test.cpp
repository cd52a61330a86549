/*
 * Checks the shell's small value, width and department helpers against fixed inputs. The plain
 * helpers run on literals, while the department tests fill tables through db() and let the helpers
 * read them back. One of these turns a recordset into parent and child keys; the other widens a
 * list of chosen departments in place, limited by the codes WA_Dept holds for one category.
 */
#include "platform/db/suiterecordset.h"
#include "platform/suite/suiteschema.h"
#include "shell/gridtreehelpers.h"
#include "testsupport/dbfixture.h"
#include "testsupport/scriptedmessageservice.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;

namespace {

TEST(NullHelpers, NullBecomesEmptyTextOrZeroAndEverythingElseStays)
{
    // Has the type QString but no value, while QVariant() has no type at all; both have to count
    // as Null.
    const QVariant dbNull = QVariant(QMetaType::fromType<QString>());
    EXPECT_EQ(NullToStr(QVariant()), u""_s);
    EXPECT_EQ(NullToStr(dbNull), u""_s);
    EXPECT_EQ(NullToStr(12), u"12"_s);

    struct Case
    {
        const char* what;
        QVariant in;
        QVariant out;
    } cases[] = {
        {"no value", QVariant(), 0},
        {"database Null", dbNull, 0},
        {"blanks", u"  "_s, 0},
        {"a number text stays text", u"12"_s, u"12"_s},
        {"other text", u"abc"_s, u"abc"_s},
        {"a number", 7.5, 7.5},
    };
    for (const Case& c : cases) {
        const QVariant got = NullToZero(c.in);
        EXPECT_EQ(got, c.out) << c.what;
        // Variants of different numeric types can compare equal, so the type is checked as well: a
        // Null must come back as int 0, not as 0.0.
        EXPECT_EQ(got.metaType(), c.out.metaType()) << c.what;
    }
}

TEST(WidthEstimate, CountsBytesOfTheCodePageWithAFloorOfSix)
{
    struct Case
    {
        QString text;
        int fontSize;
        // Bytes times font size times 11: six Chinese characters take 12 bytes, so size 9 gives 12
        // * 9 * 11 = 1188, while the 2 bytes of "ab" are raised to 6 and give 594.
        int twips;
    } cases[] = {
        {u"ab"_s, 9, 6 * 9 * 11},
        {u"部门"_s, 9, 6 * 9 * 11},
        {u"abcdefghij"_s, 9, 990},
        {u"人员编号姓名"_s, 9, 12 * 9 * 11},
        {u"人员编号姓名"_s, 12, 12 * 12 * 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextWidthEst(c.text, c.fontSize), c.twips) << c.text.toStdString();
    EXPECT_EQ(MaxInt(-3, -7), -3);
    EXPECT_FALSE(IsNumKey(47));
    EXPECT_TRUE(IsNumKey(48));
    EXPECT_TRUE(IsNumKey(57));
    EXPECT_FALSE(IsNumKey(58));
}

class DeptHelpersTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp merely returns here, so the tables must not be
        // created after one.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_OK(wj::suite::createAccountTables(db()));
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_Dept (cWjGradeNum varchar(3), cDept_Num varchar(20))"_s));
    }
    void dept(const QString& code, const QString& name, int grade)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade) VALUES (?, ?, ?)"_s,
                                 {code, name, grade}));
    }
    void gradeDept(const QString& grade, const QString& code)
    {
        ASSERT_TRUE(
            db().execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES (?, ?)"_s, {grade, code}));
    }
};

TEST_P(DeptHelpersTest, DepartmentsHangUnderTheirParentByTheCodingRule)
{
    dept(u"01"_s, u"办公室"_s, 1);
    dept(u"0101"_s, u"文秘"_s, 2);
    dept(u"010101"_s, u"档案"_s, 3);
    dept(u"02"_s, u"生产部"_s, 1);
    dept(u"0201"_s, u"一车间"_s, 2);
    dept(u"0301"_s, u"无上级"_s, 2);
    const wj::db::SuiteRecordset rs =
        db().openRecordset(u"SELECT cDepCode, cDepName, iDepGrade FROM Department ORDER BY cDepCode"_s);
    QStringList layout;
    // Rule 222 gives two digits to each of three levels, so 010101 at grade 3 takes its first four
    // digits as parent, d0101. The rule is passed with trailing blanks and must still be read.
    for (const DeptTreeNode& n : deptTreeNodes(rs, u"222  "_s))
        layout << n.parentKey + u">"_s + n.key + u" "_s + n.name;
    EXPECT_EQ(layout, (QStringList{u"d>d01 办公室"_s, u"d01>d0101 文秘"_s, u"d0101>d010101 档案"_s,
                                   u"d>d02 生产部"_s, u"d02>d0201 一车间"_s, u"d>d0301 无上级"_s}))
        << "a department whose parent is missing hangs under the root";
}

TEST_P(DeptHelpersTest, SubDepartmentsOfTheChoiceComeFromTheCategoryOnly)
{
    for (const auto& [code, grade] : {std::pair{u"01"_s, 1},
                                      {u"0101"_s, 2},
                                      {u"0102"_s, 2},
                                      {u"0103"_s, 2},
                                      {u"02"_s, 1},
                                      {u"0201"_s, 2}})
        dept(code, u"部门"_s + code, grade);
    for (const QString& code : {u"01"_s, u"0101"_s, u"0102"_s, u"02"_s, u"0201"_s})
        gradeDept(u"001"_s, code);
    gradeDept(u"002"_s, u"0103"_s);

    QList<SelDept> chosen = {{u"部门01"_s, 1, u"01"_s}, {u"部门0102"_s, 2, u"0102"_s}};
    ASSERT_TRUE(AddSubDepts(db(), u"001"_s, chosen));
    QStringList codes;
    for (const SelDept& d : chosen)
        codes << d.code;
    // 0102 is already chosen and keeps its place, so just 0101 is appended. 0103 lies under 01 but
    // belongs to category 002, and 0201 is in the category but under 02, which was not chosen.
    EXPECT_EQ(codes, (QStringList{u"01"_s, u"0102"_s, u"0101"_s}))
        << "each department once, only the category's own, none of another branch";
    EXPECT_EQ(chosen.last().name, u"部门0101"_s);
    EXPECT_EQ(chosen.last().level, 2);
    EXPECT_TRUE(IsDeptSelected(chosen, u"0101"_s));
    // 010 is the start of chosen codes but not a code in the list, so a prefix match would fail
    // here.
    EXPECT_FALSE(IsDeptSelected(chosen, u"010"_s));
    EXPECT_EQ(gradeDeptCodes(db(), u"001"_s),
              (QStringList{u"01"_s, u"0101"_s, u"0102"_s, u"02"_s, u"0201"_s}));
}

WJ_INSTANTIATE_DB_TEST(DeptHelpersTest);

} // namespace
