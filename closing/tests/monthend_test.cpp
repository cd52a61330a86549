/*
 * Closes May 2024 for category 001 on a scratch database and checks everything the month-end
 * touches: June's copied rows, the last closed month in the account and in the login, the stored
 * choice of items to clear, the period flag and the portal. Refusals and failures are checked by
 * comparing a snapshot from before with one from after. The later tests put a second connection
 * with its own login copy beside the first, so that one workstation closes the month while the
 * other still believes it open.
 */
#include "closing/monthend.h"
#include "closing/tests/closingfixture.h"
#include "items/schema.h"
#include "payroll/calcengine.h"
#include "payroll/cellwriter.h"
#include "payroll/changewindowdata.h"
#include "shell/moduleregistries.h"
#include "testsupport/monthmarks.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::closing;
using namespace wj::closing::test;

namespace {

// The expected rows below list their values in this order.
const QStringList kColumns = {u"基本工资"_s, u"奖金"_s, u"加班费"_s, u"备注"_s, u"本月扣零"_s, u"上月扣零"_s};

class MonthEndTest : public ClosingTest
{
protected:
    // Builds a new MonthEnd for each call and runs it without the confirming questions, so the
    // checks met here are those of run() itself. An empty `clear` stands for an operator who chose
    // no items.
    MonthEndOutcome close(std::optional<ClearChoice> clear)
    {
        MonthEnd monthEnd(db(), login, login, calendar, &portal);
        return monthEnd.run({std::move(clear)});
    }
    ClearChoice bonusAndNote(bool keep = true) { return {{itemId(u"奖金"_s), itemId(u"备注"_s)}, keep}; }
    // The stored choice of one category, sorted so that it can be compared as a list.
    QStringList choice(const QString& category = u"001"_s)
    {
        QStringList rows;
        for (const auto& r : db().rows(u"SELECT cFTInfo FROM WA_FTInfo WHERE cWjGradeNum = ? ORDER BY cFTInfo"_s,
                                       {category})
                                 .valueOr())
            rows << r.first().toString();
        return rows;
    }
};

TEST_P(MonthEndTest, CopiesTheMonthWithTheChosenItemsClearedAndClosesIt)
{
    const MonthEndOutcome out = close(bonusAndNote());
    ASSERT_EQ(out.kind, MonthEndOutcome::Kind::Closed) << out.message.text.toStdString();
    EXPECT_EQ(out.message.text, u"月末处理完毕！"_s);
    EXPECT_TRUE(out.periodClosed);

    // The chosen items are cleared, the number 奖金 from 500 to 0 and the text 备注 to empty, while
    // 加班费 keeps its 200. The small change moves one column on: May's 本月扣零 of 0.37 becomes June's
    // 上月扣零, and June's own 本月扣零 starts again at 0.
    EXPECT_EQ(row(u"0001"_s, 6, kColumns + QStringList{u"iMonth"_s, u"iAccMonth"_s, u"iYear"_s}),
              (QStringList{u"3000"_s, u"0"_s, u"200"_s, QString(), u"0"_s, u"0.37"_s, u"6"_s, u"6"_s, u"2024"_s}));
    // A row with bTFBZ set is still copied and keeps the flag; it is the other flag, bDCBZ, that
    // keeps a person out.
    EXPECT_EQ(row(u"0002"_s, 6, kColumns + QStringList{u"bTFBZ"_s}),
              (QStringList{u"2000"_s, u"0"_s, u"0"_s, QString(), u"0"_s, u"0.5"_s, u"1"_s}));
    EXPECT_TRUE(row(u"0003"_s, 6, kColumns).isEmpty()) << "a transferred person is not copied";
    EXPECT_EQ(row(u"0004"_s, 6, kColumns), (QStringList{u"1500"_s, u"0"_s, QString(), QString(), u"0"_s, u"0"_s}));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE cPsn_Num = '0009'"_s), 0);
    // A summary belongs to the month it was made for: June must start without one, and May must
    // keep its own.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjHZB WHERE iMonth = 6"_s), 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjHZB WHERE iMonth = 5"_s), 1);
    // The month itself stays as it was.
    EXPECT_EQ(row(u"0001"_s, 5, kColumns),
              (QStringList{u"3000"_s, u"500"_s, u"200"_s, u"五月"_s, u"0.37"_s, u"0.2"_s}));

    EXPECT_EQ(count(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s), 5);
    EXPECT_EQ(count(u"SELECT iLastYear FROM WA_account WHERE cWjGradeNum = '001'"_s), 2024);
    // The login has its own copy of the last closed month, which has to move together with the
    // account row.
    EXPECT_EQ(login.gGrade.iLastMonth, 5);
    // The choice is one row for the ticked box, SEY, and one row per item, WI followed by the
    // item's id. Sorted here because the query returns its rows sorted.
    QStringList stored{u"SEY"_s, u"WI%1"_s.arg(itemId(u"奖金"_s)), u"WI%1"_s.arg(itemId(u"备注"_s))};
    stored.sort();
    EXPECT_EQ(choice(), stored);
    // With no other category behind, the period itself is closed and the portal is told exactly
    // once.
    EXPECT_EQ(count(u"SELECT bflag_WA FROM GL_mend WHERE iperiod = 5"_s), 1);
    EXPECT_EQ(portal.told, QList<int>{5});
}

// The month-end asks the month's gate again in its own transaction, under the
// category's row: a setting changed since the command's check (a plain UPDATE
// of a formula, a rate) or a save that took a mark refuses with the
// month-end's own warning and closes nothing.
TEST_P(MonthEndTest, AMonthItsGateRefusesIsNotClosed)
{
    const QString notCalculated =
        u"本月未进行'工资变动'功能或数据有变化，请先进入   \n\n'工资变动'重新计算数据，否则数据可能不正确。"_s;
    const struct
    {
        const char* what;
        QString sql;
        QString message;
    } cases[] = {
        {"a formula added by a plain UPDATE",
         u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES ('001', 1, '基本工资', 0)"_s,
         notCalculated},
        {"the month's exchange rate", u"INSERT INTO WA_currency (cWjGradeNum, cHLDate, iFlat) VALUES ('001', '2024.05', 7)"_s,
         notCalculated},
        {"a save that took the summed mark", u"UPDATE WA_State SET bSumBZ = 0 WHERE cWjGradeNum = '001' AND iMonth = 5"_s,
         u"本月未进行汇总，请先汇总数据，否则数据可能不正确。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The change made by an earlier case stays in the database, so the marks are set anew each
        // time. Each refusal then comes from the case's own statement.
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 5);
        ASSERT_TRUE(db().execute(c.sql));
        // Taken after the case's change, so that a difference can only come from the month-end.
        const QString before = snapshot();
        const MonthEndOutcome out = close(bonusAndNote());
        EXPECT_EQ(out.kind, MonthEndOutcome::Kind::Refused);
        EXPECT_EQ(out.message.text, c.message);
        EXPECT_EQ(out.message.icon, Message::Icon::Warning);
        EXPECT_EQ(out.message.title, u"工资管理"_s);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(login.gGrade.iLastMonth, 4);
    }
}

// June was closed once and reopened: its marks still vouch for the rows the
// month-end now replaces with copies, items cleared.
TEST_P(MonthEndTest, TheNewMonthsRowsAreNeitherCalculatedNorSummed)
{
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 5);
    // June's marks are set beforehand; without them the 0 0 expected below would prove nothing.
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 6);
    const MonthEndOutcome out = close(bonusAndNote());
    ASSERT_EQ(out.kind, MonthEndOutcome::Kind::Closed) << out.message.text.toStdString();
    // The cleared 奖金 shows that June's row really is the month-end's copy.
    EXPECT_EQ(row(u"0001"_s, 6, {u"奖金"_s}), QStringList{u"0"_s});
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 6), u"0 0"_s);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, 5), u"1 1"_s) << "the closed month keeps its marks";
}

