/*
 * Drives the tax rate table dialog against a test database, from cell edits through the checks and
 * the save to the question about recalculating. The fixture hands the dialog pointers to its own
 * store and parameters and a counting callback, so a test reads the effects back from those
 * members and from the database. Messages are scripted: an expectation has to be queued before the
 * call that raises the box, and verify() settles it afterwards. The checks behind OK and the
 * stepping of the deduction are also tested alone, without window or database.
 */
#include "shell/ui/windowhelpers.h"
#include "shell/texthelpers.h"
#include "tax/taxstore.h"
#include "tax/tests/taxfixture.h"
#include "tax/ui/frmsdslb_f.h"
#include "shell/calcstate.h"
#include "testsupport/monthmarks.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::money::Decimal;
using wj::test::ScriptedMessageService;
using Answer = ScriptedMessageService::Answer;
using namespace wj::tax;
using wj::Error;
using wj::Status;

namespace {

// Fails the insert of one level, after the delete and the levels before it ran.
class FailingStore : public RateTableStore
{
public:
    using RateTableStore::RateTableStore;
    // At 0 no insert is refused, since the levels count from 1. A test sets it before OK is
    // clicked.
    int failAt = 0;

protected:
    Status insertBracket(const QString& grade, int level, const BracketRow& row) override
    {
        // The other levels go through to the real insert, so when the error comes back there are
        // real changes in the database that the save has to undo.
        if (level == failAt)
            return Error::database(u"disk full"_s);
        return RateTableStore::insertBracket(grade, level, row);
    }
};

class RateTableTest : public test::TaxDbTest
{
protected:
    // The dialog works on the fixture's store, params and counter through pointers and so must not
    // outlive the test. lastMonth is copied here: a test that wants another value sets it before
    // calling dialog().
    std::unique_ptr<frmSDSLB_f> dialog(QWidget* parent = nullptr)
    {
        RateTableEnv env;
        env.store = &store;
        env.grade = u"001"_s;
        env.month = Month;
        env.lastMonth = lastMonth;
        env.params = &params;
        env.recompute = [this] { ++recomputed; };
        auto d = std::make_unique<frmSDSLB_f>(std::move(env), parent);
        return d;
    }
    // The cell must hold an item: for one without, item() returns null and the call on it would
    // crash.
    QString cell(frmSDSLB_f& d, int r, int c) { return d.grid()->item(r, c)->text(); }
    // Reads through a fresh TaxStore, not the dialog's store, so it shows what the database really
    // holds. The level is left out, which puts the columns one below the grid's: the rate is
    // column 3 in the grid and index 2 here.
    QList<QVariantList> stored()
    {
        QList<QVariantList> out;
        for (const Bracket& b : TaxStore(db()).brackets(u"001"_s).valueOr())
            out.append({b.lower.toString(), b.upper.toString(), b.rate.toString(), b.quickDeduction.toString()});
        return out;
    }
    // Counts the whole table without filter, which is enough as the tests keep one row in it at
    // most.
    int reportRows() { return db().scalar(u"SELECT count(*) FROM WA_SDS"_s).valueOr().toInt(); }

