/*
 * Runs the category summary against a scratch database and reads the results back with SQL. The
 * summary adds up the ticked categories' May rows person by person and writes them as category
 * '998'. Questions are answered from a prepared list, and the prompts object records what was
 * asked and told for the tests to compare. Tests of success check the rows, formulas and settings
 * written for '998'; tests of refusal, overflow and failure compare a snapshot of the module's
 * tables taken before and after the call. The tests share the fixture's small data set, in which
 * persons 0001, 0002 and 0003 occur, so the expected amounts depend on it.
 */
#include "allocation/voucherstore.h"
#include "closing/categorysummary.h"
#include "closing/tests/closingfixture.h"
#include "closing/tests/summaryfixture.h"
#include "payroll/monthgate.h"
#include "platform/db/identifiers.h"
#include "platform/db/transaction.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::closing;
using namespace wj::closing::test;

namespace {

// Asked when the ticked categories differ from the stored ticks, since the formulas of '998' are
// then built anew.
const QString kFormulaQuestion = u"注意：计算公式需要重新设置！"_s;
// Asked when '998' already holds a summary. If the ticks differ as well, this question comes
// before the one about formulas.
const QString kOverwriteQuestion = u"汇总工资类别已有数据，覆盖吗！"_s;

// Answers the OK/Cancel questions from a list and keeps what it was told.
struct SummaryAnswers : SummaryPrompts
{
    // Takes the answers in the order the questions come. With the list used up it answers Cancel,
    // so a question the test did not foresee stops the summary instead of passing unnoticed.
    bool confirm(const QString& text, const QString& title) override
    {
        asked << text;
        titles << title;
        // Runs after the question is recorded and before it is answered, which places a write
        // between the summary's checks and its rebuild.
        if (whileAsking)
            whileAsking();
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    void tell(const Message& message) override { told << message; }
    // Keeps the message in the same list as tell() does, so a test counts messages in one place;
    // the help list stays empty unless a conflict was reported.
    void conflict(const Message& message, int helpContext) override
    {
        told << message;
        help << helpContext;
    }
    // Keeps the order of the states: a finished summary leaves true, false, and one stopped at a
    // check or a question leaves nothing.
    void busy(bool on) override { busyStates << on; }
    QList<bool> answers;
    QStringList asked, titles;
    QList<Message> told;
    QList<int> help;
    QList<bool> busyStates;
    // Runs while a question is open.
    std::function<void()> whileAsking;
};

class CategorySummaryTest : public SummaryTest
{
protected:
    // Starts each run with fresh prompts and a new CategorySummary, so what is checked afterwards
    // belongs to the last call. The reset also clears whileAsking; a test that needs the hook must
    // call confirm() itself.
    CategorySummary::Outcome sum(const QStringList& ticked, QList<bool> answers)
    {
        prompts = {};
        prompts.answers = std::move(answers);
        CategorySummary summary(db(), ctx, ctx, registries);
        return summary.confirm(ticked, prompts);
    }
    // A '998' payroll row's values by item id, Null as "null"; 10 is the text item.
    QStringList summaryRow(const QString& person, const QList<int>& items)
    {
        // The columns are joined in the order of the ids given, and the values come back in that
        // same order, so an expected list reads like the item list passed in.
        QStringList columns;
        for (int id : items)
            columns << db::ident::itemColumn(id);
        const db::Rows r = rows(u"SELECT "_s + columns.join(u", "_s)
                                    + u" FROM WA_WjData WHERE cWjGradeNum = '998' AND iMonth = 5 AND cPsn_Num = ?"_s,
                                {person});
        QStringList out;
        // Without exactly one row the count itself is returned, such as "rows: 0", so that a
        // missing or doubled row shows up in the failed comparison and first() is not called on an
        // empty result.
        if (r.size() != 1)
            return {u"rows: "_s + QString::number(r.size())};
        // Null is kept apart from zero: a withheld tax left unset reads "null", while deductions
        // that come to nothing read "0.00".
        for (int i = 0; i < items.size(); ++i) {
            const QVariant& v = r.first().at(i);
            out << (v.isNull() ? u"null"_s : items[i] == 10 ? v.toString() : QString::number(v.toDouble(), 'f', 2));
        }
        return out;
    }
    // Gives each formula of '998' as item:formula:number, ordered by number, so one comparison
    // covers both the texts and the order of calculation.
    QStringList formulas()
    {
        QStringList out;
        for (const auto& r : rows(u"SELECT iWjItem_id, cWjItemFormula, iFormulaNum FROM WA_Formula "
                                  "WHERE cWjGradeNum = '998' ORDER BY iFormulaNum"_s))
            out << r[0].toString() + u':' + r[1].toString() + u':' + r[2].toString();
        return out;
    }
    SummaryAnswers prompts;
};

// Item ids: 1 应发合计, 2 扣款合计, 3 实发合计, 4 本月扣零, 6 代扣税, 7 基本工资, 9 房租, 10 备注.
TEST_P(CategorySummaryTest, SumsEachPersonIntoTheSummaryCategoryWithTheWithheldTaxPutBack)
{
    // Gives the listing a category it has to leave out; the two entries expected below are 001 and
    // 002.
    exec(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName) VALUES ('999', '演示')"_s);
    const Result<QList<SummaryCategory>> listed = CategorySummary(db(), ctx, ctx, registries).categories();
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 2) << "'998' and '999' are never listed";
    EXPECT_FALSE(listed->at(0).ticked);
    EXPECT_TRUE(listed->at(1).ticked) << "ticked from bHZGrade";