TEST_P(MonthEndTest, WithoutSmallChangeCarriedBothSmallChangeItemsStartAtZero)
{
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET bInteger = 0"_s));
    // The marks are set after the setting is changed, so that they vouch for the month as it now
    // stands; a setting changed later would make the gate refuse.
    wj::test::markCalculatedAndSummed(db(), u"001"_s, 5);
    // The setting is changed in the login's copy as well, to agree with the account row.
    login.gGrade.bInteger = false;
    ASSERT_EQ(close(std::nullopt).kind, MonthEndOutcome::Kind::Closed);
    // For 0001 this means May's 0.37 is dropped instead of becoming June's 上月扣零.
    for (const QString& person : {u"0001"_s, u"0002"_s})
        EXPECT_EQ(row(person, 6, {u"本月扣零"_s, u"上月扣零"_s}), (QStringList{u"0"_s, u"0"_s})) << person.toStdString();
    // Nothing chosen: the other items come over unchanged, and no choice is stored.
    EXPECT_EQ(row(u"0001"_s, 6, {u"奖金"_s, u"备注"_s}), (QStringList{u"500"_s, u"五月"_s}));
    EXPECT_TRUE(choice().isEmpty());
}

TEST_P(MonthEndTest, AMigratedAccountCopiesARowWhoseTransferFlagWasNull)
{
    // In SQL a Null is neither equal to 0 nor equal to 1, so a row like this has no definite
    // answer to whether the person was transferred. The migration has to settle it before the
    // close.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = NULL WHERE cPsn_Num = '0004'"_s));
    wj::shell::ModuleRegistries registries;
    wj::items::registerSchema(registries);
    ASSERT_OK(registries.migrateAccountDatabase(db()));
    // The migration fills the existing Nulls in both flag columns; the next statements check that
    // new ones are refused and that an insert naming neither flag gets 0 for both.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE bDCBZ IS NULL OR bTFBZ IS NULL"_s), 0);
    EXPECT_FALSE(db().execute(u"UPDATE WA_WjData SET bTFBZ = NULL WHERE cPsn_Num = '0004'"_s))
        << "the flags take no Null any more";
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, iMonth) VALUES ('002', 'x', 1)"_s));
    EXPECT_EQ(count(u"SELECT bDCBZ + bTFBZ FROM WA_WjData WHERE cWjGradeNum = '002'"_s), 0);
    // The trial row of the other category is removed before the close.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjData WHERE cWjGradeNum = '002'"_s));

    ASSERT_EQ(close(bonusAndNote()).kind, MonthEndOutcome::Kind::Closed);
    EXPECT_EQ(row(u"0004"_s, 6, kColumns), (QStringList{u"1500"_s, u"0"_s, QString(), QString(), u"0"_s, u"0"_s}));
}

