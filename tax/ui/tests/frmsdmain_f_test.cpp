/*
 * Exercises the dialog that picks the tax base item and the optional columns for a month's tax
 * report, in its local and foreign currency forms, against a test database. The fixture seeds
 * payroll items and a category; a test adjusts the context, then dialog() builds the window with
 * counting callbacks. Tests drive the widgets and cmdOK_Click(), with message boxes answered from
 * a script, and check stored rows as well as the screen. One test goes straight to TaxMonthStore
 * to pin which month marks a changed tax base takes away.
 */
#include "tax/tests/taxfixture.h"
#include "tax/taxmonth.h"
#include "tax/ui/frmsdmain_f.h"
#include "testsupport/monthmarks.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::test::ScriptedMessageService;
using namespace wj::tax;

namespace {

class TaxMonthDialogTest : public test::TaxDbTest
{
protected:
    void SetUp() override
    {
        TaxDbTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function, so it has
        // to be looked at here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Item 7 is offered as a tax base and item 8 is not, as the list in the first test shows;
        // the two differ in style, length, decimals and property.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjtblSet (iWjItem_id, cSetWjItemName, iSetWjItemStyle, "
                                 "iSetWjItemLenth, iDecimal, iSetWjItemProp) VALUES (7, '基本工资', 0, 10, 2, 0), "
                                 "(8, '备注栏', 1, 20, 0, 2)"_s));
        // In the category's item order: 基本工资 first.
        const int items[][2] = {{7, 1}, {8, 2}, {1, 3}, {2, 4}, {3, 5}, {6, 6}};
        for (const auto& [id, order] : items)
            ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES ('001', ?, ?)"_s,
                                     {id, order}));
        // lastMonth decides how the dialog treats Month: one before it means open, the same month
        // means closed, and two before it means Month is ahead and gets refused.
        context.grade = u"001"_s;
        context.accYear = Year;
        context.month = Month;
        context.lastYear = Year;
        context.lastMonth = Month - 1;
        context.operatorName = u"演示操作员"_s;
    }

    // Change context before this call. article and combo are pointed at the newest dialog's
    // children, which that dialog owns, so they dangle once it is destroyed; params and the
    // counters carry over from one dialog to the next.
    template <class Dialog = frmSDMain_f>
    std::unique_ptr<TaxMonthDialog> dialog()
    {
        TaxMonthEnv env;
        env.db = &db();
        env.context = context;
        env.params = &params;
        env.endTask = [this] { ++ended; };
        env.restoreMenus = [this] { ++restored; };
        env.waitMessage = [this](int job) { jobs.append(job); };
        std::unique_ptr<TaxMonthDialog> d = std::make_unique<Dialog>(std::move(env));
        article = d->findChild<QLineEdit*>(u"txtSDXM"_s);
        combo = d->findChild<QComboBox*>(u"CboWjXM"_s);
        return d;
    }
    int storedItem() { return db().scalar(u"SELECT iWjItem_id FROM WA_SDS_p WHERE cWjGradeNum = '001'"_s).valueOr().toInt(); }
    int reportRows() { return db().scalar(u"SELECT count(*) FROM WA_SDS"_s).valueOr().toInt(); }
    void addReportRow()
    {
        ASSERT_TRUE(db().execute(
            u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, iSD_month) VALUES ('001', '0001', ?)"_s, {Month}));
    }
    // The key code is the same for each event and only the text differs, so the refusal of a
    // character has to come from the text.
    void type(const QString& keys)
    {
        for (const QChar c : keys) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(article, &down);
        }
    }

    TaxMonthContext context;
    TaxReportParams params;
    int ended = 0;
    int restored = 0;
    QList<int> jobs;
    ScriptedMessageService messages;
    QLineEdit* article = nullptr;
    QComboBox* combo = nullptr;
};

TEST_P(TaxMonthDialogTest, ANewCategoryShowsNetPayWagesAndNoPreparer)
{
    auto d = dialog();
    EXPECT_EQ(d->windowTitle(), u"栏目选择"_s);
    EXPECT_EQ(combo->currentText(), u"实发合计"_s);
    QStringList offered;
    for (int i = 0; i < combo->count(); ++i)
        offered << combo->itemText(i);
    EXPECT_EQ(offered, (QStringList{u"基本工资"_s, u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s}));
    EXPECT_EQ(article->text(), u"工资"_s);
    EXPECT_EQ(params.mcUserName, QString());
    EXPECT_EQ(params.myOutlay.toString(), u"2000"_s);
    EXPECT_EQ(d->findChild<QListWidget*>(u"lstBX"_s)->count(), 10);
    d->show();
    wj::test::screenshot(*d, u"frmSDMain_f"_s);

    // A stored cUser_num of '0' makes the operator the preparer. Item 6 belongs to the category
    // but is not offered.
    ASSERT_TRUE(db().execute(u"UPDATE WA_SDS_p SET cUser_num = '0', iWjItem_id = 6"_s));
    auto again = dialog<frmSDMainWB_f>();
    EXPECT_EQ(again->windowTitle(), u"栏目选择——外币"_s);
    EXPECT_EQ(params.mcUserName, u"演示操作员"_s);
    EXPECT_EQ(combo->currentText(), u"基本工资"_s) << "an item not offered shows the first entry";
    EXPECT_EQ(again->findChild<QListWidget*>(u"lstBX"_s)->count(), 14);
    again->show();
    wj::test::screenshot(*again, u"frmSDMainWB_f"_s);
}

