/*
 * Drives the payroll card and its person chooser through their public members against a test
 * database, then reads back labels, grid text, key states, messages and printed PDFs. The card
 * fixture prepares a login of May 2024, which is why the expected grids have five month columns.
 * Tests call build() with a condition to decide which persons the card covers, and then open() to
 * get a loaded window. Expected messages and dialogs are queued before the step that raises them.
 */
#include "reports/tables/tests/cardfixture.h"
#include "reports/tables/ui/frmwjk.h"
#include "reports/tables/ui/frmwjk3.h"
#include "reports/tables/ui/tests/tablewindowfixture.h"

#include "shell/ui/frmwait.h"
#include "testsupport/textfit.h"
#include "testsupport/windowplacing.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace wj::reports::test {
namespace {

using Answer = ui::MessageService::Answer;

// The card's year with what its windows need around them: print settings,
// layouts, a print run, the login of May 2024 and the open category.
class CardWindowTest : public CardTest, public WindowSurroundings
{
protected:
    // The base goes first because db() is used right after it. A skip, or a fatal failure inside a
    // called function, returns only from that function, so both are checked here before going on.
    void SetUp() override
    {
        CardTest::SetUp();
        if (IsSkipped())
            return;
        prepareWindows(db(), notes, 2024, 5);
        if (HasFatalFailure())
            return;
        state.gGrade.cDepLevel = u"22"_s;
        state.gcAccName = u"演示单位"_s;
        year();
    }

    // Calls load() itself, so a test gets a filled window that has not been shown. The items are
    // the operator's item rights and go in with the request.
    std::unique_ptr<frmWjK3> open(shell::AuthList items = shell::AuthList::all())
    {
        auto s = windowServices<PayrollTableServices>(db(), run, nullptr);
        s.notifier = &notes;
        auto w = std::make_unique<frmWjK3>(std::move(s), request(std::move(items)));
        w->resize(1000, 520);
        w->load();
        return w;
    }

    // first, previous, next, last: on or off.
    static QString keys(const frmWjK3& w)
    {
        QString out;
        for (const QString& k : {u"first"_s, u"previous"_s, u"next"_s, u"last"_s})
            out += w.button(k)->isEnabled() ? u'1' : u'0';
        return out;
    }