// (iLastMonth, start period, business month) and what the month-end says.
TEST_P(MonthEndTest, TheMonthFollowsTheLastClosedOneOrTheStart)
{
    struct Case
    {
        int lastMonth, startPeriod, month;
        QString refusal;
    };
    const QString ahead = u"该工资类别业务日期月份超前，请重新选择业务日期！"_s;
    // The month to close is the last closed one plus 1, or the start period while nothing is
    // closed. So 4 allows 5; 3 expects 4, and 5 is ahead; 0 with start 3 allows 3 but not 4. A
    // last closed month equal to the business month is a repeat and has its own message.
    const QList<Case> cases = {{4, 1, 5, {}},
                               {3, 1, 5, ahead},
                               {0, 3, 4, ahead},
                               {0, 3, 3, {}},
                               {5, 1, 5, u"本月已做月结，不能重复处理。"_s}};
    const QString before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lastMonth << "," << c.startPeriod << "," << c.month);
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = ?, dStart_time = ? WHERE cWjGradeNum = '001'"_s,
                                 {c.lastMonth, QDate(2024, c.startPeriod, 1)}));
        // Opened again after the UPDATE, as the login holds its own copy of the last closed month.
        openCategory(u"001"_s, c.month);
        MonthEnd monthEnd(db(), login, login, calendar, &portal);
        // No value means the month may be closed. Such a case stops here without running, which
        // keeps the snapshot comparison at the end valid for the whole loop.
        const std::optional<Message> refused = monthEnd.refusal();
        EXPECT_EQ(refused ? refused->text : QString(), c.refusal);
        if (refused) {
            // run() must refuse on its own with the same text, also when nobody asked refusal()
            // first.
            const MonthEndOutcome out = monthEnd.run({});
            EXPECT_EQ(out.kind, MonthEndOutcome::Kind::Refused);
            EXPECT_EQ(out.message.text, c.refusal);
            if (c.refusal == ahead) {
                EXPECT_EQ(out.message.title, u"工资管理"_s);
            }
        }
    }
    // The cases changed the account row themselves, so the starting values are put back before the
    // comparison.
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 4, dStart_time = ?"_s, {QDate(2024, 1, 1)}));
    EXPECT_EQ(snapshot(), before) << "a refusal writes nothing";
}