// Another tax base item gives another tax: the open month is no longer as
// calculated. The same item again changes nothing.
TEST_P(TaxMonthDialogTest, AnotherTaxBaseTakesTheOpenMonthsCalculatedMark)
{
    // Both months start with both marks, so a change that reached the earlier month would show.
    for (int month : {Month - 1, Month}) {
        ASSERT_TRUE(wj::shell::SetCalcFlag(db(), u"001"_s, month, true));
        ASSERT_TRUE(wj::shell::SetSumFlag(db(), u"001"_s, month, true));
    }
    TaxMonthStore store(db());
    wj::test::MarksTakenHeard heard(db());
    EXPECT_TRUE(store.storeParameters(u"001"_s, u"工资"_s, storedItem()).isEmpty());
    EXPECT_EQ(heard.take(), 0);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, Month), u"1 1"_s);
    EXPECT_TRUE(store.storeParameters(u"001"_s, u"工资"_s, 7).isEmpty());
    EXPECT_EQ(heard.take(), 1);
    EXPECT_EQ(storedItem(), 7);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, Month), u"0 1"_s);
    EXPECT_EQ(wj::test::monthMarks(db(), u"001"_s, Month - 1), u"1 1"_s);
}

TEST_P(TaxMonthDialogTest, AnotherItemIsStoredEvenWhenTheMonthIsAheadThenRefused)
{
    context.lastMonth = Month - 2;
    auto d = dialog();
    // Index 0 is item 7, not the stored item 3, so the write that comes before the refusal can be
    // seen.
    combo->setCurrentIndex(0);
    messages.expect(kMonthAheadText, ScriptedMessageService::Answer::Ok)
        .withTitle(u"个人所得税"_s)
        .withIcon(ScriptedMessageService::Icon::Information);
    d->findChild<QListWidget*>(u"lstKX"_s)->item(0)->setCheckState(Qt::Checked);
    // Ticked rows 0 and 2 become the digits "02" in mcTitleStr.
    d->findChild<QListWidget*>(u"lstKX"_s)->item(2)->setCheckState(Qt::Checked);
    d->show();
    static_cast<TaxMonthDialog*>(d.get())->cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(storedItem(), 7);
    EXPECT_EQ(params.mcTitleStr, u"02"_s);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(jobs.isEmpty());
    d->reject();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(restored, 1);
}

TEST_P(TaxMonthDialogTest, TheOpenMonthAsksToRecomputeAClosedMonthDoesNot)
{
    using Answer = ScriptedMessageService::Answer;
    addReportRow();
    // No has to run first: it keeps the report row, which the Yes pass then needs in order to
    // delete it.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        auto d = dialog();
        messages.expect(u"是否重算数据？"_s, answer)
            .withButtons(ScriptedMessageService::Buttons::YesNo)
            .withIcon(ScriptedMessageService::Icon::Information);
        static_cast<TaxMonthDialog*>(d.get())->cmdOK_Click();
        EXPECT_TRUE(messages.verify());
        EXPECT_EQ(reportRows(), answer == Answer::No ? 1 : 0);
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
    EXPECT_EQ(jobs, (QList<int>{7, 7}));
    EXPECT_EQ(ended, 0) << "the report window ends the task";
    // The Yes pass emptied the report, so a row is needed again to show that a closed month keeps
    // it.
    addReportRow();
    context.lastMonth = Month;
    auto closed = dialog();
    static_cast<TaxMonthDialog*>(closed.get())->cmdOK_Click();
    EXPECT_EQ(reportRows(), 1);
    EXPECT_TRUE(messages.records().size() == 2) << "no question for a closed month";
}

TEST_P(TaxMonthDialogTest, RefusedCharactersHaveNoEffectTypedOrPasted)
{
    auto d = dialog();
    article->clear();
    type(u"a, b|c"_s);
    EXPECT_EQ(article->text(), u"abc"_s);
    QGuiApplication::clipboard()->setText(u"x y,z'"_s);
    article->paste();
    EXPECT_EQ(article->text(), u"abcxyz"_s);
    article->setText(u"工资所得一二"_s); // 12 bytes
    // setText() does not emit editingFinished, so it is raised by hand. Six characters at two
    // bytes each exceed the limit of 10 bytes, and the last one is cut.
    Q_EMIT article->editingFinished();
    EXPECT_EQ(article->text(), u"工资所得一"_s);

    // From here on article is the foreign dialog's box; full-width punctuation is refused there as
    // well.
    auto foreign = dialog<frmSDMainWB_f>();
    article->clear();
    type(u"薪，金。"_s);
    EXPECT_EQ(article->text(), u"薪金"_s);
}

TEST_P(TaxMonthDialogTest, WithoutTheItemRightNothingIsStored)
{
    context.withholds = true;
    context.hasItemRight = [](const QString& name) { return name != u"代扣税"_s; };
    auto d = dialog();
    // A different item is picked so that a write would show: the stored item must stay 3. The
    // right is checked before storing, while the month-ahead refusal comes after it.
    combo->setCurrentIndex(0);
    messages.expect(kNoItemRightText, ScriptedMessageService::Answer::Ok)
        .withTitle(u"个人所得税"_s)
        .withIcon(ScriptedMessageService::Icon::Warning);
    static_cast<TaxMonthDialog*>(d.get())->cmdOK_Click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(storedItem(), 3);
    EXPECT_NE(d->result(), QDialog::Accepted);
}

WJ_INSTANTIATE_DB_TEST(TaxMonthDialogTest);

} // namespace
