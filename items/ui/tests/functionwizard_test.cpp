/*
 * Tests the function wizard from its text rules up to its use in the item set-up window. The plain
 * tests check the function table, the calls built from three argument texts and the reference
 * texts. The window tests queue a handler for each dialog in the order the dialogs will open, and
 * only then start the wizard, which works through that queue. The wizard's step 2 can outlive a
 * run with its texts, so both fixtures reset it before and after a test.
 */
#include "items/functionwizard.h"
#include "testsupport/itemaccount.h"
#include "items/tests/itemtestsupport.h"
#include "items/ui/frmhsxd.h"
#include "items/ui/frmitemset.h"
#include "testsupport/dbfixture.h"
#include "testsupport/screenshot.h"
#include "testsupport/scriptedmessageservice.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using namespace wj::items::test;
using wj::test::ItemAccount;
using wj::test::ScriptedMessageService;

namespace {

// The result serves both as an index into the table and as the row to select in step 1, so the two
// must keep the same order.
int indexOf(const QString& name)
{
    for (int i = 0; i < wizardFunctions().size(); ++i)
        if (wizardFunctions()[i].name == name)
            return i;
    // An unknown name is recorded as a non-fatal failure and 0 is returned, so callers still index
    // a real entry and the test carries on.
    ADD_FAILURE() << name.toStdString();
    return 0;
}

TEST(FunctionWizard, TheTableInOrderAndTheCallsItBuilds)
{
    QStringList names;
    for (const WizardFunction& f : wizardFunctions())
        names << f.name;
    // QStringList equality compares order as well as content, so inserting or moving a function
    // shows up here.
    EXPECT_EQ(names, (QStringList{u"abs"_s, u"day"_s, u"exp"_s, u"iff"_s, u"int"_s, u"len"_s, u"lower"_s, u"month"_s,
                                  u"round"_s, u"sqr"_s, u"str"_s, u"substr"_s, u"trim"_s, u"upper"_s, u"val"_s,
                                  u"year"_s}));
    struct Case
    {
        // The texts of the three argument rows, of which a function uses all, one or none.
        QString function, t1, t2, t3, inserted;
    };
    // abs, len, round and str read only the middle text; iff and substr join all three, so an
    // empty iff still has its two commas. The date functions drop whatever was typed. len puts
    // quotes round abc, while substr takes its first text as it stands, quotes included.
    const Case cases[] = {
        {u"abs"_s, {}, u"基本工资"_s, {}, u"abs(基本工资)"_s},
        {u"abs"_s, {}, {}, {}, u"abs()"_s},
        {u"len"_s, {}, u"abc"_s, {}, u"len(\"abc\")"_s},
        {u"iff"_s, {}, {}, {}, u"iff(,,)"_s},
        {u"iff"_s, u"人员类别=\"工人\""_s, u"1000"_s, u"基本工资"_s, u"iff(人员类别=\"工人\",1000,基本工资)"_s},
        {u"year"_s, u"人员类别=\"工人\""_s, {}, {}, u"year()"_s},
        {u"day"_s, u"x"_s, u"y"_s, {}, u"day()"_s},
        {u"month"_s, {}, {}, {}, u"month()"_s},
        {u"substr"_s, u"\"abc\""_s, u"1"_s, u"2"_s, u"substr(\"abc\",1,2)"_s},
        {u"round"_s, {}, u"基本工资*0.255,2"_s, {}, u"round(基本工资*0.255,2)"_s},
        {u"str"_s, u"ignored"_s, u"3"_s, u"ignored"_s, u"str(3)"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wizardCall(wizardFunctions()[indexOf(c.function)], c.t1, c.t2, c.t3), c.inserted)
            << c.function.toStdString();

    const WizardFunction& iff = wizardFunctions()[indexOf(u"iff"_s)];
    EXPECT_EQ(iff.syntax, u"iff(逻辑表达式,算术表达式1,算术表达式2)"_s);
    // The first caption ends in a full stop that the syntax text lacks, so captions cannot be
    // checked against pieces of the syntax.
    EXPECT_EQ(rowCaptionsOf(iff), (QStringList{u"逻辑表达式。"_s, u"算术表达式1"_s, u"算术表达式2"_s}));
    EXPECT_EQ(rowCaptionsOf(wizardFunctions()[indexOf(u"substr"_s)]),
              (QStringList{u"字符串表达式"_s, u"起始位置"_s, u"长度"_s}));
    // round has no argument text, and both its arguments are typed into the one middle row, as in
    // "基本工资*0.255,2" above.
    EXPECT_TRUE(wizardFunctions()[indexOf(u"round"_s)].argument.isEmpty());
}

TEST(FunctionWizard, ReferenceTextsByRowAndTheItemList)
{
    using K = ReferenceKind;
    // With true a department or category becomes a whole comparison, with false just the quoted
    // value. An item goes in as its bare name.
    EXPECT_EQ(referenceText(K::Department, u"财务部"_s, true), u"部门=\"财务部\""_s);
    EXPECT_EQ(referenceText(K::Department, u"财务部"_s, false), u"\"财务部\""_s);
    EXPECT_EQ(referenceText(K::PersonCategory, u"工人"_s, true), u"人员类别=\"工人\""_s);
    EXPECT_EQ(referenceText(K::PersonCategory, u"工人"_s, false), u"\"工人\""_s);
    EXPECT_EQ(referenceText(K::Item, u"基本工资"_s, true), u"基本工资"_s);
    // The first list keeps its place and the second adds only names not yet present: 基本工资 is
    // skipped and the doubled 奖金 comes in once.
    EXPECT_EQ(referenceItemNames({u"应发合计"_s, u"基本工资"_s}, {u"基本工资"_s, u"奖金"_s, u"奖金"_s}),
              (QStringList{u"应发合计"_s, u"基本工资"_s, u"奖金"_s}));
}

// --- the windows --------------------------------------------------------------

class WizardWindows : public ::testing::Test
{
protected:
    void SetUp() override { resetFunctionWizard(); }
    void TearDown() override { resetFunctionWizard(); }

    // The lists are passed as a callable that reads the member through this. A finished run gives
    // the call text, a cancelled one nullopt.
    std::optional<QString> run() { return runFunctionWizard([this] { return lists; }, QString(), nullptr); }

    // Step 1: choose the function and go on (or cancel).
    void step1(const QString& function, bool next = true)
    {
        // The handler runs later, inside run(), when the parameters of step1 are gone, so it
        // captures copies.
        messages.expectDialog(u"frmHSXD1"_s, [function, next](QDialog& d) {
            // The row is set before the label is read, because Label1 shows the title of the
            // selected function.
            d.findChild<QListWidget*>(u"HSName"_s)->setCurrentRow(indexOf(function));
            EXPECT_EQ(d.findChild<QLabel*>(u"Label1"_s)->text(), wizardFunctions()[indexOf(function)].title);
            d.findChild<QPushButton*>(next ? u"cmdNext"_s : u"cmdCancel"_s)->click();
            return d.result();
        });
    }
    // An empty fill leaves the rows untouched. The button decides how the run goes on: cmdFinish
    // builds the call, cmdBack returns to step 1, cmdCancel ends the run.
    void step2(std::function<void(QDialog&)> fill, const QString& button)
    {
        messages.expectDialog(u"frmHSXD2"_s, [fill, button](QDialog& d) {
            if (fill)
                fill(d);
            d.findChild<QPushButton*>(button)->click();
            return d.result();
        });
    }
    // The reference list: pick entry `name` of list `kind` and confirm.
    void reference(int kind, const QString& name)
    {
        // The combo index goes first because it decides what lstCZ holds: 0 items, 1 departments,
        // 2 person categories.
        messages.expectDialog(u"frmItemCZ"_s, [kind, name](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>(u"cboCZ"_s);
            combo->setCurrentIndex(kind);
            auto* list = d.findChild<QListWidget*>(u"lstCZ"_s);
            const auto found = list->findItems(name, Qt::MatchExactly);
            // ASSERT_EQ cannot be used in a lambda that returns a value, so the emptiness test
            // below guards first() and the dialog is still closed.
            EXPECT_EQ(found.size(), 1) << name.toStdString();
            if (!found.isEmpty())
                list->setCurrentItem(found.first());
            d.findChild<QPushButton*>(u"cmdOK"_s)->click();
            return d.result();
        });
    }
    // Rows count from 0 in the button and label names but from 1 in the text boxes: row 1 is
    // cmdCZ(1) and Text2.
    static void press(QDialog& d, int row) { d.findChild<QToolButton*>(u"cmdCZ(%1)"_s.arg(row))->click(); }
    static QLineEdit* box(QDialog& d, int row) { return d.findChild<QLineEdit*>(u"Text%1"_s.arg(row + 1)); }

    ScriptedMessageService messages;
    ReferenceLists lists{{u"基本工资"_s, u"奖金"_s}, {u"财务部"_s, u"销售部"_s}, {u"工人"_s, u"干部"_s}};
};

TEST_F(WizardWindows, ReferencesGoIntoTheRowWhoseButtonWasPressed)
{
    // The reference lists open from inside step 2, so they queue after it.
    step1(u"iff"_s);
    step2(
        [](QDialog& d) {
            auto& s2 = static_cast<frmHSXD2&>(d);
            for (int row = 0; row < 3; ++row)
                EXPECT_TRUE(box(d, row)->isVisibleTo(&d));
            EXPECT_EQ(d.findChild<QLabel*>(u"lblArg(0)"_s)->text(), u"逻辑表达式。"_s);
            press(d, 0);
            // Confirming the reference list leaves step 2's own flag at 0.
            EXPECT_EQ(s2.ClickIsOk, 0);
            press(d, 1);
            // setText puts the caret at the end, so it is moved to 0 to show that the reference
            // goes in at the caret: "工人" before =1.
            box(d, 2)->setText(u"=1"_s);
            box(d, 2)->setCursorPosition(0);
            press(d, 2);
            // Replaces the department that the second press put into this row. The caret now
            // stands after the plus, where 基本工资 will be inserted.
            box(d, 1)->setText(u"200+"_s);
            press(d, 1);
            wj::test::screenshot(d, u"frmhsxd2"_s);
        },
        u"cmdFinish"_s);
    // These answer the presses on rows 0, 1, 2 and 1 in turn. 财务部 is picked twice: row 0 receives
    // 部门="财务部", row 1 only "财务部".
    reference(1, u"财务部"_s);
    reference(1, u"财务部"_s);
    reference(2, u"工人"_s);
    reference(0, u"基本工资"_s);
    EXPECT_EQ(run(), u"iff(部门=\"财务部\",200+基本工资,\"工人\"=1)"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_F(WizardWindows, SubstrTakesQuotedReferencesInItsFirstRow)
{
    step1(u"substr"_s);
    step2(
        [](QDialog& d) {
            EXPECT_EQ(d.findChild<QLabel*>(u"lblArg(1)"_s)->text(), u"起始位置"_s);
            // In iff this same row would receive the comparison 部门="财务部"; for substr it must be a
            // plain string, so the function matters as well as the row.
            press(d, 0);
            box(d, 1)->setText(u"1"_s);
            box(d, 2)->setText(u"2"_s);
        },
        u"cmdFinish"_s);
    reference(1, u"财务部"_s);
    EXPECT_EQ(run(), u"substr(\"财务部\",1,2)"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_F(WizardWindows, TextsSurviveGoingBackAndACancelInStepOne)
{
    // iff with a condition, back, year: the condition stays but year goes in bare.
    step1(u"iff"_s);
    // cmdBack opens step 1 again within the same run, so the four handlers queued here belong to a
    // single run().
    step2([](QDialog& d) { box(d, 0)->setText(u"人员类别=\"工人\""_s); }, u"cmdBack"_s);
    step1(u"year"_s);
    step2(
        [](QDialog& d) {
            EXPECT_EQ(box(d, 0)->text(), u"人员类别=\"工人\""_s);
            // isVisibleTo asks whether the box would show if the dialog did, so the result does
            // not depend on the dialog being on screen.
            EXPECT_FALSE(box(d, 0)->isVisibleTo(&d));
        },
        u"cmdFinish"_s);
    EXPECT_EQ(run(), u"year()"_s);

    // A cancel in step 1 keeps step 2 loaded with its texts for the next run.
    step1(u"abs"_s);
    // abs and len share the middle row, which is why a text typed for abs can turn up under len in
    // the next run.
    step2([](QDialog& d) { box(d, 1)->setText(u"基本工资"_s); }, u"cmdBack"_s);
    step1(u"abs"_s, false);
    EXPECT_EQ(run(), std::nullopt);
    step1(u"len"_s);
    step2([](QDialog& d) { EXPECT_EQ(box(d, 1)->text(), u"基本工资"_s); }, u"cmdCancel"_s);
    EXPECT_EQ(run(), std::nullopt);
    // A cancel in step 2 closes it: the next run starts empty.
    step1(u"len"_s);
    step2(
        [](QDialog& d) {
            EXPECT_TRUE(box(d, 1)->text().isEmpty());
            box(d, 1)->setText(u"abc"_s);
        },
        u"cmdFinish"_s);
    EXPECT_EQ(run(), u"len(\"abc\")"_s);
    EXPECT_TRUE(messages.verify());
}

// --- from the item set-up ------------------------------------------------------

class WizardInItemSet : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before going on.
        ItemAccountTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        resetFunctionWizard();
    }
    void TearDown() override
    {
        // Googletest calls TearDown even when SetUp gave up early. The wizard is reset first,
        // while the base fixture is still in place.
        resetFunctionWizard();
        ItemAccountTest::TearDown();
    }
};

TEST_P(WizardInItemSet, TheCallGoesInAtTheCaretWithTheWindowsUnsavedItemsOffered)
{
    const int basic = m_account->number(u"基本工资"_s);
    // 奖金 exists in the account but is left out of category 001 below, so the window can add it
    // without saving.
    m_account->number(u"奖金"_s);
    m_account->category(u"001"_s, {1, 2, 3, basic}).person(u"001"_s, u"0001"_s, u"张三"_s);
    m_account->grade(2, u"工人"_s).department(u"001"_s, u"0101"_s, u"财务部"_s);
    SetUpMode s = SetUpMode::category(u"001"_s);
    ScriptedMessageService messages;
    frmItemSet w(db(), s.grade, s.login);
    ASSERT_TRUE(w.load());
    w.show();
    // 奖金 joins the category in the window, unsaved.
    w.findChild<QPushButton*>(u"chyadditem"_s)->click();
    auto* referenceBox = w.findChild<QComboBox*>(u"Combo3"_s);
    const int pick = referenceBox->findText(u"奖金"_s);
    ASSERT_GE(pick, 0);
    referenceBox->setCurrentIndex(pick);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // signal is sent by hand.
    Q_EMIT referenceBox->activated(pick);
    w.findChild<QTabWidget*>(u"SSTab1"_s)->setCurrentIndex(1);
    auto* wizard = w.findChild<QPushButton*>(u"cmdIn"_s);
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(wizard->isEnabled());

    auto* text = w.findChild<QPlainTextEdit*>(u"Text1"_s);
    text->setPlainText(u"1+XX+2"_s);
    QTextCursor cursor = text->textCursor();
    // Selects positions 2 to 4, the XX, so the call has to replace a selection and not merely be
    // inserted.
    cursor.setPosition(2);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);

    QStringList offered;
    messages.expectDialog(u"frmHSXD1"_s, [](QDialog& d) {
        d.findChild<QListWidget*>(u"HSName"_s)->setCurrentRow(indexOf(u"abs"_s));
        wj::test::screenshot(d, u"frmhsxd1"_s);
        d.findChild<QPushButton*>(u"cmdNext"_s)->click();
        return d.result();
    });
    messages.expectDialog(u"frmHSXD2"_s, [](QDialog& d) {
        // Row 1 opens the first reference list, whose item becomes the operand of abs. Row 0 opens
        // the second, which is cancelled and adds nothing.
        d.findChild<QToolButton*>(u"cmdCZ(1)"_s)->click();
        d.findChild<QToolButton*>(u"cmdCZ(0)"_s)->click();
        d.findChild<QPushButton*>(u"cmdFinish"_s)->click();
        return d.result();
    });
    messages.expectDialog(u"frmItemCZ"_s, [&offered](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(u"lstCZ"_s);
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        // offered was filled in row order, so its index is also the row in the list.
        list->setCurrentRow(int(offered.indexOf(u"奖金"_s)));
        wj::test::screenshot(d, u"frmitemcz"_s);
        d.findChild<QPushButton*>(u"cmdOK"_s)->click();
        return d.result();
    });
    messages.expectDialog(u"frmItemCZ"_s, [](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>(u"cboCZ"_s);
        combo->setCurrentIndex(1);
        auto* list = d.findChild<QListWidget*>(u"lstCZ"_s);
        EXPECT_EQ(list->count(), 1);
        // Switching the list selects its first entry without a click.
        EXPECT_EQ(list->currentRow(), 0);
        combo->setCurrentIndex(2);
        EXPECT_EQ(list->item(0)->text(), u"工人"_s);
        d.findChild<QPushButton*>(u"cmdCancel"_s)->click();
        return d.result();
    });
    // click() returns only after the wizard has closed, so the handlers above have run and offered
    // is filled by the next line.
    wizard->click();
    EXPECT_TRUE(messages.verify());
    EXPECT_EQ(offered.count(u"奖金"_s), 1);
    EXPECT_TRUE(offered.contains(u"基本工资"_s));
    EXPECT_EQ(text->toPlainText(), u"1+abs(奖金)+2"_s);
}

// A TEST_P body does not run until its suite is instantiated.
WJ_INSTANTIATE_DB_TEST(WizardInItemSet);

} // namespace