    shell::test::RecordingNotifier notes;
};

TEST_P(CardWindowTest, TheCardShowsAPersonsYearAndStepsThroughThePersons)
{
    build(db::Condition::startsWith(u"cDept_Num"_s, u"01"_s));
    auto w = open();
    EXPECT_EQ(w->windowTitle(), u"员工工资台账-(工资类别：工资类别一)"_s);
    EXPECT_EQ(w->lblDate()->text(), u"2024 年度 "_s);
    // The condition on department 01 leaves 0001, 0002 and 0004 in the list, so the third entry is
    // 0004 and not 0003.
    ASSERT_EQ(w->cmbPsnName()->count(), 3);
    EXPECT_EQ(w->cmbPsnName()->itemData(2).toString(), u"0004"_s);
    // March has no figures and stays blank. The average counts only the months that have some:
    // 1,000 + 1,000 + 1,200 + 1,200 = 4,400, divided by 4 gives 1,100, where dividing by five
    // months would give 880.
    EXPECT_EQ(gridLines(w->dbgd()),
              (QStringList{u"项目|一月|二月|三月|四月|五月|月 均|年 度 合 计"_s,
                           u"人员编号|0001|0001||0001|0001||"_s,
                           u"基本工资|1,000.00|1,000.00||1,200.00|1,200.00|1,100.00|4,400.00"_s,
                           u"备注|驻外|驻外||驻外|驻外||"_s}));
    EXPECT_EQ(w->lblNum()->text(), u"编号：0001"_s);
    EXPECT_EQ(w->lblName()->text(), u"姓名：甲"_s);
    EXPECT_EQ(w->lblDept()->text(), u"部门：办公室"_s);
    EXPECT_EQ(w->lblGrd()->text(), u"类别：工人"_s);
    // The model does not count the caption row, so its row 1 is the grid's row 2, the 基本工资 line.
    // Column 6 is the average, after the item name and five months.
    EXPECT_DOUBLE_EQ(w->dbgd()->model()->data(w->dbgd()->model()->index(1, 6), Qt::UserRole).toDouble(), 1100.0)
        << "the average's value under the text";
    EXPECT_EQ(keys(*w), u"0011"_s);
    screenshot(*w, u"frmWjK3_first"_s);

    w->button(u"next"_s)->trigger();
    EXPECT_EQ(w->lblName()->text(), u"姓名：乙"_s);
    EXPECT_EQ(w->dbgd()->textMatrix(2, 7), u"4,000.00"_s);
    EXPECT_EQ(keys(*w), u"1111"_s);
    w->button(u"last"_s)->trigger();
    EXPECT_EQ(w->lblName()->text(), u"姓名：丁"_s);
    EXPECT_EQ(keys(*w), u"1100"_s);
    // Called directly because the key is off on the last card; this tests the method's own bound
    // and not just the disabled key.
    w->next();
    EXPECT_EQ(w->iPsnNo(), 3) << "后人 on the last does nothing";
    w->button(u"first"_s)->trigger();
    EXPECT_EQ(w->iPsnNo(), 1);
    w->previous();
    EXPECT_EQ(w->iPsnNo(), 1) << "前人 on the first does nothing";
    EXPECT_EQ(keys(*w), u"0011"_s);

    // A click in the list.
    w->cmbPsnName()->setCurrentIndex(1);
    // Setting the index from code does not count as a user's choice in the combo box, so the
    // choice is passed on by hand. The list counts from 0 and iPsnNo from 1: index 1 is the second
    // person.
    w->choosePerson(1);
    EXPECT_EQ(w->lblNum()->text(), u"编号：0002"_s);
    EXPECT_EQ(keys(*w), u"1111"_s);
    screenshot(*w, u"frmWjK3_second"_s);
}

// 甲 earns 180,003,000.55 a month: the monthly average and the year's total
// run to nine digits. A clerk narrowed every column of figures last time; the
// card shows every cell whole all the same, and so does the next card.
TEST_P(CardWindowTest, NineDigitTotalsShowWholeOnEveryCard)
{
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_%1 = 180003000.55 WHERE cPsn_Num = '0001'"_s.arg(basic)));
    build(db::Condition::startsWith(u"cDept_Num"_s, u"01"_s));
    {
        // This window is closed and destroyed before the next one opens, so the second starts with
        // whatever widths the first left behind.
        auto narrowed = open();
        wj::test::narrowFigureColumns(*narrowed->dbgd());
        narrowed->close();
    }
    auto w = open();
    wj::test::showPlaced(*w);
    // Four months with figures: 4 × 180,003,000.55 = 720,012,002.20.
    EXPECT_EQ(w->dbgd()->textMatrix(2, 7), u"720,012,002.20"_s);
    EXPECT_EQ(wj::test::cutCells(*w->dbgd()), QStringList());
    screenshot(*w, u"frmWjK3-nine-digits"_s);
    w->button(u"next"_s)->trigger();
    w->button(u"first"_s)->trigger();
    EXPECT_EQ(wj::test::cutCells(*w->dbgd()), QStringList()) << "shown again";
    w->close();
}

TEST_P(CardWindowTest, OnePersonOrNoneLeavesTheFourKeysOffAndAMissingPersonFileRowAnEmptyCard)
{
    build(db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0003"_s));
    auto one = open();
    // A single person is both first and last, so there is nowhere to step to.
    EXPECT_EQ(keys(*one), u"0000"_s);
    // Two months add up to 1,000.01; half of that is 500.005, which shows rounded up as 500.01.
    EXPECT_EQ(one->dbgd()->textMatrix(2, 6), u"500.01"_s);
    EXPECT_EQ(one->dbgd()->textMatrix(2, 7), u"1,000.01"_s);

    // Nobody: the empty card, and nowhere to go.
    build(db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"9999"_s));
    auto nobody = open();
    EXPECT_EQ(keys(*nobody), u"0000"_s);
    EXPECT_EQ(nobody->cmbPsnName()->count(), 0);
    EXPECT_EQ(gridLines(nobody->dbgd()), (QStringList{u"项目|一月|二月|三月|四月|五月|月 均|年 度 合 计"_s,
                                                  u"人员编号|||||||"_s, u"基本工资|||||||"_s, u"备注|||||||"_s}));

    build();
    // The person is removed after build() and before the window opens, so the list still leads to
    // a second person whose row in the person file is gone.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_psn WHERE cPsn_Num = '0002'"_s));
    auto w = open();
    w->button(u"next"_s)->trigger();
    EXPECT_EQ(w->iPsnNo(), 2);
    // Nobody's figures under 乙's name: captions and item names, labels empty.
    EXPECT_EQ(gridLines(w->dbgd()), (QStringList{u"项目|一月|二月|三月|四月|五月|月 均|年 度 合 计"_s,
                                             u"人员编号|||||||"_s, u"基本工资|||||||"_s, u"备注|||||||"_s}));
    EXPECT_TRUE(w->lblName()->text().isEmpty());
    EXPECT_TRUE(w->lblNum()->text().isEmpty());
    // A card that finds no person must still turn the grid's painting back on and hide its
    // progress window; otherwise the grid would stay frozen for the next card.
    EXPECT_TRUE(w->dbgd()->updatesEnabled());
    for (const shell::frmProgress* p : w->findChildren<shell::frmProgress*>())
        EXPECT_FALSE(p->isVisible());
    screenshot(*w, u"frmWjK3_empty"_s);
}

TEST_P(CardWindowTest, PrintingEveryCardGoesInListOrderAndStopsAfterACancelledJob)
{
    build(db::Condition::startsWith(u"cDept_Num"_s, u"01"_s));
    auto w = open();
    JobPrinters printers(dir.path());
    // Each card asks for the page setup once, so three cards need three accepted dialogs queued.
    for (int i = 0; i < 3; ++i)
        messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
    w->button(u"PPrint"_s)->trigger();
    // An assertion and not an expectation, because the loop below indexes three printed files.
    ASSERT_EQ(printers.printed().size(), 3);
    const QStringList names{u"甲"_s, u"乙"_s, u"丁"_s};
    for (int i = 0; i < 3; ++i) {
        const QString pdf = pdfPages(printers.printed()[i]).join(u'\n');
        // pdftotext gives the full-width colon as ":".
        EXPECT_TRUE(pdf.contains(u"姓名:"_s + names[i])) << i << pdf.toStdString();
        EXPECT_TRUE(pdf.contains(u"2024 年度"_s)) << "the year as the date line";
    }
    EXPECT_EQ(w->iPsnNo(), 3) << "it ends on the last card";
    // The printing flag must be down again once the run is over.
    EXPECT_EQ(w->bPPrn(), std::optional<bool>(false));

    // The second card's printer fails (each card asks once for its page setup and
    // once to print): one message, and the third card is not printed.
    QDir().mkpath(dir.path() + u"/again"_s);
    JobPrinters failing(dir.path() + u"/again"_s);
    // Requests 1 and 2 belong to the first card, 3 and 4 to the second, so failing the fourth
    // breaks the second card's print after its page setup. That gives the results below: four
    // requests, one printed file and person 2 still showing. Only two page setups are queued, as
    // the third card must not ask.
    failing.failing = {4};
    messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
    messages.expectDialog(u"rtpPageSetup"_s, [](QDialog&) { return int(QDialog::Accepted); });
    w->printAll();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(failing.asked, 4);
    EXPECT_EQ(failing.printed().size(), 1);
    EXPECT_EQ(w->iPsnNo(), 2);
    ASSERT_FALSE(notes.notices.isEmpty());
    EXPECT_EQ(notes.notices.last().text, u"打印失败，请检查打印机设置。"_s);
}

TEST_P(CardWindowTest, ARestrictedOperatorsCardShowsTheRowsHisItemsAllow)
{
    // The same list goes to build() and to open(). The 基本工资 row disappears, while 人员编号 stays
    // although it is not in the list.
    const shell::AuthList notesOnly = shell::AuthList::items({note});
    build({}, notesOnly);
    auto w = open(notesOnly);
    EXPECT_EQ(gridLines(w->dbgd()), (QStringList{u"项目|一月|二月|三月|四月|五月|月 均|年 度 合 计"_s,
                                             u"人员编号|0001|0001||0001|0001||"_s, u"备注|驻外|驻外||驻外|驻外||"_s}));
}

// --- the chooser ---------------------------------------------------------------

class CardChooserWindowTest : public CardWindowTest
{
protected:
    // load() runs in here, so a message it is expected to raise must be queued before this is
    // called.
    std::unique_ptr<frmWjK> chooser(shell::AuthList depts = shell::AuthList::all(), bool master = false)
    {
        auto d = std::make_unique<frmWjK>(chooserEnv(std::move(depts), master), QString());
        d->load();
        return d;
    }
    // Sends the key straight to the box and returns when it has been handled, so the dialog needs
    // neither to be shown nor to have the focus.
    static void pressEnter(QWidget* box)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
    }
};

