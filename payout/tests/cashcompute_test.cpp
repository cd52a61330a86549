/*
 * Runs CashList against a database and checks whom it lists, what it totals and what it reports
 * when it finds nobody or fails. Each test writes departments and pay rows first, then calls
 * compute(), which builds a list, calls LoadStr_Grid and then Wj_Calculte, and keeps the result in
 * the fixture's outcome. The lists made by compute() share the fixture's store and state, so a
 * month set in the state reaches the next computation. The rows are then read through work() or
 * through the finished tables.
 */
#include "payout/tests/cashfixture.h"

namespace wj::payout::test {
namespace {

using money::Currency;

// Person numbers in the order of the work rows, so a comparison also checks the sorting.
QStringList numbers(const CashList& list)
{
    QStringList n;
    for (const CashRow& r : list.work().rows())
        n << r.P_Num;
    return n;
}

class CashComputeTest : public CashTest
{
protected:
    void SetUp() override
    {
        CashTest::SetUp();
        // A skipped base SetUp leaves builder null, and dept() would dereference it.
        if (IsSkipped())
            return;
        dept(u"01"_s, u"办公室"_s, 1);
        dept(u"02"_s, u"销售部"_s, 1);
    }
};

TEST_P(CashComputeTest, ListsOnlyTheActivePersonsOfTheCategorysDepartmentsWithinTheRights)
{
    pay(u"001"_s, u"张三"_s, u"01"_s, 100);
    pay(u"003"_s, u"李四"_s, u"02"_s, 50);
    builder->stopped(u"004"_s, u"王五"_s, u"01"_s, 1);
    builder->transferred(u"005"_s, u"赵六"_s, u"01"_s, 1);
    // A stopped flag that is Null is clear: he is paid.
    builder->nullFlag(u"002"_s, u"吴十"_s, u"02"_s, 1);
    setNet(u"002"_s, 20);
    // The personnel file calls him otherwise than the payroll row.
    pay(u"006"_s, u"钱七"_s, u"01"_s, 10);
    // The names in WA_psn and in the payroll row now differ, which is enough to keep 006 out of
    // the list expected below.
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cPsn_Name = '钱七七' WHERE cPsn_Num = '006'"_s));
    // A department the category does not have, and one of the category whose
    // Department row is gone: he is paid all the same, under an empty name.
    ASSERT_TRUE(db().execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) "
                             "VALUES ('05', '外部', 1, 1)"_s));
    // Department 05 exists but has no WA_Dept row for category 001, so 007 is not listed.
    pay(u"007"_s, u"孙八"_s, u"05"_s, 10);
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '06')"_s));
    pay(u"008"_s, u"周九"_s, u"06"_s, 10);
    // The month's row of another month and of another category are not this list's.
    setNet(u"001"_s, 100);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();

    auto master = compute();
    ASSERT_EQ(outcome, CashList::Outcome::Found) << master->lastError().toStdString();
    EXPECT_EQ(numbers(*master), (QStringList{u"001"_s, u"002"_s, u"003"_s, u"008"_s}));
    // A fatal check, because the lines below index up to row 3.
    ASSERT_EQ(master->work().rows().size(), 4);
    EXPECT_EQ(master->work().rows()[3].D_Num, u"06"_s);
    EXPECT_EQ(master->work().rows()[3].D_Name, QString());
    EXPECT_EQ(master->work().rows()[0].D_Name, u"办公室"_s);

    CashContext limited = context();
    // Only 001 is left: 002 and 003 belong to department 02 and 008 to 06.
    limited.rights = shell::AuthList::departments({u"01"_s});
    auto clerk = compute({}, limited);
    EXPECT_EQ(numbers(*clerk), QStringList{u"001"_s});

    // The condition is a list of person numbers; an empty one, as in the first call, means
    // everybody.
    auto filtered = compute({u"001"_s, u"003"_s});
    EXPECT_EQ(numbers(*filtered), (QStringList{u"001"_s, u"003"_s}));
    auto one = compute({u"003"_s});
    EXPECT_EQ(numbers(*one), QStringList{u"003"_s});
}

TEST_P(CashComputeTest, StoredNumbersOfAnyLengthAndLongTextsAreListedInFull)
{
    const QString longDept = u"一个名字很长很长的部门一二三四五"_s; // 30 bytes
    ASSERT_TRUE(db().execute(u"UPDATE Department SET cDepName = ? WHERE cDepCode = '02'"_s, {longDept}));
    pay(u"12"_s, u"张三"_s, u"01"_s, 1);
    pay(u"1234567890"_s, u"李四"_s, u"02"_s, 2);
    pay(u"123456"_s, u"王五"_s, u"02"_s, 3);
    // 1234567890 begins with 123456 but is not listed: the condition compares whole numbers, not
    // beginnings.
    auto list = compute({u"12"_s, u"123456"_s});
    ASSERT_EQ(outcome, CashList::Outcome::Found);
    EXPECT_EQ(numbers(*list), (QStringList{u"12"_s, u"123456"_s}));
    EXPECT_EQ(list->work().rows().last().D_Name, longDept);
}

