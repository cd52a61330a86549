/*
 * Checks what AccountStore and DepartmentStore read and write in newly created account tables. The
 * cases insert a few rows by plain SQL, mostly with near misses beside the row that should be
 * found, then call the store and compare its answer or the table's new content.
 */
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"
#include "shell/accountstore.h"
#include "shell/departmentstore.h"
#include "testsupport/dbfixture.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;

namespace {

// The suite's tables of an account, empty but for what a case puts in.
class AccountStoreTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends only that function, so it has to be
        // asked for here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_OK(wj::suite::createAccountTables(db()));
    }
};

TEST_P(AccountStoreTest, LocalCurrencyIsTheOneTheOtherUsesMarkAndComesTrimmed)
{
    AccountStore store(db());
    EXPECT_FALSE(store.localCurrency()) << "no currency at all";

    // The row marked -1 is the one expected, although 欧元 has a mark other than 0 as well. Its name
    // and code carry trailing blanks to show that both are trimmed.
    ASSERT_TRUE(db().execute(u"INSERT INTO foreigncurrency (cexch_name, cexch_code, iotherused) VALUES "
                             "('美元', 'USD', 0), ('人民币  ', 'RMB ', -1), ('欧元', 'EUR', 1)"_s));
    const auto local = store.localCurrency();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->name, u"人民币"_s);
    EXPECT_EQ(local->code, u"RMB"_s);
}

TEST_P(AccountStoreTest, PayrollStartTextIsPayrollsOwnRow)
{
    AccountStore store(db());
    // Each row is right in one half only: the first has the name but belongs to GL, the second
    // belongs to WA but has another name.
    ASSERT_TRUE(db().execute(u"INSERT INTO AccInformation (cSysID, cName, cValue) VALUES "
                             "('GL', 'dWAStartDate', '2024-01-01'), ('WA', 'dGLStartDate', '2024-02-01')"_s));
    EXPECT_EQ(store.payrollStartText(), QString()) << "another subsystem's row or another name";

    ASSERT_TRUE(db().execute(u"INSERT INTO AccInformation (cSysID, cName, cValue) VALUES ('WA', 'dWAStartDate', ' 2024-03-01 ')"_s));
    EXPECT_EQ(store.payrollStartText(), u"2024-03-01"_s);
}

TEST_P(AccountStoreTest, LedgerClosedReadsThePeriodsGeneralLedgerFlag)
{
    // Periods 1 and 2 hold opposite values in the two flags, so reading the wrong column would
    // turn both answers round.
    ASSERT_TRUE(db().execute(u"INSERT INTO GL_mend (iperiod, bflag, bflag_WA) VALUES (1, 1, 0), (2, 0, 1), (3, -1, 0)"_s));
    AccountStore store(db());
    EXPECT_TRUE(store.ledgerClosed(1));
    EXPECT_FALSE(store.ledgerClosed(2)) << "payroll's flag is not the ledger's";
    EXPECT_TRUE(store.ledgerClosed(3)) << "-1 is true too";
    EXPECT_FALSE(store.ledgerClosed(4)) << "no row";
}

TEST_P(AccountStoreTest, SignTableReportPointsOnlyPayrollsTable18)
{
    // The neighbours of the wanted row share either its system or its table number, so a condition
    // that forgot one of them would change a second row.
    ASSERT_TRUE(db().execute(u"INSERT INTO Print (cSystemName, nTableNum, CResPathTail) VALUES "
                             "('WA', 18, NULL), ('WA', 17, 'a.rep'), ('GL', 18, 'b.rep')"_s));
    AccountStore(db()).pointSignTableReport();
    const wj::db::SuiteRecordset rs =
        db().openRecordset(u"SELECT cSystemName, nTableNum, CResPathTail FROM Print ORDER BY cSystemName, nTableNum"_s);
    QStringList rows;
    for (int i = 0; i < rs.RecordCount(); ++i)
        rows << rs.valueAt(i, 0).toString() + u' ' + rs.valueAt(i, 1).toString() + u' ' + rs.valueAt(i, 2).toString();
    // GL sorts before WA. The doubled backslash is one character in the stored text, and the Null
    // path of WA 18 has been filled.
    EXPECT_EQ(rows, (QStringList{u"GL 18 b.rep"_s, u"WA 17 a.rep"_s, u"WA 18 \\WASLBE.REP"_s}));
}

TEST_P(AccountStoreTest, SignTableReportWithoutThePrintTableLeavesATransactionUsable)
{
    ASSERT_TRUE(db().execute(u"DROP TABLE Print"_s));
    wj::db::Transaction tx(db());
    ASSERT_TRUE(tx.active());
    AccountStore(db()).pointSignTableReport();
    // PostgreSQL refuses every further statement in a transaction after one has failed, until it
    // is rolled back. This insert therefore shows that the missing table left no such failure
    // behind.
    EXPECT_TRUE(db().execute(u"INSERT INTO GL_mend (iperiod, bflag) VALUES (5, 1)"_s)) << db().lastError().toStdString();
    ASSERT_OK(tx.commit());
    EXPECT_TRUE(AccountStore(db()).ledgerClosed(5));
}

TEST_P(AccountStoreTest, DepartmentsComeInCodeOrder)
{
    // The rows go in out of order. Codes compare as text, so 0101 belongs between 01 and 02, right
    // after the department whose code it extends.
    ASSERT_TRUE(db().execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade) VALUES "
                             "('02', '车间', 1), ('0101', '出纳', 2), ('01', '财务部', 1)"_s));
    const wj::db::SuiteRecordset rs = DepartmentStore(db()).departmentsInCodeOrder();
    ASSERT_TRUE(rs.isOpen());
    ASSERT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.valueAt(0, 0).toString(), u"01"_s);
    EXPECT_EQ(rs.valueAt(1, 0).toString(), u"0101"_s);
    EXPECT_EQ(rs.valueAt(1, 1).toString(), u"出纳"_s);
    EXPECT_EQ(rs.valueAt(1, 2).toInt(), 2);
    EXPECT_EQ(rs.valueAt(2, 0).toString(), u"02"_s);
}

WJ_INSTANTIATE_DB_TEST(AccountStoreTest);

} // namespace