TEST_P(MonthEndTest, AnOpenCategoryHoldsThePeriodBackButTheSummaryCategoryNever)
{
    // Both categories stand at April like 001, so after the first close both are one month behind
    // it.
    for (const QString& other : {u"998"_s, u"999"_s})
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, iLastMonth, iLastYear) "
                                 "VALUES (?, ?, 4, 2024)"_s,
                                 {other, other}));
    // '999' lags: the period stays open and the portal keeps 4.
    portal.value = 4;
    // The category's own close succeeds although the period cannot follow yet.
    ASSERT_EQ(close(std::nullopt).kind, MonthEndOutcome::Kind::Closed);
    EXPECT_EQ(count(u"SELECT bflag_WA FROM GL_mend WHERE iperiod = 5"_s), 0);
    EXPECT_EQ(portal.value, 4);
    EXPECT_TRUE(portal.told.isEmpty());

    // Only '998' lags: the period closes.
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 4 WHERE cWjGradeNum = '001'"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 5 WHERE cWjGradeNum = '999'"_s));
    openCategory(u"001"_s, 5);
    const MonthEndOutcome out = close(std::nullopt);
    EXPECT_TRUE(out.periodClosed);
    EXPECT_EQ(count(u"SELECT bflag_WA FROM GL_mend WHERE iperiod = 5"_s), 1);
    EXPECT_EQ(portal.value, 5);
}

TEST_P(MonthEndTest, AMonthOfTransferredPersonsCopiesNothingAndIsStillClosedWithTheChoiceStored)
{
    // All of May's persons are now transferred, while the summary still counts them.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET bDCBZ = 1 WHERE iMonth = 5"_s));
    // Its summary of the persons before they left is no longer the month's.
    EXPECT_EQ(close(bonusAndNote()).kind, MonthEndOutcome::Kind::Refused);
    EXPECT_EQ(count(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s), 4);
    // Summed as the empty month it is.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjHZB WHERE iMonth = 5"_s));
    ASSERT_EQ(close(bonusAndNote()).kind, MonthEndOutcome::Kind::Closed);
    // An empty copy is no failure: the account moves on to May and the choice is stored, one row
    // for the box and two for the items.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 6"_s), 0);
    EXPECT_EQ(count(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s), 5);
    EXPECT_EQ(choice().size(), 3);
}

