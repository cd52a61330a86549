/*
 * Drives MonthReversal through its public calls against the closing fixture's database and
 * compares whole-table snapshots, the login context, the portal's value and the messages told. The
 * usual path is to close month 5, move the business date into June, put work there and then
 * reverse, which deletes June and sets the category back to month 4. The login, portal and
 * calendar are shared by the month-end and the reversal, so what one leaves there is what the
 * other works from. Other cases make a check, a statement or a second workstation stand in the way
 * and look for a refusal or rollback that changes nothing more.
 */
#include "closing/monthend.h"
#include "closing/monthreversal.h"
#include "closing/tests/closingfixture.h"
#include "setup/categorycommands.h"
#include "shell/windowregistry.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::closing;
using namespace wj::closing::test;

namespace {

class ReversalTest : public ClosingTest
{
protected:
    void SetUp() override
    {
        // An ASSERT in the base SetUp leaves only that function, so its failure or skip has to be
        // looked up here before the database is used.
        ClosingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The golden month without the rows left in month 6.
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData WHERE iMonth = 6"_s));
        ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjHZB WHERE iMonth = 6"_s));
        // 0007: in the file since month 3, with tax rows there, none in 4 and 5.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) "
                                 "VALUES ('001', '0007', '张七', '01', 1)"_s));
        // The March rows give 0007 a history older than June. A reversal that deletes by person
        // instead of by month would take them too.
        addRow(u"0007"_s, 3);
        addTax(u"0007"_s, 3);
        // 4 is also what the ledger's flags give at this point, so the portal and the ledger agree
        // when a test begins.
        portal.value = 4;
    }
    // The number doubles as the name, and iMonth and iAccMonth are the same. A failing insert
    // leaves only this helper, while the calling test runs on with the failure recorded.
    void addRow(const QString& person, int month)
    {
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, "
                                 "iYear, iMonth, iAccMonth, bTFBZ, bDCBZ) VALUES ('001', ?, ?, '01', 1, 2024, ?, ?, 0, 0)"_s,
                                 {person, person, month, month}));
    }
    void addTax(const QString& person, int month)
    {
        ASSERT_TRUE(db().execute(
            u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iSD_month) VALUES ('001', ?, ?, 2024, ?)"_s,
            {person, person, month}));
    }
    // The month-end of 5, then the business date in month 6 with 0006 (new)
    // and 0007 given a row and a tax row there.
    void closeMayAndWorkInJune()
    {
        // The month-end writes through the same login and portal that reversal() gets later, which
        // is how the portal stands at 5 before June is undone.
        MonthEnd monthEnd(db(), login, login, calendar, &portal);
        ASSERT_EQ(monthEnd.run({ClearChoice{{itemId(u"奖金"_s)}, true}}).kind, MonthEndOutcome::Kind::Closed);
        // The date must move on after the run: the reversal takes a business month one past the
        // last closed month, here 5 + 1 = 6.
        login.moveBusinessDate(QDate(2024, 6, 3), 6, 2024);
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) "
                                 "VALUES ('001', '0006', '张六', '01', 1)"_s));
        addRow(u"0006"_s, 6);
        addTax(u"0006"_s, 6);
        addRow(u"0007"_s, 6);
        addTax(u"0007"_s, 6);
    }
    // Each call builds a new object, so nothing held from an earlier confirm() reaches the next
    // one. The login serves as both context arguments, and with no registry the voucher check has
    // only the tables to go by.
    MonthReversal reversal(const wj::shell::WindowRegistry* registry = nullptr)
    {
        return MonthReversal(db(), login, login, calendar, &portal, registry);
    }
};

TEST_P(ReversalTest, LeavesEveryTableAsBeforeTheMonthEndButTheRememberedChoice)
{
    // Taken after SetUp and before the month-end, so it holds 0007 with the March rows but neither
    // 0006 nor anything of June.
    const QString before = snapshot(false);
    closeMayAndWorkInJune();
    // Without this step up to 5, finding 4 at the end would also pass if neither run had touched
    // the portal.
    ASSERT_EQ(portal.value, 5);
    Prompts prompts;
    EXPECT_EQ(reversal().confirm(u"001"_s, prompts), MonthReversal::Outcome::Reversed);
    EXPECT_EQ(snapshot(false), before);
    EXPECT_EQ(portal.value, 4);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_FTInfo WHERE cWjGradeNum = '001'"_s), 2) << "the choice stays";
    // Both persons had June rows, but only 0007 was in the file before. The equal snapshots ask
    // for 0006 to be gone, while 0007 and the March tax row must outlive the reversal.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_psn WHERE cPsn_Num = '0007'"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_SDS WHERE cPsn_Num = '0007' AND iSD_month = 3"_s), 1);

    // Two messages come in this order: the success, then the notice that the business date, still
    // in June, is ahead of the category now standing at month 4.
    ASSERT_EQ(prompts.told.size(), 2);
    EXPECT_EQ(prompts.told[0], (Message{u"反结账已成功完成！"_s, Message::Icon::Information, u"反结账"_s}));
    // The month named is the one reopened, not the one the reloaded row now stands at.
    EXPECT_EQ(prompts.told[1].text,
              u"该工资类别业务日期月份超前，请重新选择业务日期！\r本工资类别已处理到2024 年 5 月。"_s);
}