TEST_P(CashComputeTest, AGrandTotalEqualsTheNetPayToTheCent)
{
    // Amounts whose doubles are inexact add up exactly.
    const double amounts[] = {0.1, 0.2, 1234.56, 980, 0.07, 99999.99, -150};
    int n = 0;
    for (double a : amounts) {
        ++n;
        pay(u"P"_s + QString::number(n), u"员工"_s, n % 2 ? u"01"_s : u"02"_s, a);
    }
    // P1 loses its 0.1 again, so the total is 0.20 + 1234.56 + 980 + 0.07 + 99999.99 - 150 =
    // 102064.82.
    setNet(u"P1"_s, QVariant());
    auto list = compute();
    ASSERT_EQ(outcome, CashList::Outcome::Found);
    const ListTable persons = list->personList();
    EXPECT_EQ(persons.rows.last().cells.last(), u"102064.82"_s);
    // Odd numbers are in 01 and even ones in 02, so this total spans two department rows and must
    // still match the person list.
    EXPECT_EQ(list->departmentList(1).rows.last().cells.last(), u"102064.82"_s);
    EXPECT_EQ(list->sheet().rows[0].cells[1], u"102064.82"_s);
    // The person without net pay shows 0.00.
    EXPECT_EQ(persons.rows[0].cells.last(), u"0.00"_s);
}

TEST_P(CashComputeTest, AMonthWithoutPersonsFindsNone)
{
    builder->stopped(u"004"_s, u"王五"_s, u"01"_s, 1);
    auto list = compute();
    EXPECT_EQ(outcome, CashList::Outcome::NoPersons);
    EXPECT_FALSE(list->found());
    // The month of the denomination dialog counts when set.
    pay(u"001"_s, u"张三"_s, u"01"_s, 5);
    // The context still says month 3, but the state's month takes precedence, and month 4 has no
    // pay rows.
    state.g_Month = 4;
    compute();
    EXPECT_EQ(outcome, CashList::Outcome::NoPersons);
    state.g_Month = 3;
    compute();
    EXPECT_EQ(outcome, CashList::Outcome::Found);
}


TEST_P(CashComputeTest, AFailureLeavesNoRowsAndTellsTheReason)
{
    pay(u"001"_s, u"张三"_s, u"01"_s, 5);
    auto list = compute();
    ASSERT_TRUE(list->found());
    // Only persons() fails in this store, so LoadStr_Grid still works and the error arises inside
    // Wj_Calculte.
    FailingStore failing(db());
    CashList broken(failing, state, context());
    broken.LoadStr_Grid();
    ASSERT_EQ(broken.Wj_Calculte({}), CashList::Outcome::Failed);
    EXPECT_EQ(broken.lastError(), u"connection lost"_s);
    EXPECT_FALSE(broken.found());
    EXPECT_TRUE(broken.work().rows().isEmpty());
}

TEST_P(CashComputeTest, TwoListsOnOneAccountKeepTheirRowsApartAndLeaveNothingBehind)
{
    pay(u"001"_s, u"张三"_s, u"01"_s, 100);
    pay(u"002"_s, u"李四"_s, u"02"_s, 200);
    // The table names before any computation, compared at the end to show that no working table
    // remains.
    const QStringList before = db().tables();

    // A second connection to the same database, with its own store and state, stands for another
    // workstation.
    db::SuiteDatabase other;
    ASSERT_TRUE(scratch().open(other));
    CashStore otherStore(other);
    CashState otherState;
    CashList second(otherStore, otherState, context());
    // Held by pointer so that it can be destroyed before the tables are compared, while the second
    // list still lives.
    auto first = std::make_unique<CashList>(store, state, context());
    first->LoadStr_Grid();
    second.LoadStr_Grid();
    // Interleaved: the first computes, the second computes, the first lists.
    ASSERT_EQ(first->Wj_Calculte({u"001"_s}), CashList::Outcome::Found);
    ASSERT_EQ(second.Wj_Calculte({u"002"_s}), CashList::Outcome::Found);
    EXPECT_EQ(numbers(*first), QStringList{u"001"_s});
    EXPECT_EQ(numbers(second), QStringList{u"002"_s});
    EXPECT_EQ(first->sheet().rows[0].cells[1], u"100.00"_s);
    EXPECT_EQ(second.sheet().rows[0].cells[1], u"200.00"_s);

    first.reset();
    EXPECT_EQ(db().tables(), before);
    EXPECT_EQ(other.tables(), before);
}

// TEST_P cases run only when their suite is instantiated.
WJ_INSTANTIATE_DB_TEST(CashComputeTest);

} // namespace
} // namespace wj::payout::test