    // 001 was listed unticked, so ticking both changes the stored ticks and brings up the formula
    // question. One answer is enough, as '998' has no rows yet.
    ASSERT_EQ(sum({u"001"_s, u"002"_s}, {true}), CategorySummary::Outcome::Summed)
        << (prompts.told.isEmpty() ? std::string() : prompts.told.first().text.toStdString());
    EXPECT_EQ(prompts.asked, QStringList{kFormulaQuestion}) << "001's tick changed, nothing to overwrite";
    EXPECT_EQ(prompts.titles, QStringList{u"工资类别汇总-(工资类别：原始数据)"_s});
    EXPECT_TRUE(prompts.told.isEmpty()) << "no message reports success";
    EXPECT_EQ(prompts.busyStates, (QList<bool>{true, false}));

    const QList<int> items{7, 1, 2, 3, 6, 4, 10};
    // 002's 代扣税 20 is not added back: 002 does not withhold tax.
    EXPECT_EQ(summaryRow(u"0001"_s, items),
              (QStringList{u"4000.00"_s, u"4000.00"_s, u"0.00"_s, u"4000.00"_s, u"null"_s, u"0.40"_s, u"一类"_s}));
    // Person 0002's deductions are the rent of 10 alone, so the net pay is 800 - 10 = 790.
    EXPECT_EQ(summaryRow(u"0002"_s, {7, 2, 3, 9}),
              (QStringList{u"800.00"_s, u"10.00"_s, u"790.00"_s, u"10.00"_s}));
    EXPECT_EQ(summaryRow(u"0003"_s, {7}), QStringList{u"rows: 0"_s}) << "a stopped row takes no part";
    EXPECT_EQ(rows(u"SELECT cDept_Num, iYear, iMonth FROM WA_WjData WHERE cWjGradeNum = '998' AND cPsn_Num = '0001'"_s),
              (db::Rows{{u"01"_s, 2024, 5}}));