// What the box and the list store, and what the next dialog loads from it.
TEST_P(MonthEndTest, TheRememberedChoiceFollowsTheBox)
{
    const QString bonus = u"WI%1"_s.arg(itemId(u"奖金"_s));
    const QString overtime = u"WI%1"_s.arg(itemId(u"加班费"_s));
    // Besides the box and one item, category 001 gets LX1, a row of another kind that every case
    // must leave alone. Category 002 gets an item row of its own.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES ('001', ?), ('001', 'SEY'), "
                             "('001', 'LX1'), ('002', ?)"_s,
                             {overtime, overtime}));
    struct Case
    {
        const char* what;
        std::optional<ClearChoice> clear;
        QStringList stored;
    };
    // The cases build on each other, so their order matters: the 奖金 row still expected after the
    // cancelled case was stored by the one before it. In the last case 奖金 is chosen for this
    // close, but with the box cleared no item row is kept and SEN takes the place of SEY.
    const QList<Case> cases = {
        {"ticked with an empty list keeps the old items", ClearChoice{{}, true},
         {u"LX1"_s, u"SEY"_s, overtime}},
        {"ticked with items replaces them", ClearChoice{{itemId(u"奖金"_s)}, true}, {u"LX1"_s, u"SEY"_s, bonus}},
        {"cancelled stores nothing", std::nullopt, {u"LX1"_s, u"SEY"_s, bonus}},
        {"cleared box forgets the items", ClearChoice{{itemId(u"奖金"_s)}, false}, {u"LX1"_s, u"SEN"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the last closed month back to April, without which the second case would be refused
        // as a repeat.
        ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 4 WHERE cWjGradeNum = '001'"_s));
        openCategory(u"001"_s, 5);
        const MonthEndOutcome out = close(c.clear);
        ASSERT_EQ(out.kind, MonthEndOutcome::Kind::Closed) << out.message.text.toStdString();
        EXPECT_EQ(out.message.text, u"月末处理完毕！"_s);
        EXPECT_EQ(choice(), c.stored);
    }
    EXPECT_EQ(choice(u"002"_s), QStringList{overtime}) << "another category's rows are never touched";
    // Cleared, the next dialog starts empty.
    ClosingStore store(db());
    // SEN without item rows is read back as an unticked box and an empty list.
    const wj::Result<ClearZeroLists> lists = ClearZeroLists::load(store, ClearZeroLists::Mode::MonthEnd, u"001"_s);
    ASSERT_OK(lists);
    EXPECT_TRUE(lists->chosen().isEmpty());
    EXPECT_FALSE(lists->keep());
}

TEST_P(MonthEndTest, AStatementFailingHalfWayLeavesEveryTableAsBefore)
{
    // Taken with `false` both times, because the table of the choice no longer exists when the
    // second one is made.
    const QString before = snapshot(false);
    // The choice is stored after the copy: without its table that statement fails.
    ASSERT_TRUE(db().execute(u"DROP TABLE WA_FTInfo"_s));
    const MonthEndOutcome out = close(bonusAndNote());
    // Failed, not Refused: the checks had passed and a statement broke. The message is a fixed
    // first line followed by the database's reason.
    EXPECT_EQ(out.kind, MonthEndOutcome::Kind::Failed);
    EXPECT_TRUE(out.message.text.startsWith(u"月末处理未成功！\n"_s)) << out.message.text.toStdString();
    EXPECT_GT(out.message.text.size(), QString(u"月末处理未成功！\n"_s).size()) << "the database's reason follows";
    EXPECT_EQ(out.message.icon, Message::Icon::Critical);
    // The copy into June had already run when the statement failed, so equal snapshots show that
    // it was rolled back. The login and the portal lie outside the transaction and must not have
    // moved either.
    EXPECT_EQ(snapshot(false), before);
    EXPECT_EQ(login.gGrade.iLastMonth, 4);
    EXPECT_TRUE(portal.told.isEmpty());
}

TEST_P(MonthEndTest, TheConfirmAsksFirstAndStaysOpenOnlyForTheYearEndAndAFailure)
{
    const QString before = snapshot();
    Prompts prompts;
    prompts.answers = {false};
    MonthEnd monthEnd(db(), login, login, calendar, &portal);
    int shown = 0;
    // Stands in for the list dialog. It counts its calls and ticks 奖金 alone, so that 备注 can later
    // show what an item left out looks like.
    const auto chooser = [&](ClearZeroLists& lists) -> std::optional<ClearChoice> {
        ++shown;
        lists.chooseByNames({u"奖金"_s});
        lists.setKeep(true);
        return lists.choice();
    };
    // confirm() returns whether the dialog may close. The No ends it after one question, before
    // the chooser is reached.
    EXPECT_TRUE(monthEnd.confirm(prompts, chooser)) << "No closes the dialog";
    EXPECT_EQ(prompts.asked, QStringList{u"  月末处理之后,本月工资将不许变动!  \n\r  继续月末处理吗？  "_s});
    EXPECT_EQ(snapshot(), before);

    // December follows the last closed month 11, so it is in turn, but the last month belongs to
    // the year-end. The operator is told so without being asked anything, and the dialog stays
    // open.
    login.moveBusinessDate(QDate(2024, 12, 15), 12, 2024);
    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 11 WHERE cWjGradeNum = '001'"_s));
    prompts = {};
    EXPECT_FALSE(monthEnd.confirm(prompts, chooser));
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told.first().text, u"  请做年末处理  "_s);
    EXPECT_TRUE(prompts.asked.isEmpty());

    ASSERT_TRUE(db().execute(u"UPDATE WA_account SET iLastMonth = 4 WHERE cWjGradeNum = '001'"_s));
    // Back to May with the same MonthEnd object, which refers to the login and so sees the new
    // date.
    openCategory(u"001"_s, 5);
    prompts = {};
    // The first Yes is for the close, the second for choosing items to clear.
    prompts.answers = {true, true};
    EXPECT_TRUE(monthEnd.confirm(prompts, chooser));
    // One call in all: neither the No nor the December attempt opened the chooser.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(prompts.asked.last(), u"  是否选择清零项？  "_s);
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told.first().text, u"月末处理完毕！"_s);
    EXPECT_EQ(row(u"0001"_s, 6, {u"奖金"_s, u"备注"_s}), (QStringList{u"0"_s, u"五月"_s}));
}

