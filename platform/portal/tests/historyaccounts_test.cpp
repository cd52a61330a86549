/*
 * Checks which payroll accounts and years the sysdb queries offer an operator, and where the last
 * period of a year begins. The fixture writes three UA_Account_sub rows, and the tests read them
 * back through the queries under different operators and dates. Each answer depends on both those
 * rows and the operators' grants, so a test that adds a grant or closes a year changes what its
 * own later calls return; the order of the statements matters.
 */
#include "platform/portal/historyaccounts.h"
#include "testsupport/portalfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace sysdb = wj::portal::sysdb;

namespace {

// Payroll in use: 001/2024 since 2024-01-01 (closed), 001/2025 since 2025-01-01,
// 002/2024 since 2024-03-01. "clerk" may enter 001/2024 only; "sup" supervises 001.
class HistoryAccountsTest : public wj::test::PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        // A skip or a fatal failure inside the base setup returns only from that function, so both
        // are checked here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        const struct
        {
            const char16_t* account;
            int year;
            QDate used;
            int closing;
        } rows[] = {
            {u"001", 2024, QDate(2024, 1, 1), 1},
            {u"001", 2025, QDate(2025, 1, 1), 0},
            {u"002", 2024, QDate(2024, 3, 1), 0},
        };
        // Emptied first, so that the three rows are the only ones the queries can find.
        ASSERT_TRUE(admin().database().execute(u"DELETE FROM UA_Account_sub"_s));
        for (const auto& r : rows)
            ASSERT_TRUE(admin().database().execute(
                u"INSERT INTO UA_Account_sub (cAcc_Id, iYear, cSub_Id, dSubSysUsed, bClosing) VALUES (?, ?, 'WA', ?, ?)"_s,
                {QString::fromUtf16(r.account), r.year, r.used, r.closing}));
    }
    wj::db::SuiteDatabase& sys() { return admin().database(); }
};

TEST_P(HistoryAccountsTest, OnlyAccountsAndYearsTheOperatorMayEnter)
{
    struct Case
    {
        QString user;
        QDate date;
        QStringList accounts;
    };
    // The date is compared with the day the subsystem came into use: on 2023-12-31 no row has
    // begun, the earliest being 2024-01-01, so even the clerk's own account is missing.
    const Case cases[] = {
        {u"sup"_s, QDate(2025, 6, 1), {u"001"_s}},
        {u"clerk"_s, QDate(2025, 6, 1), {u"001"_s}},
        {u"clerk"_s, QDate(2023, 12, 31), {}},
        {u"nobody"_s, QDate(2025, 6, 1), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sysdb::payrollAccountsInUse(sys(), c.date, c.user), c.accounts) << c.user.toStdString();

    // 002 once someone may enter it with a payroll right.
    ASSERT_TRUE(admin().grantAccountYear(u"clerk"_s, u"002"_s, 2024));
    // A granted year and a right outside payroll are not enough: GL0101 leaves 002 hidden, and
    // only WA0301 brings it in.
    ASSERT_TRUE(admin().grantRights(u"clerk"_s, u"002"_s, 2024, {u"GL0101"_s}));
    EXPECT_EQ(sysdb::payrollAccountsInUse(sys(), QDate(2025, 6, 1), u"clerk"_s), QStringList{u"001"_s});
    ASSERT_TRUE(admin().grantRights(u"clerk"_s, u"002"_s, 2024, {u"WA0301"_s}));
    EXPECT_EQ(sysdb::payrollAccountsInUse(sys(), QDate(2025, 6, 1), u"clerk"_s),
              (QStringList{u"001"_s, u"002"_s}));
    // 002 begins on 2024-03-01, so on 2024-02-01 it drops out again although the clerk now holds
    // the right.
    EXPECT_EQ(sysdb::payrollAccountsInUse(sys(), QDate(2024, 2, 1), u"clerk"_s), QStringList{u"001"_s});
}

TEST_P(HistoryAccountsTest, YearsWithTheOneAfterAClosedLastYear)
{
    EXPECT_EQ(sysdb::payrollYears(sys(), u"001"_s, u"sup"_s), (QList<int>{2024, 2025}));
    // The clerk's only year is the closed 2024: 2025 follows it.
    EXPECT_EQ(sysdb::payrollYears(sys(), u"001"_s, u"clerk"_s), (QList<int>{2024, 2025}));
    ASSERT_TRUE(sys().execute(u"UPDATE UA_Account_sub SET bClosing = 1 WHERE cAcc_Id = '001' AND iYear = 2025"_s));
    // With 2025 closed as well, 2026 follows it although UA_Account_sub has no row for that year.
    EXPECT_EQ(sysdb::payrollYears(sys(), u"001"_s, u"sup"_s), (QList<int>{2024, 2025, 2026}));
    EXPECT_TRUE(sysdb::payrollYears(sys(), u"002"_s, u"clerk"_s).isEmpty());

    EXPECT_EQ(sysdb::lastPeriodBegin(sys(), u"001"_s, 2024), QDate(2024, 12, 1));
    // An offered year need not have periods yet: 2026 gives an invalid date, which callers have to
    // test for.
    EXPECT_FALSE(sysdb::lastPeriodBegin(sys(), u"001"_s, 2026).isValid());
}

WJ_INSTANTIATE_DB_TEST(HistoryAccountsTest);

} // namespace