// Reopening January leaves the row at month 0: the message still names January.
TEST_P(ReversalTest, TheClosingMessageNamesTheReopenedJanuary)
{
    // Month 1 closed and the category opened for month 2 keep the rule of one month ahead. The
    // reversal then leaves 1 - 1 = 0 in the row, from which January could not be named.
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 1, iLastYear = 2024 WHERE cWjGradeNum = '001'"_s));
    openCategory(u"001"_s, 2);
    Prompts prompts;
    ASSERT_EQ(reversal().confirm(u"001"_s, prompts), MonthReversal::Outcome::Reversed);
    EXPECT_EQ(count(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s), 0);
    ASSERT_EQ(prompts.told.size(), 2);
    EXPECT_EQ(prompts.told[1].text,
              u"该工资类别业务日期月份超前，请重新选择业务日期！\r本工资类别已处理到2024 年 1 月。"_s);
}

// The run keeps the open category in memory; the month-end reads it there.
TEST_P(ReversalTest, TheReversedOpenCategoryIsReloadedAndItsReopenedMonthClosesAgain)
{
    closeMayAndWorkInJune();
    Prompts prompts;
    ASSERT_EQ(reversal().confirm(u"001"_s, prompts), MonthReversal::Outcome::Reversed);
    // The last closed month is kept twice in the login, in the open category's record and in the
    // gi fields. Both must fall from 5 to 4, or the next month-end would start from a stale month.
    EXPECT_EQ(login.gGrade.iLastMonth, 4);
    EXPECT_EQ(login.gGrade.iLastYear, 2024);
    EXPECT_EQ(login.giLastMonth, 4);
    EXPECT_EQ(login.giLastYear, 2024);
    EXPECT_EQ(login.gGrade.cWjGradeNum, u"001"_s);

    // Still in June, the month-end says the month lies ahead rather than closed.
    std::optional<Message> refused = MonthEnd(db(), login, login, calendar, &portal).refusal();
    // The optional is dereferenced on the next line, so an absent refusal has to end the test
    // here.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, wj::setup::monthAheadOfClosingText());

    // With month 4 closed, month 5 is the next to close, so the refusal goes away once the
    // business date is in May.
    login.moveBusinessDate(QDate(2024, 5, 31), 5, 2024);
    MonthEnd again(db(), login, login, calendar, &portal);
    // The streamed text is evaluated only when the expectation fails, which is when refusal() has
    // a message to dereference.
    EXPECT_FALSE(again.refusal()) << again.refusal()->text.toStdString();
    EXPECT_EQ(again.run({}).kind, MonthEndOutcome::Kind::Closed);
    EXPECT_EQ(count(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s), 5);
    EXPECT_EQ(portal.value, 5);
}

TEST_P(ReversalTest, SeveralCategoriesReadTheCategorysOwnYearAndTheLedgerDecidesThePortalsPeriod)
{
    closeMayAndWorkInJune();
    // Only 001 can qualify in June: 002 stands at month 4 instead of 5, and 000 and 998 are not
    // offered, although 998 is at month 5 as well.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, iLastMonth, iLastYear) VALUES "
                             "('000', '原始', 0, 0), ('002', '二类', 4, 2024), ('998', '汇总', 5, 2024)"_s));
    // Several categories, none open: the open-category record is '000', whose year is 0.
    login.gbOnlyGrade = false;
    login.gbGradeOpen = false;
    login.gGrade = wj::shell::Grade{};
    const wj::Result<QList<MonthReversal::Entry>> list = reversal().categories();
    ASSERT_OK(list);
    ASSERT_EQ(list->size(), 1);
    EXPECT_EQ(list->first().text, u"001[类别001]"_s);
    // The month named is 6, whose rows are deleted, and not May, which is reopened.
    EXPECT_EQ(reversal().monthLabel(u"001"_s), u"工资类别:001  进行反结账的会计月份:6月"_s);

    Prompts prompts;
    EXPECT_EQ(reversal().confirm(u"001"_s, prompts), MonthReversal::Outcome::Reversed);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 6"_s), 0);
    EXPECT_EQ(portal.value, 4);
    // Only the success is told. The notice about the business date belongs to a category that is
    // open, and none is here.
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(login.gGrade.cWjGradeNum, u"000"_s) << "no category was open: none is loaded";
    EXPECT_EQ(login.gGrade.iLastMonth, 0);
}

