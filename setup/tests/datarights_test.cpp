/*
 * Checks which departments and items an operator may see or edit in one category. SetUp fills the
 * item table, WA_Auth and WA_Authority, and rightsOf builds a DataRights for one operator and one
 * category from them. The answer comes from the account manager predicate, the administrator flag
 * in WA_Auth or the rows of WA_Authority. GetAuthList turns these into All, None or a list, and
 * the item and edit questions are expected to agree with that list. Two tests drop tables to see
 * that a failing query ends in a refusal with a recorded reason.
 */
#include "categoryfixture.h"
#include "setup/datarights.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;
using wj::shell::AuthList;

namespace {

// Category '001' with items and operators' rights as the rights window leaves
// them, a second category '002' whose rows must not leak, and the portal's
// account managers "sup" (the master) and "boss" (holds 'Admin').
class DataRightsTest : public CategoryTest
{
protected:
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here. Without the check the inserts below would run against a database that may
    // not be there.
    void SetUp() override
    {
        CategoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Ids 1 and 7 are given to clerk in '001', 8 only in '002', and 9 to nobody. 'Bonus' is in
        // mixed case so that lookups by "BONUS" and "bonus" show that letter case is ignored.
        run(u"CREATE TABLE WA_WjtblSet (iWjItem_id integer, cSetWjItemName varchar(20))"_s);
        run(u"INSERT INTO WA_WjtblSet VALUES (1, '应发合计'), (7, 'Bonus'), (8, '奖金'), (9, '基本工资')"_s);
        // The flag BgrdAdmin is what sets adm and other apart from clerk and junk. The operator
        // loose gets rights rows below but deliberately no row here.
        run(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES "
            "('001', 'adm', 1), ('001', 'clerk', 0), ('002', 'other', 1), ('002', 'clerk', 0), ('001', 'junk', 0)"_s);
        // IauthCls 0 marks a department code and 1 an item id held as text. The longer code '0102'
        // goes in before '01' and item '7' before '1', so a list that comes back in ascending
        // order was sorted and not just read in insertion order.
        run(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) VALUES "
            "('001', 'clerk', 0, '0102'), ('001', 'clerk', 0, '01'), ('001', 'clerk', 1, '7'), "
            "('001', 'clerk', 1, '1'), ('002', 'clerk', 0, '02'), ('002', 'clerk', 1, '8'), "
            "('002', 'other', 0, '01'), ('002', 'other', 1, '1'), ('001', 'junk', 1, 'x7'), "
            "('001', 'loose', 0, '01')"_s);
        env.isAccManager = [](const QString& user) {
            return user == u"sup"_s || user == u"boss"_s;
        };
    }

    // A failing ASSERT leaves only this helper, not the test that called it. The test is then
    // marked as failed, but its later statements still run.
    void run(const QString& sql)
    {
        ASSERT_TRUE(db().execute(sql)) << sql.toStdString() << ": " << db().lastError().toStdString();
    }

    // Each call builds a new object, which therefore knows nothing of what an earlier one has
    // read. Tests that need remembered rights keep the object in a variable.
    DataRights rightsOf(const QString& user, const QString& number = u"001"_s)
    {
        return DataRights(db(), user, number, env.isAccManager);
    }
};