// Two workstations on one account, both logged on while May was open: the
// copy of the category each took at log-on says May is open. PC-A closes May
// and types June's 奖金; PC-B must see May closed at every step.
class TwoWorkstationsTest : public MonthEndTest
{
protected:
    void SetUp() override
    {
        MonthEndTest::SetUp();
        // A skip or fatal failure in the base SetUp ends only that function, so it is checked here
        // before a second connection is opened on a scratch database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(scratch().open(otherDb)) << otherDb.lastError().toStdString();
        login.gcMachine = u"PC-A"_s;
        // Copied while May is still open, and not updated when PC-A closes the month: this is the
        // stale copy that the tests rely on.
        other = login;
        other.gcMachine = u"PC-B"_s;
    }
    // PC-A's whole step: May closed, June's 奖金 of 张一 typed as 5000.
    void closeMayOnA()
    {
        MonthEnd monthEnd(db(), login, login, calendar, &portal);
        ASSERT_EQ(monthEnd.run({}).kind, MonthEndOutcome::Kind::Closed);
        // 5000 is neither May's 500 nor a cleared 0, so a second copy of May over June would be
        // seen at once.
        setValues(u"0001"_s, 6, {{u"奖金"_s, 5000}});
    }
    // PC-B's change window on May, as its log-on copy describes the month.
    wj::payroll::ChangeWindowContext contextOnB() const
    {
        wj::payroll::ChangeWindowContext c;
        c.category = u"001"_s;
        c.month = other.giMonth;
        c.accYear = other.giAccYear;
        // Taken from the stale copy on purpose: even after PC-A's close it still names April as
        // the last closed month.
        c.lastMonth = other.gGrade.iLastMonth;
        c.lastYear = other.gGrade.iLastYear;
        return c;
    }

    wj::db::SuiteDatabase otherDb;
    wj::shell::LoginContext other;
};