TEST_P(ReversalTest, RefusesAMonthWithVouchersAndOneThatIsNotTheNextToClose)
{
    closeMayAndWorkInJune();
    const QString before = snapshot();
    // A row of this category and month with a NULL cRedFlag counts as a standing voucher and
    // blocks the reversal.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjFT (cWjGradeNum, iMonth, cPZid, cRedFlag) VALUES ('001', 6, '1', NULL)"_s));
    Prompts prompts;
    EXPECT_EQ(reversal().confirm(u"001"_s, prompts), MonthReversal::Outcome::Refused);
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told[0], (Message{u"已制单月份不能进行反结账处理！"_s, Message::Icon::Critical, u"反结账"_s}));
    // The snapshot was taken before the voucher row went in, so this equality relies on snapshot()
    // leaving WA_WjFT out.
    EXPECT_EQ(snapshot(), before);

    // The allocation's answer, when it gives one, is the one that counts.
    wj::shell::WindowRegistry registry;
    // The hook answers false for 001 in month 6 alone, against the row still in the table. Asked
    // with another category or month it would say true and block, so the arguments passed are
    // tested too.
    registry.add(wj::shell::hooks::MonthHasVouchers, [](const QString& category, int month) {
        return !(category == u"001"_s && month == 6);
    });
    prompts = {};
    EXPECT_EQ(reversal(&registry).confirm(u"001"_s, prompts), MonthReversal::Outcome::Reversed);
    // With the vouchers gone, the refusal below can come only from the month: the category is back
    // at 4, and 7 is not 4 + 1.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjFT"_s));

    // A business month that is not the one after the last closed month.
    login.moveBusinessDate(QDate(2024, 7, 3), 7, 2024);
    // Messages pile up in told, so each attempt starts from an empty Prompts to keep the count of
    // one meaningful.
    prompts = {};
    EXPECT_EQ(reversal().confirm(u"001"_s, prompts), MonthReversal::Outcome::Refused);
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told[0], (Message{u"当前月份不能进行反结账处理！"_s, Message::Icon::Critical, {}}));
}

TEST_P(ReversalTest, AReversedVoucherNoLongerBlocks)
{
    closeMayAndWorkInJune();
    // None of the three rows may block: the first is of 001 in June but has cRedFlag set, the
    // second is of month 5, and the third belongs to category 002.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjFT (cWjGradeNum, iMonth, cPZid, cRedFlag) VALUES ('001', 6, '1', '1'), "
                             "('001', 5, '2', NULL), ('002', 6, '3', NULL)"_s));
    Prompts prompts;
    EXPECT_EQ(reversal().confirm(u"001"_s, prompts), MonthReversal::Outcome::Reversed);
}

// Which categories frmSelGrd lists and which WjGRADEDEAL lets through.
TEST_P(ReversalTest, TheChooserListsTheCategoriesClosedTheMonthBefore)
{
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_account"_s));
    ASSERT_TRUE(db().execute(
        u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, iLastMonth, iLastYear, dStart_time) VALUES "
        "('000', '原始', 5, 2024, ?), ('001', '甲', 5, 2024, ?), ('002', '乙', 5, 2024, ?), "
        "('003', '丙', 4, 2024, ?), ('998', '汇总', 5, 2024, ?), ('004', '丁', 12, 2024, ?)"_s,
        {QDate(2024, 1, 1), QDate(2024, 1, 1), QDate(2024, 6, 1), QDate(2024, 1, 1), QDate(2024, 1, 1),
         QDate(2024, 1, 1)}));
    login.gbOnlyGrade = false;
    login.moveBusinessDate(QDate(2024, 6, 3), 6, 2024);
    const wj::Result<QList<MonthReversal::Entry>> list = reversal().categories();
    ASSERT_OK(list);
    QStringList numbers;
    for (const MonthReversal::Entry& e : list.value())
        numbers << e.number;
    // June lists the categories whose iLastMonth is 5. That drops 003 at 4 and 004 at 12, while
    // 000 and 998 are left out despite their 5.
    EXPECT_EQ(numbers, (QStringList{u"001"_s, u"002"_s}));

    struct Case
    {
        QString category;
        bool reversible;
    };
    // WjGRADEDEAL does not repeat the list's filter. 002 is listed but refused, differing from 001
    // in its dStart_time of 1 June, and 003 passes although its month 4 keeps it off the list.
    for (const Case& c : QList<Case>{{u"001"_s, true}, {u"002"_s, false}, {u"003"_s, true}, {u"004"_s, false}})
        EXPECT_EQ(reversal().WjGRADEDEAL(c.category), c.reversible) << c.category.toStdString();
    EXPECT_EQ(MonthReversal::notReversibleMessage(u"002"_s).text, u"工资类别[002]不能进行反结账处理！"_s);

    // August would need a category closed to month 7, and there is none: the result is an empty
    // list and not an error.
    login.moveBusinessDate(QDate(2024, 8, 3), 8, 2024);
    ASSERT_OK(reversal().categories());
    EXPECT_TRUE(reversal().categories()->isEmpty());
}

