/*
 * Runs deleteCategory against a seeded database and checks its outcome, the questions it asks, the
 * notices it gives and what is left in the tables. SetUp adds rows for two categories on top of
 * the base fixture; a test then scripts its replies through answering(), calls the deletion and
 * reads the effects back. Where nothing may change, snapshot() is taken before the call and
 * compared with one taken after it. The last test goes on to CreateGrade, because a freed number
 * can be given out again and must not bring old rows with it.
 */
#include "categoryfixture.h"
#include "setup/categorydelete.h"
#include "setup/categorynumbers.h"
#include "setup/newgrade.h"
#include "setup/seeding.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;
using namespace wj::setup::test;

namespace {

// Categories '001' and '002' with rows in the module's tables, as later subsystems
// leave them: a table in lower case, one without a category number, one of the
// suite's with a category column, two data-interface tables and vouchers.
class CategoryDeleteTest : public CategoryTest
{
protected:
    void SetUp() override
    {
        CategoryTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, and a skip does the
        // same, so both are checked before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The last argument is the last closed month. The months differ so that the GL_mend check
        // can tell which categories were counted once '001' is gone.
        addAccountRow(u"001"_s, u"一厂"_s, 2);
        addAccountRow(u"002"_s, u"二厂"_s, 4);
        addAccountRow(u"999"_s, u"演示"_s, 5);
        for (const QString& g : {u"001"_s, u"002"_s})
            ASSERT_OK(SeedGrade(db(), wj::shell::ModuleRegistries{}, g, {}));
        run(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES ('001', '01'), ('001', '02'), ('002', '01')"_s);
        run(u"CREATE TABLE WA_WjData (cWjGradeNum varchar(3), cPsn_Num varchar(10), iMonth integer)"_s);
        run(u"INSERT INTO WA_WjData VALUES ('001', '0001', 3), ('001', '0002', 3), ('002', '0001', 3)"_s);
        run(u"CREATE TABLE wa_sds (cwjgradenum varchar(3), ctax varchar(10))"_s);
        run(u"INSERT INTO wa_sds VALUES ('001', 'a'), ('002', 'b')"_s);
        run(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('001', 'clerk', 0), ('002', 'clerk', 1)"_s);
        run(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) VALUES "
            "('001', 'clerk', 0, '01'), ('001', 'clerk', 1, '7'), ('002', 'clerk', 0, '01')"_s);
        // This table has no category column, so its row must outlive the deletion.
        run(u"INSERT INTO WA_BankName (i_id, cBank_Name) VALUES (1, '工商银行')"_s);
        // The reverse case: a category column and a matching row, but a name that does not begin
        // with WA.
        run(u"CREATE TABLE GL_other (cWjGradeNum varchar(3))"_s);
        run(u"INSERT INTO GL_other VALUES ('001')"_s);
        run(u"CREATE TABLE WA_JKSet (cWjGradeNum varchar(3), cJK_id varchar(10))"_s);
        // '001' names three interfaces, but only the table for '7' is created below. The deletion
        // therefore has to get past '8', which has no table, and 'x;y', whose text would break a
        // statement if it were pasted in as a table name.
        run(u"INSERT INTO WA_JKSet VALUES ('001', '7'), ('001', '8'), ('001', 'x;y'), ('002', '9')"_s);
        run(u"CREATE TABLE WA_JKData7 (cPsn_Num varchar(10))"_s);
        run(u"CREATE TABLE WA_JKData9 (cPsn_Num varchar(10))"_s);
        // The vouchers are read back ordered by i_id, so their order here gives the indexes 0 to 3
        // used in the checks. Only the first matches '001', WA and 2005 together; the others each
        // miss on one of the three.
        run(u"INSERT INTO GL_accvouch (coutaccset, coutsysname, ioutyear, ibook, iflag) VALUES "
            "('001', 'WA', 2005, 0, 0), ('001', 'WA', 2004, 1, 0), ('001', 'GL', 2005, 1, 0), "
            "('002', 'WA', 2005, 0, 0)"_s);
    }

    // The assertion returns from run() alone: a failed statement marks the test as failed, but the
    // calling test carries on.
    void run(const QString& sql)
    {
        ASSERT_TRUE(db().execute(sql)) << sql.toStdString() << ": " << db().lastError().toStdString();
    }

    // The answers to give, in order; every question asked is kept.
    Asker answering(QList<bool> answers)
    {
        // The lambda is mutable because takeFirst() uses up its own copy of the answers. When they
        // run out the reply is no, so a question too many is still recorded in asked and cannot
        // push the deletion further.
        return [this, answers](const QString& text, const QString& title) mutable {
            asked << text;
            EXPECT_EQ(title, u"工资管理"_s);
            return answers.isEmpty() ? false : answers.takeFirst();
        };
    }

    // What a refused or failed deletion must leave alone: row counts of both categories, the set
    // of tables, the voucher flags and the ledger's payroll flags. Counts alone would miss a
    // dropped interface table or a voided voucher.
    struct Snapshot
    {
        QMap<QString, int> rows001;
        QMap<QString, int> rows002;
        QStringList tables;
        QList<QVariantList> vouchers;
        QList<QVariantList> ledger;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot()
    {
        // Filled by position, so the order of the members matters here.
        Snapshot s{rowsOf(u"001"_s), rowsOf(u"002"_s), {}, {}, {}};
        for (const QString& t : db().tables())
            s.tables << t.toLower();
        s.vouchers =
            db().openRecordset(u"SELECT coutaccset, ioutyear, iflag FROM GL_accvouch ORDER BY i_id"_s).rows();
        s.ledger = db().openRecordset(u"SELECT iperiod, bflag_WA FROM GL_mend ORDER BY iperiod"_s).rows();
        return s;
    }

    QStringList asked;
};

// With {false} the first no ends the matter and one question is recorded; with {true, false} the
// second question is reached and declined. Both cases run on the same database, which works
// because neither may change it.
TEST_P(CategoryDeleteTest, NoToEitherQuestionDeletesNothing)
{
    const QString first = u"是否删除工资类别 001 ?"_s;
    const QString second = u"工资类别删除后将不能再使用！是否继续删除工资类别 001 ?"_s;
    struct Case
    {
        QList<bool> answers;
        QStringList asked;
    } cases[] = {{{false}, {first}}, {{true, false}, {first, second}}};
    const Snapshot before = snapshot();
    for (const Case& c : cases) {
        asked.clear();
        const DeleteOutcome outcome = deleteCategory(env, u"001"_s, answering(c.answers));
        EXPECT_EQ(outcome, DeleteOutcome::Declined);
        EXPECT_TRUE(deleteResult(outcome)) << "a declined deletion still answers true";
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(snapshot() == before);
    }
    EXPECT_TRUE(notices.list.isEmpty());
}

TEST_P(CategoryDeleteTest, DemonstrationAndEmptySelectionAreRefusedBeforeAnyQuestion)
{
    // Both replies are yes, so only the refusal itself can stop these calls.
    EXPECT_EQ(deleteCategory(env, u"999"_s, answering({true, true})), DeleteOutcome::Demonstration);
    EXPECT_EQ(deleteCategory(env, u"  "_s, answering({true, true})), DeleteOutcome::NoSelection);
    EXPECT_FALSE(deleteResult(DeleteOutcome::Demonstration));
    EXPECT_FALSE(deleteResult(DeleteOutcome::NoSelection));
    EXPECT_TRUE(asked.isEmpty());
    // Two calls but one notice: a selection of blanks is turned down silently, while the
    // demonstration data gets a message.
    ASSERT_EQ(notices.list.size(), 1);
    EXPECT_EQ(notices.list[0].text, u"第 999 套工资是演示数据，不能删除！"_s);
    EXPECT_EQ(notices.list[0].icon, wj::shell::Notifier::Icon::Information);
    EXPECT_EQ(notices.list[0].title, u"工资管理"_s);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_account WHERE cWjGradeNum = '999'"_s), 1);
}

TEST_P(CategoryDeleteTest, ABookedVoucherOfTheLoginYearKeepsEverything)
{
    // SetUp leaves this voucher unbooked. Booking it is the single difference from the successful
    // deletion below, so it alone accounts for the refusal.
    run(u"UPDATE GL_accvouch SET ibook = 1 WHERE coutaccset = '001' AND ioutyear = 2005 AND coutsysname = 'WA'"_s);
    const Snapshot before = snapshot();
    EXPECT_EQ(deleteCategory(env, u"001"_s, answering({true, true})), DeleteOutcome::VouchersBooked);
    EXPECT_EQ(notices.texts(), QStringList{u"请先到总账系统中取消本工资类别中的单据记账再进行此操作！"_s});
    EXPECT_TRUE(snapshot() == before) << "the interface tables and every row stay";
    EXPECT_TRUE(db().tableExists(u"WA_JKData7"_s));
}

TEST_P(CategoryDeleteTest, DeletesEveryRowOfTheNumberDropsItsInterfacesAndVoidsItsVouchers)
{
    run(u"UPDATE WA_State SET bCalBZ = 1 WHERE cWjGradeNum = '001'"_s);
    // Taken before the deletion, to show afterwards that no table lost or gained a row of '002'.
    const QMap<QString, int> other = rowsOf(u"002"_s);
    // The rights tables spell the column CWjGradeNum; the deletion finds them all the same.
    EXPECT_EQ(rowsOf(u"001"_s).value(u"wa_auth"_s), 1);
    EXPECT_EQ(rowsOf(u"001"_s).value(u"wa_authority"_s), 2);
    // Booked vouchers of another year or another system do not stop it.
    EXPECT_EQ(deleteCategory(env, u"001"_s, answering({true, true})), DeleteOutcome::Deleted);
    EXPECT_TRUE(notices.list.isEmpty());

    for (const auto& [table, rows] : rowsOf(u"001"_s).asKeyValueRange())
        EXPECT_EQ(rows, 0) << table.toStdString();
    // The loop above passes over a table that is absent from the map, so these checks make sure
    // the oddly spelled ones were really counted.
    EXPECT_TRUE(rowsOf(u"001"_s).contains(u"wa_sds"_s)) << "found in any letter case";
    EXPECT_TRUE(rowsOf(u"001"_s).contains(u"wa_auth"_s) && rowsOf(u"001"_s).contains(u"wa_authority"_s));
    EXPECT_EQ(rowsOf(u"002"_s), other);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_BankName"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM GL_other"_s), 1) << "only the module's tables";
    EXPECT_FALSE(db().tableExists(u"WA_JKData7"_s));
    // Interface 9 is listed under '002', so its table stays although '001' lost its own.
    EXPECT_TRUE(db().tableExists(u"WA_JKData9"_s));