    FailingStore store{m_db};
    TaxReportParams params;
    // One below Month leaves the edited month open; equal to Month it counts as closed.
    int lastMonth = Month - 1;
    int recomputed = 0;
    ScriptedMessageService messages;
};

TEST_P(RateTableTest, LoadsInLevelOrderAndPropagatesAnEditedUpperLimit)
{
    auto d = dialog();
    ASSERT_EQ(d->grid()->rowCount(), 9);
    EXPECT_EQ(cell(*d, 0, 0), u"1"_s);
    EXPECT_EQ(cell(*d, 1, 1), u"500.00"_s);
    EXPECT_EQ(cell(*d, 8, 2), QString()) << "the top bracket has no upper limit";
    EXPECT_EQ(d->findChild<QLineEdit*>(u"txtJS"_s)->text(), u"2000"_s);
    EXPECT_EQ(d->findChild<QLineEdit*>(u"txtFJ"_s)->text(), u"2800"_s);

    // The upper limit of one level and the lower limit of the next must agree, so the edit in row
    // 0 has to rewrite column 1 of row 1.
    d->commitCell(0, 2, u"600"_s);
    EXPECT_EQ(cell(*d, 1, 1), u"600.00"_s);
    messages.expect(kUpperNotAboveLower, Answer::Ok).withTitle(u"个人所得税"_s);
    // Row 1 now starts at 600, so an upper limit of 600 is not above it. After the message the
    // cell gets the lower limit plus one, 601, and row 2 follows with that value.
    d->commitCell(1, 2, u"600"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(cell(*d, 1, 2), u"601.00"_s);
    EXPECT_EQ(cell(*d, 2, 1), u"601.00"_s);
    messages.expect(wj::shell::kNumLenRefusedText, Answer::Ok).withTitle(u"数据超长"_s);
    d->commitCell(3, 3, u"12345678901234"_s);
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(cell(*d, 3, 3), u"20.00"_s) << "a refused value keeps the cell";
    d->show();
    wj::test::screenshot(*d, u"frmSDSLB_f"_s);
}

TEST(RateTableLogicTest, ChecksOfOkInTheirOrder)
{
    // Builds two levels of which the first is sound apart from its upper limit. The second has an
    // empty upper limit, which the last level is allowed.
    const auto rows = [](const QString& upper, const QString& nextLower, const QString& rate, const QString& quick) {
        return QList<BracketRow>{{u"0.00"_s, upper, u"5.00"_s, u"0.00"_s}, {nextLower, QString(), rate, quick}};
    };
    struct Case
    {
        QList<BracketRow> rows;
        std::optional<QString> message;
        int row, column;
    };
    // Row and column name the cell to blame, counted as in the grid; they are unused where no
    // message is expected. The rate limits are inclusive: 0.00 and 100 pass, 100.01 does not.
    const Case cases[] = {
        {rows(u"500.00"_s, u"500.00"_s, u"100"_s, u"0"_s), std::nullopt, 0, 0},
        {rows(u"500.00"_s, u"500.00"_s, u"0.00"_s, u"0"_s), std::nullopt, 0, 0},
        {rows(u"500.00"_s, u"500.00"_s, u"100.01"_s, u"0"_s), u"税率不能大于100%！"_s, 1, 3},
        {rows(u"500.00"_s, u"500.00"_s, QString(), u"0"_s), u"税率不能为空！"_s, 1, 3},
        {rows(u"500.00"_s, u"500.00"_s, u"10"_s, QString()), u"速算扣除数不能为空！"_s, 1, 4},
        {rows(u"500.00"_s, u"501.00"_s, u"10"_s, u"0"_s), u"本级上限值与下级下限值不一致！"_s, 0, 2},
        {rows(u"0.00"_s, u"0.00"_s, u"10"_s, u"0"_s), kUpperNotAboveLower, 0, 2},
        {{{u"0.00"_s, QString(), u"5"_s, u"0"_s}}, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        const auto problem = RateTableLogic::validate(c.rows);
        // Compared first, so that a missing or surplus problem fails here instead of being
        // dereferenced below.
        EXPECT_EQ(problem.has_value(), c.message.has_value());
        if (problem && c.message) {
            EXPECT_EQ(problem->message, *c.message);
            EXPECT_EQ(problem->row, c.row);
            EXPECT_EQ(problem->column, c.column);
        }
    }
    // A step down that would reach zero or less leaves the text alone: 1 would give 0, and 0.5
    // would give -0.5. A fraction survives the step, as 2000.5 becomes 2001.5.
    EXPECT_EQ(RateTableLogic::stepDeduction(u"1"_s, -1), u"1"_s);
    EXPECT_EQ(RateTableLogic::stepDeduction(u"0.5"_s, -1), u"0.5"_s);
    EXPECT_EQ(RateTableLogic::stepDeduction(u"2000"_s, -1), u"1999"_s);
    EXPECT_EQ(RateTableLogic::stepDeduction(u"2000.5"_s, 1), u"2001.5"_s);
}

TEST_P(RateTableTest, OneBracketSavesWithUpperLimitZeroAndNoKeepsTheReport)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, iSD_month) VALUES ('001', '1', ?)"_s, {Month}));
    auto d = dialog();
    // Eight deletions bring nine levels down to one. The ninth click still asks, but the last
    // level stays even after Yes.
    for (int i = 0; i < 9; ++i)
        messages.expect(u"是否删除最末级税率级次？"_s, Answer::Yes);
    for (int i = 0; i < 9; ++i)
        d->cmdDel_Click();
    EXPECT_EQ(d->grid()->rowCount(), 1);
    d->findChild<QLineEdit*>(u"txtJS"_s)->setText(u"3500"_s);
    messages.expect(u"调整税率表后，个人所得税需重新计算。\n是否重新计算个人所得税？"_s, Answer::No)
        .withIcon(ScriptedMessageService::Icon::Question);
    d->cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The remaining level has no upper limit in the grid and is stored with 0 in its place.
    EXPECT_EQ(stored(), (QList<QVariantList>{{u"0"_s, u"0"_s, u"5"_s, u"0"_s}}));
    EXPECT_EQ(reportRows(), 1);
    EXPECT_EQ(recomputed, 0);
    // Answering No only declines the recalculation; the new deduction is already saved and handed
    // to the caller's params.
    EXPECT_EQ(params.myOutlay, Decimal::fromInt(3500));
    EXPECT_EQ(TaxStore(db()).parameters(u"001"_s).valueOr()->outlay, Decimal::fromInt(3500));
}

TEST_P(RateTableTest, YesDeletesTheMonthsReportAndAClosedMonthOnlySaves)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, iSD_month) VALUES ('001', '1', ?)"_s, {Month}));
    {
        auto d = dialog();
        d->cmdAdd_Click();
        // The last level started at 100000 without an upper limit. Adding one closes it at lower
        // limit plus one, 100001, and the new level starts there.
        EXPECT_EQ(cell(*d, 8, 2), u"100001.00"_s);
        EXPECT_EQ(cell(*d, 9, 1), u"100001.00"_s);
        // The checks refuse an empty rate or deduction, so both get a value before OK.
        d->commitCell(9, 3, u"50"_s);
        d->commitCell(9, 4, u"20000"_s);
        messages.expect(wj::test::containsText(u"是否重新计算个人所得税？"_s), Answer::Yes);
        d->cmdOK_Click();
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(reportRows(), 0);
        EXPECT_EQ(recomputed, 1);
    }
    // Two saves: the levels still read back in order.
    ASSERT_EQ(stored().size(), 10);
    // With ten levels a text order would put level 10 right after level 1; the tenth entry
    // starting at 100001 rules that out.
    EXPECT_EQ(stored()[8][0], u"100000"_s);
    EXPECT_EQ(stored()[9][0], u"100001"_s);
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, iSD_month) VALUES ('001', '1', ?)"_s, {Month}));
    // Has to precede dialog(), which copies it. The closed month gets a plain message instead of
    // the question, and its report row stays.
    lastMonth = Month;
    auto closed = dialog();
    messages.expect(u"工资数据已结转，个人所得税不允许重新计算！"_s, Answer::Ok);
    closed->cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(reportRows(), 1);
    EXPECT_EQ(stored().size(), 10);
}