TEST_P(ReversalTest, AFailingStatementRollsBackAndSaysSo)
{
    closeMayAndWorkInJune();
    // The table can go only now, since the June setup writes tax rows into it. A statement of the
    // reversal then fails.
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_SDS"_s));
    // Taken after the drop, so the missing table is the same on both sides of the comparison.
    const QString before = snapshot();
    Prompts prompts;
    EXPECT_EQ(reversal().confirm(u"001"_s, prompts), MonthReversal::Outcome::Failed);
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told[0], (Message{u"反结账未成功！"_s, Message::Icon::Critical, u"反结账"_s}));
    EXPECT_EQ(snapshot(), before);
    // The portal keeps 5 because the rollback left the ledger with month 5 closed.
    EXPECT_EQ(portal.value, 5);
}

// Another workstation reopens the month after this one's checks, with
// several categories kept: the reversal is refused in words the clerk reads,
// the dialog closes and the run holds the month as the other left it.
TEST_P(ReversalTest, AMonthReversedMeanwhileElsewhereIsRefusedAndSaysWhy)
{
    const QString before = snapshot(false);
    closeMayAndWorkInJune();
    login.gbOnlyGrade = false;
    wj::shell::WindowRegistry registry;
    // The voucher hook is called inside the outer confirm(), which makes it the place to slip in a
    // second reversal. That one gets no registry, so it does not call this hook again, and it
    // works on a copy of the login, so the outer login still says month 5.
    registry.add(wj::shell::hooks::MonthHasVouchers, [this](const QString& category, int) {
        wj::shell::LoginContext other = login;
        Prompts told;
        EXPECT_EQ(MonthReversal(db(), other, other, calendar, &portal).confirm(category, told),
                  MonthReversal::Outcome::Reversed);
        // No vouchers: the outer reversal goes on and must find out by itself that the month has
        // changed.
        return false;
    });
    Prompts prompts;
    EXPECT_EQ(reversal(&registry).confirm(u"001"_s, prompts), MonthReversal::Outcome::Refused);
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told[0], (Message{u"反结账未成功！\n该月已被其他工作站处理，请重新打开后再试。"_s,
                                        Message::Icon::Critical, u"反结账"_s}));
    EXPECT_EQ(snapshot(false), before) << "April reopened once, by the other workstation";
    // The refused run still reloads the category. The nested reversal changed only its own copy,
    // so this 4 was read back from the database.
    EXPECT_EQ(login.gGrade.iLastMonth, 4);
    EXPECT_EQ(login.giLastMonth, 4);
}

// The portal's stored value is mended from the ledger's flags.
TEST_P(ReversalTest, ThePortalsPeriodFollowsTheLedger)
{
    // 7 disagrees with the ledger, so the first reconcile corrects it and tells the portal once.
    // The second finds 4 on both sides and adds nothing to told.
    portal.value = 7;
    const wj::Result<int> told = ClosingPeriod::reconcile(db(), portal);
    ASSERT_OK(told);
    EXPECT_EQ(told.value(), 4);
    EXPECT_EQ(portal.value, 4);
    EXPECT_OK(ClosingPeriod::reconcile(db(), portal));
    EXPECT_EQ(portal.told, QList<int>{4}) << "a portal that agrees is not told again";
    ASSERT_TRUE(db().execute(u"UPDATE GL_mend SET bflag_WA = 0"_s));
    // With every flag at 0 no month is closed and the period is 0. The fallback of -1 keeps a
    // failed query from passing as that 0.
    EXPECT_EQ(ClosingPeriod::derive(db()).valueOr(-1), 0);
}

// TEST_P bodies run only for the parameters instantiated here, so a new test of this class needs
// no registration of its own.
WJ_INSTANTIATE_DB_TEST(ReversalTest);

} // namespace