TEST_P(TwoWorkstationsTest, AMonthClosedElsewhereTakesNoSaveNoCalculationAndNoSecondMonthEnd)
{
    // PC-B's window opened before the month-end: its save meets the closed month.
    wj::payroll::ChangeWindowData openBefore(otherDb, contextOnB());
    // Opened as editable while May is open; the save below has to find out for itself that this no
    // longer holds.
    ASSERT_OK(openBefore.OpenWindowData());
    ASSERT_TRUE(openBefore.editable());
    // The helper's ASSERTs end only the helper, so this wrapper is what stops the test if PC-A's
    // close fails.
    ASSERT_NO_FATAL_FAILURE(closeMayOnA());
    const wj::payroll::CellWriter::Result saved =
        wj::payroll::CellWriter(openBefore).SaveNumberValue(u"奖金"_s, u"3500"_s, u"0001"_s);
    EXPECT_EQ(saved.outcome, wj::payroll::CellWriter::Outcome::Refused);
    EXPECT_EQ(saved.message, u"本月已做月结，不能重复处理。"_s);
    EXPECT_EQ(row(u"0001"_s, 5, {u"奖金"_s}), QStringList{u"500"_s});

    // Opened after it: a view of the closed month.
    wj::payroll::ChangeWindowData openAfter(otherDb, contextOnB());
    // The context is as stale as before, so the read-only state can only come from what the window
    // finds in the database.
    ASSERT_OK(openAfter.OpenWindowData());
    EXPECT_TRUE(openAfter.IsViewData());

    // The calculation of May refuses before it writes.
    const QString before = snapshot();
    const wj::payroll::CalcResult calculated =
        wj::payroll::CalcEngine(otherDb, {u"001"_s, 5, QDate(2024, 5, 20), {}, {}}).CalculateByFormulas();
    EXPECT_FALSE(calculated.ok);
    ASSERT_TRUE(calculated.message);
    EXPECT_EQ(calculated.message->text, u"本月已做月结，不能重复处理。"_s);

    // The month-end of May again: refused, June as PC-A typed it.
    MonthEnd again(otherDb, other, other, calendar, &portal);
    const MonthEndOutcome out = again.run({});
    EXPECT_EQ(out.kind, MonthEndOutcome::Kind::Refused);
    EXPECT_EQ(out.message.text, u"本月已做月结，不能重复处理。"_s);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(row(u"0001"_s, 6, {u"奖金"_s}), QStringList{u"5000"_s});
    // Even a refused run refreshes the login: the copy went in with 4 and comes out with 5.
    EXPECT_EQ(other.gGrade.iLastMonth, 5) << "PC-B's copy brought up to the database";
}

// PC-B's month-end passed its checks and asks its question; while it is open,
// PC-A closes May and types June. PC-B's Yes must close nothing.
TEST_P(TwoWorkstationsTest, AMonthEndWhoseMonthWasClosedWhileItAskedClosesNothing)
{
    struct Racing : Prompts
    {
        bool ask(const QString& text) override
        {
            // The callback is emptied before it is called, so PC-A's close happens during the
            // first question and is not repeated at the second.
            if (meanwhile)
                std::exchange(meanwhile, {})();
            return Prompts::ask(text);
        }
        std::function<void()> meanwhile;
    } prompts;
    // Yes to closing the month, No to choosing items, which is why confirm() can be given an empty
    // chooser.
    prompts.answers = {true, false};
    prompts.meanwhile = [this] { closeMayOnA(); };
    MonthEnd monthEnd(otherDb, other, other, calendar, &portal);
    // The refusal closes the dialog too; only the year-end hint and a failure leave it open.
    EXPECT_TRUE(monthEnd.confirm(prompts, {}));
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told.first().text, u"本月已做月结，不能重复处理。"_s);
    EXPECT_EQ(row(u"0001"_s, 6, {u"奖金"_s}), QStringList{u"5000"_s}) << "June as PC-A typed it";
    EXPECT_EQ(count(u"SELECT iLastMonth FROM WA_account WHERE cWjGradeNum = '001'"_s), 5);
    // The three rows of PC-A's copy, for 0001, 0002 and 0004; 0003 was transferred.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjData WHERE iMonth = 6"_s), 3);
}

// Tests belong to the fixture they name, so the derived one needs an instantiation of its own and
// does not run the base fixture's tests again.
WJ_INSTANTIATE_DB_TEST(TwoWorkstationsTest);

WJ_INSTANTIATE_DB_TEST(MonthEndTest);

} // namespace