TEST_P(RateTableTest, ASaveFailingHalfWayLeavesBracketsAndDeductionsAsTheyWere)
{
    const QList<QVariantList> before = stored();
    // By the time level 5 fails, the old levels are deleted and four new ones inserted. Both the
    // levels and the deduction must come back, so the save has to be one transaction.
    store.failAt = 5;
    auto d = dialog();
    d->findChild<QLineEdit*>(u"txtJS"_s)->setText(u"3500"_s);
    d->commitCell(2, 3, u"16"_s);
    messages.expect(u"税率表保存失败：disk full"_s, Answer::Ok)
        .withIcon(ScriptedMessageService::Icon::Critical)
        .withTitle(u"个人所得税"_s);
    d->cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(cell(*d, 2, 3), u"16.00"_s) << "the edits stay";
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(TaxStore(db()).parameters(u"001"_s).valueOr()->outlay, Decimal::fromInt(2000));
    // The caller's params are still at their default: they take the new deduction only once the
    // save has succeeded.
    EXPECT_EQ(params.myOutlay, Decimal());
}

// Another table gives another tax: the open month is no longer as calculated,
// and the main window's status bar says so. A save that changes nothing, and
// the closed month, keep their marks.
TEST_P(RateTableTest, AChangedTableTakesTheOpenMonthsCalculatedMark)
{
    // Declared before the dialogs it is parent to, so they are destroyed first and the window
    // never deletes a child that a unique_ptr also owns.
    QMainWindow main;
    main.statusBar()->showMessage(u"就绪"_s);
    // As the module run listens on its connection.
    wj::shell::tellMarksTakenInStatusBar(db(), &main);
    // Both months start as "1 1", calculated and summed, so a mark that falls can be told from one
    // that was never set.
    for (int month : {Month - 1, Month}) {
        ASSERT_TRUE(wj::shell::SetCalcFlag(db(), u"001"_s, month, true));
        ASSERT_TRUE(wj::shell::SetSumFlag(db(), u"001"_s, month, true));
    }
    {
        // OK without an edit still saves and asks, but the stored values are equal and the marks
        // must survive.
        auto same = dialog(&main);
        messages.expect(wj::test::containsText(u"是否重新计算个人所得税？"_s), Answer::No);
        same->cmdOK_Click();
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, Month), u"1 1"_s);
        EXPECT_EQ(main.statusBar()->currentMessage(), u"就绪"_s);
    }
    auto d = dialog(&main);
    d->commitCell(2, 3, u"16"_s);
    messages.expect(wj::test::containsText(u"是否重新计算个人所得税？"_s), Answer::No);
    d->cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(stored()[2][2], u"16"_s);
    // Only the calculated mark falls; the summed mark of the same month stays.
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, Month), u"0 1"_s);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, Month - 1), u"1 1"_s);
    EXPECT_EQ(main.statusBar()->currentMessage(), u"工资数据已改变，本月须重新进行工资计算和汇总。"_s);
}

TEST_P(RateTableTest, ARefusedCheckMakesTheCellCurrentAndStays)
{
    auto d = dialog();
    // The cell accepts 100.01 without a message; it is OK that runs the check, selects the cell
    // and saves nothing, so the stored rate is still 25.
    d->commitCell(4, 3, u"100.01"_s);
    messages.expect(u"税率不能大于100%！"_s, Answer::Ok).withTitle(u"个人所得税"_s);
    d->cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(d->grid()->currentRow(), 4);
    EXPECT_EQ(d->grid()->currentColumn(), 3);
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(stored()[4][2], u"25"_s);
}

WJ_INSTANTIATE_DB_TEST(RateTableTest);

} // namespace