    const auto vouchers =
        db().openRecordset(
                u"SELECT coutaccset, coutsysname, ioutyear, iflag FROM GL_accvouch ORDER BY i_id"_s)
            .rows();
    ASSERT_EQ(vouchers.size(), 4);
    EXPECT_EQ(vouchers[0][3].toInt(), 1) << "this year's payroll voucher is voided";
    EXPECT_EQ(vouchers[1][3].toInt(), 0) << "another year's stays";
    EXPECT_EQ(vouchers[2][3].toInt(), 0) << "another system's stays";
    EXPECT_EQ(vouchers[3][3].toInt(), 0) << "another category's stays";

    // The categories left have closed month 4 ('002') and 5 ('999').
    const QList<int> flagged = ints(u"SELECT iperiod FROM GL_mend WHERE bflag_WA <> 0 ORDER BY iperiod"_s);
    // Periods 1 to 4 are flagged, up to the lower of 4 and 5. The account row '000' stands at
    // month 2 by the fixture's default and does not hold the flags back.
    EXPECT_EQ(flagged, (QList<int>{1, 2, 3, 4}));
}

// Makes one delete in the middle fail and expects all the earlier steps to be undone, the dropped
// interface table included.
TEST_P(CategoryDeleteTest, AFailureHalfWayLeavesTheCategoryWhole)
{
    // WA_State is emptied after WA_Dept and WA_account, and after the interface tables went.
    if (isSqlite()) {
        // RAISE(ABORT) undoes only the failing statement and leaves the transaction open, so the
        // earlier deletes come back only if the deletion rolls back itself.
        run(u"CREATE TRIGGER wa_state_kept BEFORE DELETE ON WA_State BEGIN SELECT RAISE(ABORT, 'kept'); END"_s);
    } else {
        // PostgreSQL triggers call a function, so the refusal has to be defined before the trigger
        // that uses it.
        run(u"CREATE FUNCTION wj_refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept'; END $$ "
            "LANGUAGE plpgsql"_s);
        run(u"CREATE TRIGGER wa_state_kept BEFORE DELETE ON WA_State FOR EACH ROW EXECUTE FUNCTION wj_refuse()"_s);
    }
    const Snapshot before = snapshot();
    EXPECT_EQ(deleteCategory(env, u"001"_s, answering({true, true})), DeleteOutcome::Failed);
    EXPECT_FALSE(deleteResult(DeleteOutcome::Failed));
    EXPECT_EQ(notices.texts(), QStringList{u"该工资类别无本年数据，或工资类别所在路径有误！"_s});
    EXPECT_TRUE(snapshot() == before);
    EXPECT_TRUE(db().tableExists(u"WA_JKData7"_s));
    // A transaction left open would swallow whatever the connection does next.
    EXPECT_EQ(db().transactionDepth(), 0);
}

TEST_P(CategoryDeleteTest, ANumberTakenAgainStartsWithoutTheOldRows)
{
    // Flags set to 1 make a leftover row recognisable, since the new category must start with both
    // at 0.
    run(u"UPDATE WA_State SET bCalBZ = 1, bSumBZ = 1 WHERE cWjGradeNum = '002'"_s);
    ASSERT_EQ(deleteCategory(env, u"002"_s, answering({true, true})), DeleteOutcome::Deleted);
    // '002' was the highest number in use apart from '999', which does not count. With it gone
    // '001' is the highest, and one more gives '002' again.
    EXPECT_EQ(NextGradeNum(db()).number, u"002"_s);

    const NewGradeOutcome created = CreateGrade(env, u"新二厂"_s, {u"02"_s});
    ASSERT_EQ(created.number, u"002"_s) << notices.texts().join(u'|').toStdString();
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = '002'"_s), 12);
    EXPECT_EQ(
        count(u"SELECT count(*) FROM WA_State WHERE cWjGradeNum = '002' AND (bCalBZ <> 0 OR bSumBZ <> 0)"_s),
        0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = '002'"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM wa_sds WHERE cwjgradenum = '002'"_s), 0);
    // The old category had department '01' and the new one is created with '02', so a single row
    // '02' proves both the removal and the fresh entry.
    EXPECT_EQ(db().openRecordset(u"SELECT cDept_Num FROM WA_Dept WHERE cWjGradeNum = '002'"_s).rows(),
              (QList<QVariantList>{{u"02"_s}}));
}

WJ_INSTANTIATE_DB_TEST(CategoryDeleteTest);

} // namespace
