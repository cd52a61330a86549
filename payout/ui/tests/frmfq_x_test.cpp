/*
 * Checks the cash breakdown window's three lists (departments, persons, withdrawal sheet) from the
 * first computation through changes of level, tab and person filter to closing. A test first pays
 * persons into the database, then makes the window and calls Wj_FQ, which computes the lists; the
 * results are read from the grids and the shared state object. The scripted message service
 * answers the message boxes, and filterAction plays the operator's part in the person filter.
 */
#include "payout/ui/tests/cashwindowfixture.h"

#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"

#include <QAction>
#include <QApplication>

namespace wj::payout::test {
namespace {

using Icon = ui::MessageService::Icon;
using Answer = ui::MessageService::Answer;
using wj::test::ScriptedMessageService;

using CashWindow = CashWindowTest;

TEST_P(CashWindow, OpensWithTheThreeListsAtTheDeepestLevel)
{
    payEveryone();
    ScriptedMessageService messages;
    auto w = window();
    w->Wj_FQ();
    w->show();
    EXPECT_EQ(w->windowTitle(), u"工资分钱清单-(工资类别：工资类别一)"_s);
    EXPECT_EQ(state.iCY, -1);
    EXPECT_EQ(state.g_Month, 0);
    EXPECT_EQ(w->Text1()->text(), u"3 级"_s);
    EXPECT_TRUE(w->UpDown1()->isEnabled());
    // All 13 denominations are shown. The department list adds a name and an amount (1 + 13 + 1 =
    // 15), the person list has a number and a name before them (2 + 13 + 1 = 16), and the sheet
    // puts unit and amount in front (2 + 13 = 15).
    EXPECT_EQ(w->grid(0)->cols(), 15);
    EXPECT_EQ(w->grid(1)->cols(), 16);
    EXPECT_EQ(w->grid(2)->cols(), 15);
    EXPECT_EQ(w->grid(1)->fixedCols(), 2);
    EXPECT_EQ(w->grid(0)->textMatrix(0, 1), u"壹佰元"_s);
    EXPECT_NEAR(w->grid(0)->colWidth(0), 2500, 15);
    EXPECT_EQ(column(w->grid(0), 0), (QStringList{u"总部"_s, u"财务科"_s, u"人事科"_s, u"门市"_s, u"票面合计数"_s,
                                                  u"金额合计数"_s}));
    EXPECT_EQ(w->grid(0)->textMatrix(6, 14), u"2244.56"_s);
    EXPECT_EQ(w->grid(1)->textMatrix(6, 1), u"------"_s);
    EXPECT_EQ(w->grid(2)->textMatrix(1, 0), u"工资类别一"_s);
    EXPECT_EQ(w->grid(2)->textMatrix(1, 1), u"2244.56"_s);
    screenshot(*w, u"frmfq_x-0"_s);

    const int contexts[] = {36050200, 36050300, 36050400};
    for (int tab : {1, 2, 0}) {
        w->SSTab1()->setCurrentIndex(tab);
        EXPECT_EQ(w->helpContext(), contexts[tab]);
        EXPECT_EQ(w->grid(tab)->row(), 1);
        EXPECT_EQ(w->grid(tab)->col(), tab == 1 ? 2 : 1);
        if (tab != 0)
            screenshot(*w, u"frmfq_x-%1"_s.arg(tab));
    }
    EXPECT_TRUE(messages.verify());
}

// The level runs in a ring in which 全 体 lies between the deepest level and the first: down goes 3
// 级, 全 体, 1 级, and up goes back the same way.
TEST_P(CashWindow, TheArrowsChangeTheLevelAndTheTreeColoursItsTopRows)
{
    payEveryone();
    ScriptedMessageService messages;
    auto w = window();
    w->Wj_FQ();
    w->levelDown();
    EXPECT_EQ(w->Text1()->text(), u"全 体"_s);
    // This reference is used again after the level changes, so the window has to refill the same
    // model and not replace it.
    const ui::GridModel& model = w->grid(0)->gridModel();
    EXPECT_EQ(column(w->grid(0), 0), (QStringList{u"总部"_s, u"财务科"_s, u"人事科"_s, u"门市"_s, u"票面合计数"_s,
                                                  u"金额合计数"_s}));
    // Model row 0 is 总部, the first row under the header, which textMatrix calls row 1. A top row
    // is coloured as far as its amount, while the row below it has a white name cell and no colour
    // of its own beside it.
    EXPECT_EQ(model.backColor(0, 14), QColor(100, 255, 255));
    EXPECT_EQ(model.backColor(1, 0), QColor(Qt::white));
    EXPECT_FALSE(model.backColor(1, 1).isValid());
    // The totals are those of the coloured rows.
    EXPECT_EQ(w->grid(0)->textMatrix(6, 14), u"2244.56"_s);
    screenshot(*w, u"frmfq_x-tree"_s);
    w->levelDown();
    EXPECT_EQ(w->Text1()->text(), u"1 级"_s);
    EXPECT_EQ(column(w->grid(0), 0),
              (QStringList{u"总部"_s, u"门市"_s, u"票面合计数"_s, u"金额合计数"_s}));
    EXPECT_FALSE(model.backColor(0, 0).isValid());
    w->levelUp();
    EXPECT_EQ(w->Text1()->text(), u"全 体"_s);
    w->levelUp();
    EXPECT_EQ(w->Text1()->text(), u"3 级"_s);
    EXPECT_TRUE(messages.verify());
}


TEST_P(CashWindow, WithoutPersonsOrOnAFailureTheListsAreEmptyAndTheArrowsOff)
{
    // The order matters: the case without persons has to run before payEveryone, whose rows are
    // still there for anything that follows.
    for (const bool failing : {false, true}) {
        if (failing)
            payEveryone();
        FailingStore broken(db());
        ScriptedMessageService messages;
        if (failing)
            messages.expect(u"分钱清单计算失败：connection lost"_s, Answer::Ok)
                .withIcon(Icon::Critical)
                .withTitle(u"工资分钱清单信息提示"_s);
        else
            messages.expect(u"工资数据无记录"_s, Answer::Ok)
                .withIcon(Icon::Information)
                .withTitle(u"工资分钱清单信息提示"_s);
        auto w = window(failing ? &broken : nullptr);
        w->Wj_FQ();
        EXPECT_TRUE(messages.verify());
        EXPECT_FALSE(w->UpDown1()->isEnabled());
        for (int g = 0; g < 3; ++g) {
            EXPECT_EQ(w->grid(g)->rows(), 2) << g;
            for (int c = 0; c < w->grid(g)->cols(); ++c)
                EXPECT_TRUE(w->grid(g)->textMatrix(1, c).isEmpty()) << g << "," << c;
        }
        EXPECT_EQ(w->grid(0)->textMatrix(0, 0), u"部门"_s);
        EXPECT_EQ(w->grid(1)->textMatrix(0, 1), u"人员姓名"_s);
        EXPECT_EQ(w->grid(2)->textMatrix(0, 0), u"单位"_s);
        EXPECT_EQ(w->grid(1)->cols(), 16);
        // The call goes past the disabled arrows, so the window itself has to refuse the change of
        // level.
        w->levelDown();
        EXPECT_EQ(w->Text1()->text(), u"3 级"_s);
        if (!failing)
            screenshot(*w, u"frmfq_x-empty"_s);
    }
}

// The two payments make 1200.03: twelve notes of 100元, and 2 + 1 = 3 coins of 1分 counted person by
// person. Four denominations give the sheet 2 + 4 = 6 columns and the person list 2 + 4 + 1 = 7.
TEST_P(CashWindow, TheWithdrawalSheetShowsTheCategorysNotes)
{
    pay(u"001"_s, u"张三"_s, u"01"_s, 1200.02);
    pay(u"002"_s, u"李四"_s, u"02"_s, 0.01);
    // Without a rounding unit 1元, 1角 and 1分 join the chosen 100元.
    choose({1});
    ScriptedMessageService messages;
    auto w = window();
    w->Wj_FQ();
    ui::FlexGrid* sheet = w->grid(2);
    ASSERT_EQ(sheet->cols(), 6);
    EXPECT_EQ(sheet->rows(), 2);
    EXPECT_EQ(sheet->textMatrix(0, 5), u"壹分"_s);
    EXPECT_EQ(column(sheet, 0), QStringList{u"工资类别一"_s});
    EXPECT_EQ(sheet->textMatrix(1, 1), u"1200.03"_s);
    EXPECT_EQ(sheet->textMatrix(1, 2), u"12"_s);
    // A denomination that is not needed is left blank instead of showing 0.
    EXPECT_EQ(sheet->textMatrix(1, 3), u""_s);
    EXPECT_EQ(sheet->textMatrix(1, 4), u""_s);
    EXPECT_EQ(sheet->textMatrix(1, 5), u"3"_s);
    EXPECT_EQ(w->grid(0)->cols(), 6);
    EXPECT_EQ(w->grid(1)->cols(), 7);
}

TEST_P(CashWindow, ThePrintHeaderFollowsTheTab)
{
    payEveryone();
    ScriptedMessageService messages;
    auto w = window();
    w->Wj_FQ();
    const QString lines[] = {u"部门级别：3 级"_s, u"单位名称：演示单位"_s, QString()};
    const QString titles[] = {u"部门分钱清单"_s, u"人员分钱清单"_s, u"工资发放取款单"_s};
    for (int tab = 0; tab < 3; ++tab) {
        w->SSTab1()->setCurrentIndex(tab);
        shell::PrnHead h;
        // A leftover value, so that the empty line expected on the sheet's tab proves it was
        // cleared and not merely left alone.
        h.cDept = u"old"_s;
        w->fillPrintHead(h);
        EXPECT_EQ(h.cDept, lines[tab]) << tab;
        EXPECT_EQ(h.cTitle, titles[tab]);
        EXPECT_EQ(h.cFlag, u"工资打印标志"_s);
        EXPECT_EQ(w->printGrid()->textMatrix(0, 0), w->grid(tab)->textMatrix(0, 0));
    }
}

TEST_P(CashWindow, ThePersonFilterLeavesTheChosenPersonsOnEveryTab)
{
    payEveryone();
    ScriptedMessageService messages;
    auto w = window();
    // Runs while personFilter has the filter open, so it must be set before that call. It clears
    // all marks, marks rows 1 and 2 and confirms.
    filterAction = [this] {
        auto q = query();
        q->load();
        q->markAll(false);
        q->toggleMark(1);
        q->toggleMark(2);
        q->cmdOK_Click();
    };
    w->Wj_FQ();
    w->personFilter();
    EXPECT_EQ(state.condition, (QStringList{u"001"_s, u"002"_s}));
    EXPECT_EQ(column(w->grid(1), 0), (QStringList{u"001"_s, u"002"_s, u"票面合计数"_s, u"金额合计数"_s}));
    EXPECT_EQ(column(w->grid(0), 0), (QStringList{u"总部"_s, u"财务科"_s, u"票面合计数"_s, u"金额合计数"_s}));
    // The two persons left out were paid 30.00 together: 2244.56 - 30.00 = 2214.56.
    EXPECT_EQ(w->grid(2)->textMatrix(1, 1), u"2214.56"_s);
    // Notes are counted per person and then added, which gives 21 of 100元 where 2214.56 taken as
    // one sum would give 22.
    EXPECT_EQ(w->grid(1)->textMatrix(3, 2), u"21"_s);
    // 退出 leaves the list as it is.
    filterAction = [this] {
        auto q = query();
        q->load();
        q->quit();
    };
    w->personFilter();
    // Leaving the filter ends with this flag false, whereas confirming it sets the flag true.
    EXPECT_FALSE(state.IsNotfq);
    EXPECT_EQ(w->grid(2)->textMatrix(1, 1), u"2214.56"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_P(CashWindow, ClosingDropsTheRowsAndEndsTheTask)
{
    payEveryone();
    ScriptedMessageService messages;
    auto w = window();
    w->Wj_FQ();
    w->show();
    ASSERT_TRUE(w->list().found());
    w->close();
    EXPECT_FALSE(w->list().found());
    EXPECT_TRUE(w->list().work().rows().isEmpty());
    EXPECT_EQ(tasks.ended, QStringList{u"WA0303"_s});
    // The exit button does the same.
    EXPECT_EQ(w->button(8)->text(), u"退出"_s);
    EXPECT_EQ(w->button(4), nullptr);
}

// 250 persons of 183,048.00 each: the totals at the foot of every list run to
// eight digits before the point, past the first rows a column is sized by.
TEST_P(CashWindow, EightDigitTotalsShowWholeOnEveryTab)
{
    const QString depts[] = {u"0101"_s, u"0102"_s, u"02"_s};
    // The numbers run from 001 to 250, and the remainder by 3 spreads the persons over the three
    // departments. A payment that fails stops the test at once, since the total would no longer be
    // 250 x 183048 = 45762000.
    for (int i = 1; i <= 250; ++i)
        ASSERT_NO_FATAL_FAILURE(
            pay(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), u"职员"_s + QString::number(i), depts[i % 3], 183048));
    ScriptedMessageService messages;
    auto w = window();
    w->Wj_FQ();
    wj::test::showPlaced(*w);
    for (int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        w->SSTab1()->setCurrentIndex(tab);
        wj::test::waitPlaced(*w);
        ui::FlexGrid* grid = w->grid(tab);
        int total = 0;
        // The total stands in a different cell on each list, so the whole grid is searched and
        // each match adds 1.
        for (int r = 1; r < grid->rows(); ++r)
            for (int c = 0; c < grid->cols(); ++c)
                total += grid->textMatrix(r, c) == u"45762000.00"_s;
        EXPECT_GE(total, 1) << "the eight-digit total is in the list";
        EXPECT_EQ(wj::test::cutCells(*grid), QStringList());
        screenshot(*w, u"frmfq_x-eight-digits-%1"_s.arg(tab));
    }
    EXPECT_TRUE(messages.verify());
}

WJ_INSTANTIATE_DB_TEST(CashWindow);

} // namespace
} // namespace wj::payout::test
