/*
 * Puts each yes-or-no question of CategoryStore to small hand-filled tables and checks the
 * answers, then the one write, which flags a period in the ledger. Answers arrive as Result<bool>,
 * so "no" and "could not ask" are different outcomes: yes() unwraps those that must succeed, and
 * the last test looks at the failures directly. Tables are created afresh in SetUp with a few
 * columns only, so the store depends on no other set-up here.
 */
#include "setup/categorystore.h"
#include "testsupport/dbfixture.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;

namespace {

// The answer of a question that must not fail.
bool yes(const wj::Result<bool>& answer)
{
    // The error text is read only when the check fails, as the message of a passing assertion is
    // not evaluated. A failed question is reported and then counts as no.
    EXPECT_TRUE(answer.ok()) << answer.error().text().toStdString();
    return answer.valueOr(false);
}

// Just the columns the questions read.
class CategoryStoreTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The tests insert without naming columns, so a column added here means changing their
        // VALUES lists too.
        for (const QString& ddl : {
                 u"CREATE TABLE WA_account (cWjGradeNum varchar(3), iLastMonth integer)"_s,
                 u"CREATE TABLE GL_mend (iperiod integer, bflag smallint, bflag_CA smallint, bflag_WA smallint)"_s,
                 u"CREATE TABLE WA_Psn (cWjGradeNum varchar(3), cPsn_Num varchar(10))"_s,
                 u"CREATE TABLE WA_WjHZB (cWjGradeNum varchar(3), iMonth integer)"_s,
                 u"CREATE TABLE WA_WjData (cWjGradeNum varchar(3), iMonth integer)"_s,
             })
            ASSERT_TRUE(db().execute(ddl)) << db().lastError().toStdString();
    }
    void categories(const QList<std::pair<QString, int>>& rows)
    {
        // Empties the table first, so each case sees its own rows and nothing from the case
        // before.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_account"_s));
        for (const auto& [number, last] : rows)
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_account VALUES (?, ?)"_s, {number, last}));
    }
};

TEST_P(CategoryStoreTest, WhichRowsCountAsCategories)
{
    struct Case
    {
        const char* what;
        QList<std::pair<QString, int>> rows; // number, last closed month
        bool besideAccountRow, payrollCategories, behindMonth3;
    };
    // The questions draw different lines: '998' is a row beside the account row but no payroll
    // category, while '999' is both. In the fourth case month 3 is asked about, '001' has reached
    // it and '002' stands at 2, so one is behind. In the last, '998' at 0 is ignored.
    const Case cases[] = {
        {"the account row alone", {{u"000"_s, 0}}, false, false, false},
        {"and the summary", {{u"000"_s, 0}, {u"998"_s, 1}}, true, false, false},
        {"the demonstration data", {{u"000"_s, 0}, {u"999"_s, 3}}, true, true, false},
        {"one closed, one behind", {{u"000"_s, 0}, {u"001"_s, 3}, {u"002"_s, 2}}, true, true, true},
        {"the summary behind does not count", {{u"001"_s, 3}, {u"998"_s, 0}}, true, true, false},
    };
    // One store serves all the cases, so its answers must come from the table at each call and not
    // from an earlier reading.
    CategoryStore store(db());
    for (const Case& c : cases) {
        // Names the case in failures raised inside yes() as well, where the line number alone
        // would not tell which row was running.
        SCOPED_TRACE(c.what);
        categories(c.rows);
        EXPECT_EQ(yes(store.hasRowsBesideAccountRow()), c.besideAccountRow);
        EXPECT_EQ(yes(store.hasPayrollCategories()), c.payrollCategories);
        EXPECT_EQ(yes(store.hasCategoryBehindMonth(3)), c.behindMonth3);
    }
}

TEST_P(CategoryStoreTest, PersonsTotalsAndSummaryAreAskedOfTheirCategoryAndMonth)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_Psn VALUES ('001', '0001')"_s));
    // Category and month are crossed on purpose: month 3 exists, but for '002', so asking for
    // '001' and 3 must match both columns in the same row to get no.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjHZB VALUES ('001', 2), ('002', 3)"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData VALUES ('998', 4), ('001', 5)"_s));
    CategoryStore store(db());
    EXPECT_TRUE(yes(store.hasPersons(u"001"_s)));
    EXPECT_FALSE(yes(store.hasPersons(u"002"_s)));
    EXPECT_TRUE(yes(store.hasMonthTotals(u"001"_s, 2)));
    EXPECT_FALSE(yes(store.hasMonthTotals(u"001"_s, 3)));
    EXPECT_FALSE(yes(store.hasMonthTotals(u"003"_s, 2)));
    EXPECT_TRUE(yes(store.hasSummaryData(4)));
    EXPECT_FALSE(yes(store.hasSummaryData(5))) << "a category's data is not the summary's";
}

TEST_P(CategoryStoreTest, LedgerFlagsArePerLedgerAndPeriod)
{
    // The columns are period, general ledger, cost and payroll. Period 2 carries -1 for cost, so a
    // flag counts as closed when it is not zero, and not only when it is 1.
    ASSERT_TRUE(db().execute(u"INSERT INTO GL_mend VALUES (1, 1, 0, 0), (2, 0, -1, 0), (3, 0, 0, 0)"_s));
    CategoryStore store(db());
    using L = CategoryStore::Ledger;
    EXPECT_TRUE(yes(store.ledgerClosed(L::General, 1, 1)));
    EXPECT_FALSE(yes(store.ledgerClosed(L::Cost, 1, 1)));
    EXPECT_TRUE(yes(store.ledgerClosed(L::Cost, 2, 1)));
    EXPECT_FALSE(yes(store.ledgerClosed(L::General, 2, 1)));
    // The last argument is the first period in which the ledger was used. Period 1 is flagged, but
    // it lies before 2, so the answer is no.
    EXPECT_FALSE(yes(store.ledgerClosed(L::General, 1, 2))) << "before the ledger was used";

    ASSERT_OK(store.markPayrollClosedInLedger(3));
    // A sum of 1 over all periods, together with the value 1 in period 3, shows that no other
    // period was flagged.
    EXPECT_EQ(db().scalar(u"SELECT sum(bflag_WA) FROM GL_mend"_s).valueOr().toInt(), 1);
    EXPECT_EQ(db().scalar(u"SELECT bflag_WA FROM GL_mend WHERE iperiod = 3"_s).valueOr().toInt(), 1);
}

TEST_P(CategoryStoreTest, AQuestionAboutATableNotThereYetFailsWithTheDriversReason)
{
    for (const QString& table : {u"WA_Psn"_s, u"WA_WjHZB"_s, u"WA_WjData"_s, u"WA_account"_s})
        ASSERT_TRUE(db().execute(u"DROP TABLE "_s + table));
    CategoryStore store(db());
    // All four questions are asked while the list is built, before the first answer is checked. A
    // missing table has to come back as an error, since a plain "no" would look like an empty
    // category.
    for (const wj::Result<bool>& answer : {store.hasPersons(u"001"_s), store.hasMonthTotals(u"001"_s, 1),
                                           store.hasSummaryData(1), store.hasPayrollCategories()}) {
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().kind, wj::ErrorKind::Database);
        EXPECT_FALSE(answer.error().detail.isEmpty());
    }
}

WJ_INSTANTIATE_DB_TEST(CategoryStoreTest);

} // namespace