TEST_P(CardChooserWindowTest, AClickedPersonIsChosenAndATypedNameNeedsItsNumberWhenShared)
{
    auto d = chooser();
    EXPECT_EQ(d->windowTitle(), u"工资卡"_s);
    EXPECT_FALSE(d->cmbOK()->isEnabled());
    EXPECT_EQ(d->TreeView1()->topLevelItem(0)->text(0), u"演示单位"_s);
    // Choosing a person's node fills the department, number and name boxes together, and only then
    // does OK come on.
    d->clickNode(u"P0002"_s);
    EXPECT_EQ(d->DeptName()->text(), u"一组"_s);
    EXPECT_EQ(d->PsnNum()->text(), u"0002"_s);
    EXPECT_EQ(d->PsnName()->text(), u"乙"_s);
    EXPECT_TRUE(d->cmbOK()->isEnabled());
    screenshot(*d, u"frmWjK"_s);
    d->cmbOK()->click();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_FALSE(d->answer().gbOptCancel);
    EXPECT_EQ(d->answer().condition, db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0002"_s));

    auto shared = chooser();
    shared->clickNode(u"d"_s);
    // The name alone does not settle who is meant, so OK asks for the number and the answer stays
    // cancelled. The dialog remains usable: with 0005 typed in as well, the same button succeeds.
    shared->PsnName()->setText(u"丁"_s);
    messages.expect(u"员工姓名重名，请输入员工编号。"_s, Answer::Ok).withTitle(u"工资表"_s);
    shared->cmbOK()->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(shared->answer().gbOptCancel, true);
    shared->PsnNum()->setText(u"0005"_s);
    shared->cmbOK()->click();
    EXPECT_EQ(shared->answer().condition, db::Condition::compare(u"cPsn_Num"_s, db::CompareOp::Equal, u"0005"_s));

    auto cancelled = chooser();
    cancelled->cmbExit()->click();
    EXPECT_TRUE(cancelled->answer().gbOptCancel);
    // Tells a plain cancel from a missing right: both leave no person chosen, but HasDeptAuth is
    // false only in the second case, tested further down.
    EXPECT_TRUE(cancelled->answer().HasDeptAuth);
}

TEST_P(CardChooserWindowTest, EnterLooksTheNumberUpWithinTheRightsAndRefusedCharactersNeverGetIn)
{
    auto d = chooser(shell::AuthList::departments({u"01"_s, u"0101"_s}));
    d->PsnNum()->setText(u"0002"_s);
    pressEnter(d->PsnNum());
    EXPECT_EQ(d->PsnName()->text(), u"乙"_s);
    // 0003 is a real person, as the single-card test shows, but outside the departments allowed
    // here, so the chooser reports the number as not existing.
    d->PsnNum()->setText(u"0003"_s);
    messages.expect(u"不存在编号为0003的员工！"_s, Answer::Ok).withTitle(u"工资表"_s);
    pressEnter(d->PsnNum());
    EXPECT_TRUE(messages.verify());

    for (QLineEdit* box : {d->PsnNum(), d->PsnName()}) {
        box->clear();
        QApplication::clipboard()->setText(u"O'Brien"_s);
        // The pasted text is refused as a whole, not just stripped of its apostrophe. The blank
        // typed next is dropped too, and the digit shows that the box still takes permitted input.
        box->paste();
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
        QKeyEvent blank(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
        QApplication::sendEvent(box, &blank);
        QKeyEvent digit(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, u"1"_s);
        QApplication::sendEvent(box, &digit);
        EXPECT_EQ(box->text(), u"1"_s);
    }

    messages.expect(u"你没有任何部门的访问权限！"_s, Answer::Ok).withIcon(ui::MessageService::Icon::Warning);
    auto none = chooser(shell::AuthList::none());
    EXPECT_TRUE(messages.verify());
    EXPECT_FALSE(none->HasDeptAuth());
    EXPECT_FALSE(none->answer().HasDeptAuth);
}

// A parameterised test runs only for a fixture that is instantiated. The chooser's fixture needs
// its own line although it derives from the first, and it does not repeat the first one's tests.
WJ_INSTANTIATE_DB_TEST(CardWindowTest);
WJ_INSTANTIATE_DB_TEST(CardChooserWindowTest);

} // namespace
} // namespace wj::reports::test