    // The totals of every number item equal the active rows' sums, the tax of
    // the taxed category moved from the deductions to the net pay with the small change.
    for (const auto& r : rows(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE iSetWjItemStyle = 0"_s)) {
        // Item 6, the tax, is left out of the comparison: the summary does not carry it over as a
        // sum, as the null in 0001's row above shows.
        const int id = r[0].toInt();
        if (id == 6)
            continue;
        const QString c = db::ident::itemColumn(id);
        QString expected = u"SUM("_s + c + u')';
        // The tax withheld in 001 leaves the deductions here and is added to the net pay below, so
        // the two totals still agree with each other. ELSE 0 lets 002's rows count as zero in this
        // correction.
        if (id == 2)
            expected += u" - SUM(CASE WHEN cWjGradeNum = '001' THEN F_6 ELSE 0 END)"_s;
        // The net pay also takes back the small change of item 4, from both categories.
        if (id == 3)
            expected += u" + SUM(CASE WHEN cWjGradeNum = '001' THEN F_6 ELSE 0 END) + SUM(F_4)"_s;
        // The source is limited to May's rows with neither flag set, the same rows the summary
        // takes. A column that is null throughout gives a null sum, which reads as 0 on both
        // sides.
        const double source = db().scalar(u"SELECT "_s + expected
                                              + u" FROM WA_WjData WHERE cWjGradeNum IN ('001', '002') AND iMonth = 5 "
                                                "AND bTFBZ = 0 AND bDCBZ = 0"_s)
                                  .valueOr()
                                  .toDouble();
        const double total =
            db().scalar(u"SELECT SUM("_s + c + u") FROM WA_WjData WHERE cWjGradeNum = '998'"_s).valueOr().toDouble();
        // Both totals arrive as doubles, so they are compared within a tolerance well below one
        // cent.
        EXPECT_NEAR(total, source, 0.001) << "item " << id;
    }

    // Every person of the ticked categories, from the lowest category; every department; the items but the small change.
    EXPECT_EQ(rows(u"SELECT cPsn_Num, cPsn_Name, cDept_num FROM WA_psn WHERE cWjGradeNum = '998' ORDER BY cPsn_Num"_s),
              (db::Rows{{u"0001"_s, u"张三"_s, u"01"_s}, {u"0002"_s, u"李四"_s, u"02"_s}, {u"0003"_s, u"王五"_s, u"02"_s}}));
    // 0003 has no payroll row in the summary but does stand in its person list: the stopped flag
    // keeps out the amounts, not the person.
    EXPECT_EQ(rows(u"SELECT cDept_Num FROM WA_Dept WHERE cWjGradeNum = '998' ORDER BY cDept_Num"_s),
              (db::Rows{{u"01"_s}, {u"02"_s}}));
    // The order is numbered afresh without a gap: with item 4 left out, item 6 takes place 4 and
    // item 10 ends at place 8.
    EXPECT_EQ(rows(u"SELECT iWjItem_id, iOrder FROM WA_WjItem WHERE cWjGradeNum = '998' ORDER BY iOrder"_s),
              (db::Rows{{1, 1}, {2, 2}, {3, 3}, {6, 4}, {7, 5}, {8, 6}, {9, 7}, {10, 8}}));

    EXPECT_EQ(formulas(), (QStringList{u"1:基本工资+奖金:0"_s, u"2:代扣税+房租:1"_s, u"3:应发合计-扣款合计:2"_s}));
    // The confirmed ticks are stored: 001 was unticked when the categories were listed.
    EXPECT_EQ(ticks(), (QStringList{u"001"_s, u"002"_s}));
    const db::Rows account = rows(u"SELECT cWjGradeName, bBank, bMinus_tax, dStart_time, bInteger, iInteger_DW, "
                                  "iLastMonth, iLastYear, bHZGrade FROM WA_account WHERE cWjGradeNum = '998'"_s);
    ASSERT_EQ(account.size(), 1);
    EXPECT_EQ(account[0][0].toString(), u"汇总工资类别"_s);
    EXPECT_EQ(account[0][1].toInt(), 1);
    EXPECT_EQ(account[0][2].toInt(), 1);
    EXPECT_EQ(account[0][3].toDate(), QDate(2024, 1, 15)) << "January of the business year on the business day";
    // The month before the one summed, 5 - 1 = 4, so that May is the open month of '998'.
    EXPECT_EQ(account[0][6].toInt(), 4);
    EXPECT_EQ(account[0][7].toInt(), 2024);
    EXPECT_EQ(account[0][8].toInt(), 0);
    // Currency and person number length can be taken from 001 because categories that differ in
    // either are refused before anything is written.
    EXPECT_EQ(rows(u"SELECT cMoney, iPsn_len FROM WA_account WHERE cWjGradeNum = '998'"_s),
              rows(u"SELECT cMoney, iPsn_len FROM WA_account WHERE cWjGradeNum = '001'"_s));

    // The default rows.
    EXPECT_EQ(rows(u"SELECT iJT_ID, iPlusMinus, iWjItem_id FROM WA_FT_Sum WHERE cWjGradeNum = '998' ORDER BY iJT_ID"_s),
              (db::Rows{{1, 1, 3}, {2, 1, 3}, {3, 1, 3}, {4, 1, 3}}));
    EXPECT_EQ(rows(u"SELECT cSD_article, iWjItem_id, yOutlay, yOutPluslay FROM WA_SDS_p WHERE cWjGradeNum = '998'"_s)
                  .size(),
              1);
    const db::Rows brackets = rows(u"SELECT iSL_id, yMin_level, yMax_level, iSL, ySSKCS FROM WA_SDS_SL "
                                   "WHERE cWjGradeNum = '998' ORDER BY iSL_id"_s);
    // Rows are read in bracket order, so index 1 is the second bracket and index 8 the ninth and
    // last.
    ASSERT_EQ(brackets.size(), 9);
    EXPECT_EQ(brackets[1][1].toInt(), 500);
    EXPECT_EQ(brackets[8][2].toInt(), 0) << "the last bracket has no upper limit";
    EXPECT_EQ(brackets[8][4].toInt(), 15375);
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM WA_SelectMoney WHERE cWjGradeNum = '998' AND bSave = 1"_s).valueOr().toInt(), 13);
    // The twelve state rows start as neither calculated nor summed: a new summary has to be
    // calculated and summed in its own right before vouchers are made from it.
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM WA_State WHERE cWjGradeNum = '998' AND bCalBZ = 0 AND bSumBZ = 0"_s)
                  .valueOr()
                  .toInt(),
              12);
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM WA_WjHZB WHERE cWjGradeNum = '998'"_s).valueOr().toInt(), 0);
}

TEST_P(CategorySummaryTest, SummingAgainWithTheSameTicksKeepsTheFormulasAndTheTaxParametersAndRebuildsTheRows)
{
    ASSERT_EQ(sum({u"001"_s, u"002"_s}, {true}), CategorySummary::Outcome::Summed);
    // These edits stand for what a user may change between two summaries. The formula and the tax
    // parameter have to survive the second run, while the amount changed in 001 has to reach the
    // summary.
    exec(u"UPDATE WA_Formula SET cWjItemFormula = '基本工资' WHERE cWjGradeNum = '998' AND iWjItem_id = 1"_s);
    exec(u"UPDATE WA_SDS_p SET yOutlay = 3500 WHERE cWjGradeNum = '998'"_s);
    exec(u"UPDATE WA_WjData SET F_7 = 3100 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s);
    // A row of April in '998', to show that the rebuild of May clears its own month and no other.
    exec(u"INSERT INTO WA_WjData (cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iMonth, F_7) "
         "VALUES ('998', '0001', '张三', 2024, 4, 77)"_s);
    // Read after the edit, so the comparison below covers the changed formula and not the one the
    // first summary built.
    const QStringList before = formulas();

    ASSERT_EQ(sum({u"001"_s, u"002"_s}, {true}), CategorySummary::Outcome::Summed);
    EXPECT_EQ(prompts.asked, QStringList{kOverwriteQuestion}) << "no formula question with the same ticks";
    EXPECT_EQ(formulas(), before);
    EXPECT_EQ(db().scalar(u"SELECT yOutlay FROM WA_SDS_p WHERE cWjGradeNum = '998'"_s).valueOr().toInt(), 3500);
    // 3100 from 001 and 1000 from 002 make 4100; a total added onto the old summary would be
    // larger.
    EXPECT_EQ(summaryRow(u"0001"_s, {7}), QStringList{u"4100.00"_s});
    // Two rebuilt rows of May, for 0001 and 0002, and the April row: 2 + 1 = 3.
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM WA_WjData WHERE cWjGradeNum = '998'"_s).valueOr().toInt(), 3)
        << "the rows of month 4 stay";
    // Still four rows: the defaults are not added a second time.
    EXPECT_EQ(db().scalar(u"SELECT COUNT(*) FROM WA_FT_Sum WHERE cWjGradeNum = '998'"_s).valueOr().toInt(), 4);
}

// '998' read as 工资分摊 reads it (its stamp first), then rebuilt from a
// changed 001 and calculated and summed again: its months' generations go
// on from where they were, so 制单 of the view read before is refused.
TEST_P(CategorySummaryTest, AViewOfTheSummaryReadBeforeItsRebuildIsNotBooked)
{
    const shell::MonthScope may{u"998"_s, 5, 2024};
    ASSERT_EQ(sum({u"001"_s, u"002"_s}, {true}), CategorySummary::Outcome::Summed);
    wj::test::markCalculatedAndSummed(db(), u"998"_s, 5);
    const Result<payroll::MonthStamp> read = payroll::monthStamp(db(), may);
    ASSERT_OK(read);
    // The generation is dereferenced further down, so the test has to stop here if the stamp
    // carries none.
    ASSERT_TRUE(read->generation);

    // Raises 0001's total from 3000 + 1000 = 4000 to 4000 + 1000 = 5000, so the view read before
    // now shows an outdated amount.
    exec(u"UPDATE WA_WjData SET F_7 = 4000 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s);
    ASSERT_EQ(sum({u"001"_s, u"002"_s}, {true}), CategorySummary::Outcome::Summed);
    ASSERT_EQ(summaryRow(u"0001"_s, {7}), QStringList{u"5000.00"_s});
    // The rebuilt month is calculated and summed again, so that vouchMonth() accepts it and the
    // refusal below comes from the old stamp alone.
    wj::test::markCalculatedAndSummed(db(), u"998"_s, 5);

    db::Transaction booking(db());
    const Result<payroll::VouchedMonth> vouched = payroll::vouchMonth(booking, may);
    ASSERT_OK(vouched);
    // Were the state rows written anew with their count restarted, the rebuilt month could reach
    // the old generation again, and the outdated view would pass as current.
    EXPECT_GT(vouched->generation(), *read->generation) << "the generation goes on";
    const Status covered = vouched->covers(*read, allocation::VoucherStore::changedText());
    ASSERT_TRUE(covered.is(ErrorKind::Refused));
    EXPECT_EQ(covered.error().text(), u"本月工资数据已改变，请重新进行工资分摊。"_s);
}

TEST_P(CategorySummaryTest, ARowChangedWhileAQuestionIsOpenIsSummedAsChanged)
{
    // 0001's 基本工资 is 3000 in 001 and 1000 in 002; the change comes after
    // the checks have read the month, before the rebuild.
    db::SuiteDatabase other;
    // A second connection to the same database, so its write is committed independently of the
    // connection the summary runs on.
    ASSERT_TRUE(scratch().open(other));
    const QString change = u"UPDATE WA_WjData SET F_7 = ? WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s;
    const struct
    {
        const char* name;
        db::SuiteDatabase* writer;
        int value;
    } cases[] = {{"another connection's commit", &other, 3100}, {"this connection's write", &db(), 3200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts = {};
        // Each pass asks one question: the first about the formulas, the second about overwriting
        // what the first wrote. The second answer is a spare.
        prompts.answers = {true, true};
        // The other connection's write can get through only if the summary holds no write lock on
        // the row while its question is open.
        prompts.whileAsking = [&] { EXPECT_TRUE(c.writer->execute(change, {c.value}).ok); };
        CategorySummary summary(db(), ctx, ctx, registries);
        // Calls confirm() directly because sum() would reset the prompts and lose the hook.
        ASSERT_EQ(summary.confirm({u"001"_s, u"002"_s}, prompts), CategorySummary::Outcome::Summed);
        // Shows that a question was opened and the hook therefore ran; otherwise the amount below
        // would prove nothing about the change.
        ASSERT_FALSE(prompts.asked.isEmpty());
        // 002 adds its 1000 to the changed amount: 3100 gives 4100.00 and 3200 gives 4200.00.
        // Amounts kept from the checks would give 4000.00.
        EXPECT_EQ(summaryRow(u"0001"_s, {7}), QStringList{QString::number(c.value + 1000) + u".00"_s});
    }
}

TEST_P(CategorySummaryTest, AdditionsReaching256BytesLeaveTheSummaryWithoutFormulas)
{
    // An older formula in '998', so the empty list below also shows that existing formulas are
    // removed and not just that none are added.
    exec(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES ('998', 1, '奖金', 0)"_s);
    // Twelve additions of 20 bytes each: with 基本工资+奖金 the sum passes 255 bytes.
    for (int n = 0; n < 12; ++n) {
        // Each name is nine characters and one that differs, 20 bytes at two per character.
        // 基本工资+奖金 takes 13 bytes and each addition 21 with its plus sign: eleven give 244, which
        // still fits, and twelve give 265.
        const int id = 100 + n;
        exec(u"INSERT INTO WA_WjtblSet (iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
             "iSetWjItemProp) VALUES (?, ?, 0, 10, 2, 0)"_s,
             {id, QString(u"加项目加项目加项目"_s + QChar(u'甲' + n))});
        ASSERT_TRUE(db().addColumn(u"WA_WjData"_s, db::ColumnDef::amount(db::ident::itemColumn(id), 2)));
    }
    ASSERT_EQ(sum({u"001"_s}, {true}), CategorySummary::Outcome::Summed);
    EXPECT_TRUE(formulas().isEmpty());
    // Leaving out the formulas does not stop the summary: 001's amount is still written.
    EXPECT_EQ(summaryRow(u"0001"_s, {7}), QStringList{u"3000.00"_s});
}

// What each refusal shows; every one writes nothing.
struct Refusal
{
    const char* name;
    // Run after the earlier summary when there is one, so a case can alter what that summary left
    // behind.
    QStringList setup;      // statements before
    bool summedBefore;      // a summary of both categories first
    QStringList ticked;
    QList<bool> answers;
    QString message;        // told; empty when none
    int help;               // the conflict's help page, 0 for none
    QString title;
    // Compared in full: an empty list also requires that the refusal comes before any question is
    // put.
    QStringList asked;
};

// Takes over sum() and the prompts from the class above; the tests registered for that class are
// not run again under this name.
class SummaryRefusalTest : public CategorySummaryTest
{};

TEST_P(SummaryRefusalTest, EachRefusalOrCancelLeavesEverythingAsItWas)
{
    const QString caption = u"工资类别汇总-(工资类别：原始数据)"_s;
    const QString moduleTitle = u"工资管理"_s;
    const QStringList both{u"001"_s, u"002"_s};
    // In the cancelling case 0001 has 0.1 + 0.2 and 0002 has -0.3: no amount involved is zero, yet
    // the total is. Added as binary doubles these leave a tiny remainder, so the case also
    // requires the total to be reckoned as decimals. The flagged case spares 0003 because that row
    // is already stopped. The last two cases reach one question each: the same ticks over an
    // existing summary ask about overwriting, and 001 alone without a summary asks about the
    // formulas.
    const QList<Refusal> cases = {
        {"nothing ticked", {}, false, {}, {}, {}, 0, {}, {}},
        {"currency", {u"UPDATE WA_account SET cMoney = '美元' WHERE cWjGradeNum = '002'"_s}, false, both, {},
         u"所选工资类别人员编号长度、币别必须一致"_s, 0, caption, {}},
        {"person number length", {u"UPDATE WA_account SET iPsn_len = 6 WHERE cWjGradeNum = '002'"_s}, false, both,
         {}, u"所选工资类别人员编号长度、币别必须一致"_s, 0, caption, {}},
        {"only zeros",
         {u"UPDATE WA_WjData SET F_1 = 0, F_2 = 0, F_3 = 0, F_4 = 0, F_5 = 0, F_6 = NULL, F_7 = 0, F_8 = 0, F_9 = 0"_s},
         false, both, {}, u"所选工资类别中无数据"_s, 0, caption, {}},
        {"sums that cancel out",
         {u"UPDATE WA_WjData SET F_1 = 0, F_2 = 0, F_3 = 0, F_4 = 0, F_5 = 0, F_6 = NULL, F_7 = 0, F_8 = 0, F_9 = 0"_s,
          u"UPDATE WA_WjData SET F_7 = 0.1 WHERE cWjGradeNum = '001' AND cPsn_Num = '0001'"_s,
          u"UPDATE WA_WjData SET F_7 = 0.2 WHERE cWjGradeNum = '002' AND cPsn_Num = '0001'"_s,
          u"UPDATE WA_WjData SET F_7 = -0.3 WHERE cWjGradeNum = '002' AND cPsn_Num = '0002'"_s},
         false, both, {}, u"所选工资类别中无数据"_s, 0, caption, {}},
        {"only flagged persons", {u"UPDATE WA_WjData SET bTFBZ = 1 WHERE cPsn_Num <> '0003'"_s}, false, both, {},
         u"所选工资类别中无数据"_s, 0, caption, {}},
        {"one number two names",
         {u"UPDATE WA_WjData SET cPsn_Name = '张三丰' WHERE cWjGradeNum = '002' AND cPsn_Num = '0001'"_s}, false, both,
         {}, u"所选工资类别中有人员编号相同人员姓名\r不同的情况，不允许汇总！"_s, 36110001, caption, {}},
        {"two departments",
         {u"UPDATE WA_WjData SET cDept_Num = '02' WHERE cWjGradeNum = '002' AND cPsn_Num = '0001'"_s}, false, both, {},
         u"所选工资类别中有人员编号、人员姓名相同\r部门不同的情况，不允许汇总！"_s, 36110003, caption, {}},
        {"one bank account two numbers", {u"UPDATE WA_psn SET i_id = 1, cAccount = '6222'"_s}, false, both, {},
         u"所选工资类别中有同一银行，账号相同\r人员编号不同的情况，不允许汇总！"_s, 36110002, caption, {}},
        {"vouchers of the summary not reversed",
         {u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, iYear, iMonth, iAccMonth) VALUES ('998', '1', 2024, 5, 5)"_s},
         true, both, {}, u"已制单月份不能进行工资类别汇总!"_s, 0, moduleTitle, {}},
        {"overwrite cancelled", {}, true, both, {false}, {}, 0, {}, {kOverwriteQuestion}},
        {"formula question cancelled", {}, false, {u"001"_s}, {false}, {}, 0, {}, {kFormulaQuestion}},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        // The case runs inside a transaction that is rolled back at its end, so neither its setup
        // nor an earlier summary reaches the next case.
        ASSERT_TRUE(db().begin().ok());
        if (c.summedBefore) {
            ASSERT_EQ(sum(both, {true}), CategorySummary::Outcome::Summed);
        }
        for (const QString& sql : c.setup)
            exec(sql);
        // Taken after the setup and the earlier summary, so a difference can come only from the
        // call under test.
        const QStringList before = moduleTables(db());
        // sum() clears the prompts first, so the question asked by an earlier summary is not
        // counted here.
        EXPECT_EQ(sum(c.ticked, c.answers), CategorySummary::Outcome::Stopped);
        EXPECT_EQ(prompts.asked, c.asked);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.told.isEmpty());
        } else {
            ASSERT_EQ(prompts.told.size(), 1);
            EXPECT_EQ(prompts.told[0].text, c.message);
            EXPECT_EQ(prompts.told[0].icon, Message::Icon::Critical);
            EXPECT_EQ(prompts.told[0].title, c.title);
            // A plain refusal must not open a help page; a conflict must name exactly its own.
            EXPECT_EQ(prompts.help, c.help ? QList<int>{c.help} : QList<int>{});
        }
        // The busy state begins after the checks and questions, so a stopped run does not touch
        // it.
        EXPECT_TRUE(prompts.busyStates.isEmpty());
        EXPECT_EQ(moduleTables(db()), before);
        ASSERT_TRUE(db().rollback().ok());
    }
}

TEST_P(CategorySummaryTest, AnOverflowLeavesThePreviousSummaryFormulasTicksAndDefaultsAsTheyWere)
{
    // Summed from 001 alone, so that ticking both later changes the ticks and also finds rows to
    // overwrite.
    ASSERT_EQ(sum({u"001"_s}, {true}), CategorySummary::Outcome::Summed);
    exec(u"UPDATE WA_WjtblSet SET iSetWjItemLenth = 8 WHERE cSetWjItemName = '奖金'"_s);
    calculatedAsTheyStand();
    // 60000 fits the width of 8 in each category, but 0001's total of 120000 exceeds 99999.99; the
    // overflow lies in the sum and not in a source row.
    exec(u"UPDATE WA_WjData SET F_8 = 60000 WHERE cPsn_Num = '0001' AND cWjGradeNum IN ('001', '002')"_s);
    const QStringList before = moduleTables(db());

    // Both questions are agreed to, so the run gets as far as the rebuild. Outcome Overflow,
    // unlike Stopped, means that it failed there.
    EXPECT_EQ(sum({u"001"_s, u"002"_s}, {true, true}), CategorySummary::Outcome::Overflow);
    EXPECT_EQ(prompts.asked, (QStringList{kOverwriteQuestion, kFormulaQuestion}));
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_EQ(prompts.told[0], (Message{u"工资项目[奖金]数据溢出。\r工资类别汇总失败！"_s, Message::Icon::Critical,
                                        u"工资管理"_s}));
    // New ticks and formulas belong to the same unit of work as the rows: keeping them without the
    // rows would leave '998' described by categories it was not summed from.
    EXPECT_EQ(moduleTables(db()), before);
}

TEST_P(CategorySummaryTest, ASumOverflowsOneUnitPastItsWidthEitherWay)
{
    // 奖金 of width 8 with 2 decimals holds up to 99999.99 either way; 0001 is in both categories.
    exec(u"UPDATE WA_WjtblSet SET iSetWjItemLenth = 8 WHERE cSetWjItemName = '奖金'"_s);
    calculatedAsTheyStand();
    // 50000 + 49999.99 = 99999.99 just fits, and 50000 + 50000 = 100000.00 is one cent over; the
    // negative pairs mirror this, so the sign takes nothing from the width.
    const struct
    {
        const char* first;
        const char* second;
        CategorySummary::Outcome outcome;
    } cases[] = {{"50000", "49999.99", CategorySummary::Outcome::Summed},
                 {"50000", "50000", CategorySummary::Outcome::Overflow},
                 {"-50000", "-49999.99", CategorySummary::Outcome::Summed},
                 {"-50000", "-50000", CategorySummary::Outcome::Overflow}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " + " + c.second);
        // The amounts are bound as text, so 49999.99 does not pass through a double on its way to
        // the database.
        exec(u"UPDATE WA_WjData SET F_8 = ? WHERE cPsn_Num = '0001' AND cWjGradeNum = '001'"_s, {QString::fromLatin1(c.first)});
        exec(u"UPDATE WA_WjData SET F_8 = ? WHERE cPsn_Num = '0001' AND cWjGradeNum = '002'"_s, {QString::fromLatin1(c.second)});
        // The cases follow one another without a rollback: the first asks about the formulas, the
        // later ones about overwriting. Two answers serve either way, and an unused one is
        // ignored.
        EXPECT_EQ(sum({u"001"_s, u"002"_s}, {true, true}), c.outcome);
        if (c.outcome == CategorySummary::Outcome::Overflow) {
            ASSERT_EQ(prompts.told.size(), 1);
            EXPECT_EQ(prompts.told[0].text, u"工资项目[奖金]数据溢出。\r工资类别汇总失败！"_s);
        }
    }
}

TEST_P(CategorySummaryTest, AFailingStatementRollsBackTheTicksAndFormulasAndTellsTheReason)
{
    // The summary writes the departments of '998' to this table, so without it a statement fails
    // during the rebuild, after the question has been answered.
    ASSERT_TRUE(db().dropTable(u"WA_Dept"_s));
    calculatedAsTheyStand();
    const QStringList before = moduleTables(db());
    EXPECT_EQ(sum({u"001"_s, u"002"_s}, {true}), CategorySummary::Outcome::Failed);
    ASSERT_EQ(prompts.told.size(), 1);
    EXPECT_TRUE(prompts.told[0].text.startsWith(u"工资类别汇总失败！\n"_s)) << prompts.told[0].text.toStdString();
    // The fixed text with its line break is 10 characters long, so anything beyond that is the
    // reason.
    EXPECT_GT(prompts.told[0].text.size(), 10) << "the database's reason follows";
    EXPECT_EQ(prompts.told[0].title, u"工资管理"_s);
    // The snapshot was taken with the table already dropped, so equality means that the failed run
    // left no trace of its own.
    EXPECT_EQ(moduleTables(db()), before);
}

WJ_INSTANTIATE_DB_TEST(CategorySummaryTest);
// A parameterised suite runs only where it is instantiated, so the derived class needs a line of
// its own.
WJ_INSTANTIATE_DB_TEST(SummaryRefusalTest);

} // namespace
