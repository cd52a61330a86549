/*
 * Tests AuthList in two steps. The plain cases compare its codes, its membership answers and the
 * SQL text it produces without a database; the fixture then runs the same kind of condition
 * against a small table of persons, to see that the text and its bound values select the right
 * rows.
 */
#include "platform/db/suiterecordset.h"
#include "shell/authlist.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::shell::AuthColumn;
using wj::shell::AuthList;
using wj::shell::BoundCondition;

namespace {

TEST(AuthList, SortsDropsRepeatsAndAnswersMembership)
{
    // The codes arrive unsorted and with a repeat, and come out as 01, 0102.
    const AuthList depts = AuthList::departments({u"0102"_s, u"01"_s, u"0102"_s});
    EXPECT_EQ(depts.kind(), AuthList::Kind::Departments);
    EXPECT_EQ(depts.codes(), (QStringList{u"01"_s, u"0102"_s}));
    EXPECT_TRUE(depts.contains(u"0102"_s));
    // 010 is the beginning of a listed code but not a member: codes match whole.
    EXPECT_FALSE(depts.contains(u"010"_s));
    EXPECT_FALSE(depts.contains(1)) << "no item is in a department list";

    const AuthList items = AuthList::items({7, 1, 7});
    EXPECT_EQ(items.ids(), (QList<int>{1, 7}));
    EXPECT_TRUE(items.contains(7));
    EXPECT_FALSE(items.contains(u"7"_s));

    EXPECT_TRUE(AuthList::all().contains(u"x"_s) && AuthList::all().contains(99));
    EXPECT_FALSE(AuthList::none().contains(u""_s) || AuthList::none().contains(0));
    // An empty list of either kind equals none(), so a user granted nothing sees nothing, rather
    // than everything.
    EXPECT_EQ(AuthList::departments({}), AuthList::none());
    EXPECT_EQ(AuthList::items({}), AuthList::none());
    EXPECT_EQ(AuthList(), AuthList::none());
}

TEST(AuthList, ConditionsNameOnlyTheirFixedColumn)
{
    // The ids are sorted before the condition is built, so 7, 1 is bound as 1, 7, with one
    // placeholder for each value.
    const BoundCondition c = AuthList::items({7, 1}).condition(AuthColumn::ItemId);
    EXPECT_EQ(c.sql, u"WA_WjtblSet.iWjItem_id IN (?, ?)"_s);
    EXPECT_EQ(c.values, (QVariantList{1, 7}));
    EXPECT_EQ(c.andClause(), u" AND (WA_WjtblSet.iWjItem_id IN (?, ?))"_s);

    // No restriction is an empty condition, which adds nothing to a query. No rights is "1 = 0",
    // which is false for every row.
    EXPECT_TRUE(AuthList::all().condition(AuthColumn::WjDataDept).isEmpty());
    EXPECT_TRUE(AuthList::all().condition(AuthColumn::WjDataDept).andClause().isEmpty());
    EXPECT_EQ(AuthList::none().condition(AuthColumn::GradeDept).sql, u"1 = 0"_s);
    EXPECT_EQ(AuthList::items({1}).condition(AuthColumn::PsnDept).sql, u"1 = 0"_s)
        << "a list of the other kind";
    EXPECT_EQ(AuthList::departments({u"01"_s}).condition(AuthColumn::DepartmentCode).sql,
              u"Department.cDepCode IN (?)"_s);
}

class AuthConditionTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_psn (cPsn_Num varchar(10), cDept_num varchar(12))"_s));
        // The data is chosen for mistakes in matching: 0102 begins with 01, two persons share
        // 0301, O''1 is SQL for the text O'1, and 55 would fit 5% if the percent sign worked as a
        // wildcard.
        ASSERT_TRUE(db().execute(
            u"INSERT INTO WA_psn VALUES ('001', '01'), ('002', '0102'), ('003', '02'), "
            "('004', '0301'), ('005', '0301'), ('006', 'O''1'), ('007', '5%'), ('008', '55')"_s));
    }

    QStringList persons(const AuthList& list)
    {
        const BoundCondition c = list.condition(AuthColumn::PsnDept);
        // "WHERE 1 = 1" lets the clause be appended with its leading AND, and leaves a valid query
        // when the clause is empty.
        const wj::db::SuiteRecordset rs = db().openRecordset(
            u"SELECT cPsn_Num FROM WA_psn WHERE 1 = 1"_s + c.andClause() + u" ORDER BY cPsn_Num"_s, c.values);
        // An ASSERT cannot be used in a function that returns a value, so a failed query is
        // reported here and the list simply stays empty.
        EXPECT_TRUE(rs.isOpen()) << rs.error().toStdString();
        QStringList out;
        for (const QVariantList& row : rs.rows())
            out << row.value(0).toString();
        return out;
    }
};

TEST_P(AuthConditionTest, SelectsExactlyThePersonsOfTheList)
{
    struct Case
    {
        const char* what;
        AuthList list;
        QStringList persons;
    };
    // Department 01 brings person 001 but not 002 of 0102, so a department does not take in the
    // codes that extend it.
    const QList<Case> cases = {
        {"three departments",
         AuthList::departments({u"0301"_s, u"01"_s, u"02"_s}),
         {u"001"_s, u"003"_s, u"004"_s, u"005"_s}},
        {"none", AuthList::none(), {}},
        {"all",
         AuthList::all(),
         {u"001"_s, u"002"_s, u"003"_s, u"004"_s, u"005"_s, u"006"_s, u"007"_s, u"008"_s}},
        {"an apostrophe is data", AuthList::departments({u"O'1"_s}), {u"006"_s}},
        {"a percent sign is no wildcard", AuthList::departments({u"5%"_s}), {u"007"_s}},
        {"an item list selects no person", AuthList::items({1}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(persons(c.list), c.persons);
    }
}

WJ_INSTANTIATE_DB_TEST(AuthConditionTest);

} // namespace
