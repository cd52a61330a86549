/*
 * Checks the questions the payroll data store answers: whether a category has rows, whether it has
 * active rows in a month or at all, and whether there are any persons. Each test starts from the
 * same three persons and changes flags or deletes rows by SQL, then asks again. The last test puts
 * the same questions through the shell's functions, which must first be connected to the store.
 * The fixture runs once for each database the suite is instantiated with.
 */
#include "items/payrolldatastore.h"
#include "platform/db/transaction.h"
#include "shell/payrolldata.h"
#include "testsupport/itemaccount.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;

namespace {

// The answer of a question that must not fail.
bool yes(const wj::Result<bool>& answer)
{
    // The error is read only when the expectation fails, because the streamed message is not
    // evaluated otherwise.
    EXPECT_TRUE(answer.ok()) << answer.error().text().toStdString();
    // A failed question comes back as false, which an EXPECT_FALSE around it would accept; the
    // expectation above is what makes the test fail then.
    return answer.valueOr(false);
}

// Category 001 with three persons over months 2 and 3: one transferred out in
// month 3, one whose pay stopped in month 3.
class PayrollDataStoreTest : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        ItemAccountTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before the account is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QString& psn : {u"0001"_s, u"0002"_s, u"0003"_s})
            account().person(u"001"_s, psn, u"某"_s + psn).data(u"001"_s, psn, 2, {}).data(u"001"_s, psn, 3, {});
        // The chained calls above report nothing themselves; the account's state is checked once
        // after the loop.
        ASSERT_TRUE(account().ok()) << account().error().toStdString();
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = 1 WHERE cPsn_Num = '0002' AND iMonth = 3"_s));
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = 1 WHERE cPsn_Num = '0003' AND iMonth = 3"_s));
    }
};

TEST_P(PayrollDataStoreTest, ActiveRowsLeaveOutTransferredAndStoppedPersons)
{
    PayrollDataStore store(db());
    EXPECT_TRUE(yes(store.hasRows(u"001"_s)));
    EXPECT_FALSE(yes(store.hasRows(u"002"_s)));
    EXPECT_TRUE(yes(store.hasActiveRows(u"001"_s)));
    EXPECT_TRUE(yes(store.hasActiveRows(u"001"_s, 3))) << "0001 is still there";
    EXPECT_FALSE(yes(store.hasActiveRows(u"001"_s, 4))) << "no month 4";
    EXPECT_FALSE(yes(store.hasActiveRows(u"002"_s, 2)));

    // 0001 was the last active person of month 3: 0002 is transferred and 0003 stopped, so the
    // month now has none.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bTFBZ = 1 WHERE cPsn_Num = '0001' AND iMonth = 3"_s));
    EXPECT_FALSE(yes(store.hasActiveRows(u"001"_s, 3)));
    // Empty flags are clear: 0002's row counts again once his transferred flag is Null.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = NULL WHERE cPsn_Num = '0002' AND iMonth = 3"_s));
    EXPECT_TRUE(yes(store.hasActiveRows(u"001"_s, 3)));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = 1 WHERE cPsn_Num = '0002' AND iMonth = 3"_s));
    EXPECT_FALSE(yes(store.hasActiveRows(u"001"_s, 3)));
    EXPECT_TRUE(yes(store.hasActiveRows(u"001"_s))) << "month 2 has them";
    EXPECT_TRUE(yes(store.hasRows(u"001"_s))) << "any row counts for the business date";
}

TEST_P(PayrollDataStoreTest, PersonsOfAnyCategoryCount)
{
    PayrollDataStore store(db());
    EXPECT_TRUE(yes(store.hasPersons()));
    // Moves every person to 002, away from the category of the payroll rows; the question takes no
    // category and must still say yes.
    ASSERT_TRUE(db().execute(u"UPDATE WA_psn SET cWjGradeNum = '002'"_s));
    EXPECT_TRUE(yes(store.hasPersons()));
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_psn"_s));
    EXPECT_FALSE(yes(store.hasPersons()));
}

TEST_P(PayrollDataStoreTest, NoPayrollTableYetMeansNoRowsAndKeepsATransactionUsable)
{
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_WjData"_s));
    // Some databases refuse all further statements of a transaction once one has failed. The
    // question is therefore asked inside one, and the DELETE and commit after it show that it left
    // the transaction working.
    wj::db::Transaction tx(db());
    ASSERT_TRUE(tx.active());
    EXPECT_FALSE(yes(PayrollDataStore(db()).hasRows(u"001"_s)));
    EXPECT_TRUE(db().execute(u"DELETE FROM WA_psn WHERE cPsn_Num = '0001'"_s)) << db().lastError().toStdString();
    ASSERT_OK(tx.commit());
}

TEST_P(PayrollDataStoreTest, TheShellsQuestionsReachTheStoreOnceAnswered)
{
    // Has to come first: it connects the shell's questions to the store.
    answerPayrollDataQuestions();
    EXPECT_TRUE(wj::shell::hasPayrollRows(db(), u"001"_s));
    // Month 4 has no rows and month 3 has 0001, so the two answers differ only if the month is
    // passed through.
    EXPECT_FALSE(wj::shell::hasActivePayrollRows(db(), u"001"_s, 4));
    EXPECT_TRUE(wj::shell::hasActivePayrollRows(db(), u"001"_s, 3));
    EXPECT_TRUE(wj::shell::hasAnyPerson(db()));
}

WJ_INSTANTIATE_DB_TEST(PayrollDataStoreTest);

} // namespace