TEST_P(DataRightsTest, ListsAndChecksPerOperator)
{
    struct Case
    {
        const char* what;
        QString user;
        AuthList depts, items;
        bool bonus;      // HasItemRight("BONUS"): item 7 in another letter case
        bool premium;    // HasItemRight("奖金"): item 8
        bool gradeAdmin; // IsGradeAdmin
    };
    const AuthList all = AuthList::all();
    const AuthList none = AuthList::none();
    // sup and boss have no row in either rights table, so their All can only come from the
    // predicate, while adm gets it from BgrdAdmin 1. For clerk the '001' rows give departments 01
    // and 0102 and items 1 and 7. Bonus is item 7 and passes, but 奖金 is item 8, granted only in
    // '002', and is refused here.
    const QList<Case> cases = {
        {"the account master without any rights row", u"sup"_s, all, all, true, true, true},
        {"the holder of 'Admin'", u"boss"_s, all, all, true, true, true},
        {"a category administrator without rights rows", u"adm"_s, all, all, true, true, true},
        {"an operator with departments and items", u"clerk"_s, AuthList::departments({u"01"_s, u"0102"_s}),
         AuthList::items({1, 7}), true, false, false},
        {"an operator without rows", u"nobody"_s, none, none, false, false, false},
        {"administrator of another category only", u"other"_s, none, none, false, false, false},
        {"item codes that are no whole number are skipped", u"junk"_s, none, none, false, false, false},
        {"rights rows without the operator's WA_Auth row", u"loose"_s, none, none, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataRights rights = rightsOf(c.user);
        EXPECT_EQ(rights.GetAuthList(true), c.depts);
        EXPECT_EQ(rights.GetAuthList(false), c.items);
        EXPECT_EQ(rights.HasItemRight(u"BONUS"_s), c.bonus);
        EXPECT_EQ(rights.HasItemRight(u"奖金"_s), c.premium);
        // Only a list is searched for the name; All answers for any.
        EXPECT_EQ(rights.HasItemRight(u"没有的项目"_s), c.items.isAll());
        EXPECT_EQ(rights.IsGradeAdmin(c.user), c.gradeAdmin);
        // None is also what a failed query gives, so the empty error text is what shows that a
        // refusal here is a real answer.
        EXPECT_TRUE(rights.lastError().isEmpty());
    }
    // Comparing the plain lists pins the order as well: '01' comes before '0102' and 1 before 7,
    // the reverse of how the rows were inserted.
    EXPECT_EQ(rightsOf(u"clerk"_s).GetAuthList(true).codes(), (QStringList{u"01"_s, u"0102"_s}));
    EXPECT_EQ(rightsOf(u"clerk"_s).GetAuthList(false).ids(), (QList<int>{1, 7}));
    // The same operators asked about '002' get the other answers: other is administrator there,
    // and clerk has item 8 instead of 1 and 7.
    EXPECT_EQ(rightsOf(u"other"_s, u"002"_s).GetAuthList(true), AuthList::all());
    EXPECT_EQ(rightsOf(u"clerk"_s, u"002"_s).GetAuthList(false), AuthList::items({8}));
}

TEST_P(DataRightsTest, ItemInAuthNeedsTheNamedItemsIdInTheList)
{
    DataRights rights = rightsOf(u"clerk"_s);
    const AuthList list = rights.GetAuthList(false);
    EXPECT_TRUE(rights.ItemInAuth(u"应发合计"_s, list));
    EXPECT_TRUE(rights.ItemInAuth(u"bonus"_s, list)) << "any letter case";
    EXPECT_FALSE(rights.ItemInAuth(u"奖金"_s, list)) << "the name exists, its id is outside";
    // An unknown name has no id to look for, so even All does not let it through. HasItemRight
    // differs here, since under All it says yes to the same unknown name.
    EXPECT_FALSE(rights.ItemInAuth(u"没有的项目"_s, AuthList::all()));
    EXPECT_TRUE(rights.ItemInAuth(u"奖金"_s, AuthList::all()));
    EXPECT_FALSE(rights.ItemInAuth(u"应发合计"_s, AuthList::none()));
}

TEST_P(DataRightsTest, MayEditOnlyWithinBothLists)
{
    struct Case
    {
        QString user, dept;
        QList<int> items;
        bool may;
    };
    // The department must match as a whole code and every listed item must be allowed. For clerk,
    // {1, 8} fails on 8 alone, and "010" fails although it lies between 01 and 0102 as a prefix.
    // An empty item list leaves only the department to decide, so clerk passes with 0102 and
    // nobody fails with 01. All accepts even a department and an item that do not exist.
    const QList<Case> cases = {
        {u"adm"_s, u"05"_s, {8, 9}, true},   {u"sup"_s, u"anything"_s, {42}, true},
        {u"nobody"_s, u"01"_s, {}, false},   {u"nobody"_s, u"01"_s, {1}, false},
        {u"clerk"_s, u"01"_s, {1, 7}, true}, {u"clerk"_s, u"0102"_s, {}, true},
        {u"clerk"_s, u"02"_s, {1}, false},   {u"clerk"_s, u"01"_s, {1, 8}, false},
        {u"clerk"_s, u"010"_s, {1}, false},  {u"clerk"_s, QString(), {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.user + u' ' + c.dept).toStdString());
        EXPECT_EQ(rightsOf(c.user).mayEdit(c.dept, c.items), c.may);
    }
    EXPECT_EQ(DataRights::refusalText(), u"没有该部门或项目的数据权限，不能修改！"_s);
}

TEST_P(DataRightsTest, AWindowKeepsTheRightsItTookWhenItOpened)
{
    DataRights opened = rightsOf(u"clerk"_s);
    EXPECT_EQ(opened.GetAuthList(true), AuthList::departments({u"01"_s, u"0102"_s}));
    run(u"DELETE FROM WA_Authority WHERE Iuserid = 'clerk'"_s);
    // Only departments had been asked for before the rows were deleted, yet item 7 still passes.
    // Both lists must therefore have been taken by then, and later edits are judged by that copy.
    EXPECT_TRUE(opened.mayEdit(u"01"_s, {7}));
    EXPECT_EQ(rightsOf(u"clerk"_s).GetAuthList(true), AuthList::none()) << "opened again";
}

TEST_P(DataRightsTest, UserIdsAndNamesAreData)
{
    // The doubled quotes are SQL escapes, so the stored operator is o'k% and the stored department
    // 0'1.
    run(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('001', 'o''k%', 0)"_s);
    run(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) VALUES ('001', 'o''k%', 0, '0''1')"_s);
    EXPECT_EQ(rightsOf(u"o'k%"_s).GetAuthList(true), AuthList::departments({u"0'1"_s}));
    // As a LIKE pattern "%" would match each operator, and the next text would make a spliced
    // WHERE clause true for each row. None shows that both are compared as plain values.
    EXPECT_EQ(rightsOf(u"%"_s).GetAuthList(true), AuthList::none());
    EXPECT_EQ(rightsOf(u"' OR '1'='1"_s).GetAuthList(true), AuthList::none());
    EXPECT_FALSE(rightsOf(u"clerk"_s).HasItemRight(u"x' OR '1'='1"_s));
}

TEST_P(DataRightsTest, ADatabaseFailureListsNothingAndSaysWhy)
{
    run(u"DROP TABLE WA_Authority"_s);
    DataRights rights = rightsOf(u"clerk"_s);
    EXPECT_EQ(rights.GetAuthList(true), AuthList::none());
    // With no items asked for, the refusal rests on the department alone, which clerk would have
    // been granted had the table been readable.
    EXPECT_FALSE(rights.mayEdit(u"01"_s, {}));
    EXPECT_FALSE(rights.lastError().isEmpty());
    EXPECT_EQ(rightsOf(u"sup"_s).GetAuthList(true), AuthList::all()) << "the portal's answer needs no table";
}

// Item and administrator questions the database cannot answer say no, and the
// setup log says what was asked and why it failed.
TEST_P(DataRightsTest, AnUnanswerableItemOrAdministratorQuestionSaysNoAndIsLogged)
{
    run(u"DROP TABLE WA_WjtblSet"_s);
    {
        // This capture ends with its block, before the second one starts. clerk does hold item 7,
        // so the refusal of Bonus comes from the missing table and not from the rights.
        wj::test::LogCapture log;
        EXPECT_FALSE(rightsOf(u"clerk"_s).HasItemRight(u"Bonus"_s));
        EXPECT_TRUE(log.contains(u"wj.setup"_s, u"looking up an item by name"_s)) << log.dump();
        EXPECT_TRUE(log.contains(u"wj.setup"_s, u"WA_WjtblSet"_s)) << log.dump();
    }
    run(u"DROP TABLE WA_Auth"_s);
    wj::test::LogCapture log;
    // The operator asked about is the argument, not the one the object was built for. adm has
    // BgrdAdmin 1, so only the dropped table can turn this answer into no.
    EXPECT_FALSE(rightsOf(u"clerk"_s).IsGradeAdmin(u"adm"_s));
    EXPECT_TRUE(log.contains(u"wj.setup"_s, u"administers the category"_s)) << log.dump();
    EXPECT_TRUE(log.contains(u"wj.setup"_s, u"WA_Auth"_s)) << log.dump();
}

// TEST_P bodies run only for the parameters an instantiation supplies, so without this the tests
// above would not be executed.
WJ_INSTANTIATE_DB_TEST(DataRightsTest);

} // namespace
