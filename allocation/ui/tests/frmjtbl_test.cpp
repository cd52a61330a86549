/*
 * Tests step 1 of the type wizard, the frmJTBL window where a type's name and ratio are entered,
 * against a database that holds two types. A shared fixture fills the database, resets the wizard
 * state in site.typeWizard and builds a window for each case. The tests then drive the window's
 * boxes and buttons and compare its texts, its dialog result and the state it writes back. Message
 * boxes are answered by a ScriptedMessageService, so an expected refusal has to be registered
 * before the action that raises it. The last test goes through runTypeWizard instead and checks
 * that no type is added.
 */
#include "allocation/typelist.h"
#include "allocation/ui/frmjtbl.h"
#include "allocation/ui/tests/allocationwindowfixture.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/messagenotifier.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace wj::allocation::test {
namespace {

using Operation = TypeWizardState::Operation;

// Step 1 over the types 1 工资分摊 and 2 Abc (a name with letters, for the
// letter-case test).
class TypeWizardWindowTest : public AllocationWindowTest
{
protected:
    void SetUp() override
    {
        AllocationWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it is
        // tested here before any type is added.
        if (IsSkipped() || HasFatalFailure())
            return;
        type(1, u"工资分摊"_s, "100", 1);
        type(2, u"Abc"_s, "14", 2);
        // Repeats type 2 from above; the Modify cases rely on it for the name Abc, the ratio 14%
        // and the id 2.
        welfare.id = 2;
        welfare.name = u"Abc"_s;
        welfare.ratio = money::Decimal::fromInt(14);
    }
    std::unique_ptr<frmJTBL> open(Operation op, bool back = false)
    {
        // Starts from an empty state, so that nothing a previous case wrote can reach the next
        // window.
        site.typeWizard = {};
        site.typeWizard.iCurrentOperation = op;
        site.typeWizard.gbFtBack = back;
        // These texts differ from both the defaults of Add and the values of welfare, so a test
        // can tell which source filled the boxes.
        if (back) {
            site.typeWizard.gcFtTypeName = u"取回的"_s;
            site.typeWizard.gcFtRatio = u"12.5%"_s;
        }
        return std::make_unique<frmJTBL>(site, op == Operation::Modify ? &welfare : nullptr);
    }

    FtType welfare;
};

TEST_P(TypeWizardWindowTest, OpensWithWhatTheOperationAndTheBackFlagSay)
{
    // The back flag decides only the texts. The lock on the name and the type id follow the
    // operation: Modify with back shows 取回的 and 12.5%, yet stays read-only with id 2.
    const struct
    {
        Operation op;
        bool back;
        const char16_t* name;
        const char16_t* ratio;
        bool locked;
        int id;
    } cases[] = {
        {Operation::Add, false, u"", u"100%", false, 0},
        {Operation::Modify, false, u"Abc", u"14%", true, 2},
        {Operation::Add, true, u"取回的", u"12.5%", false, 0},
        {Operation::Modify, true, u"取回的", u"12.5%", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.op) * 10 + c.back);
        const auto w = open(c.op, c.back);
        EXPECT_EQ(w->windowTitle(), u"分摊计提比例设置"_s);
        EXPECT_EQ(w->txt_typeset()->text(), QString::fromUtf16(c.name));
        EXPECT_EQ(w->txtJTBL()->text(), QString::fromUtf16(c.ratio));
        EXPECT_EQ(w->txt_typeset()->isReadOnly(), c.locked);
        EXPECT_EQ(site.typeWizard.giFtTypeId, c.id);
        if (c.op == Operation::Modify && !c.back)
            screenshot(*w, u"frmJTBL"_s);
    }
}

TEST_P(TypeWizardWindowTest, TheNameBoxKeepsToTwentyBytesAndDropsForbiddenCharacters)
{
    ScriptedMessageService messages;
    const auto w = open(Operation::Add);
    QLineEdit* name = w->txt_typeset();

    typeText(name, u"a|b, c/d#\"e"_s);
    EXPECT_EQ(name->text(), u"abcde"_s);

    // Pasted text loses the same characters.
    name->clear();
    QApplication::clipboard()->setText(u"a|b c"_s);
    name->paste();
    EXPECT_EQ(name->text(), u"abc"_s);

    // Ten double-byte characters are 20 bytes: another key is dropped and
    // the whole name selected, so that the next key replaces it.
    name->setText(u"一二三四五六七八九十"_s);
    name->end(false);
    press(name, Qt::Key_X, u"x"_s);
    EXPECT_EQ(name->text(), u"一二三四五六七八九十"_s);
    EXPECT_EQ(name->selectedText(), name->text());
    press(name, Qt::Key_Y, u"y"_s);
    EXPECT_EQ(name->text(), u"y"_s);
    // Backspace still passes at 20 bytes; Enter does not close the window.
    name->setText(u"一二三四五六七八九十"_s);
    name->end(false);
    press(name, Qt::Key_Backspace, u"\b"_s);
    EXPECT_EQ(name->text(), u"一二三四五六七八九"_s);
    press(name, Qt::Key_Return, u"\r"_s);
    // A dialog's result is Rejected until it is accepted, so this shows that Enter did not
    // complete step 1.
    EXPECT_EQ(w->result(), QDialog::Rejected);

    // Enter on an empty name.
    name->clear();
    messages.expect(u"分摊类型名称不能为空！"_s, Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资分摊"_s);
    press(name, Qt::Key_Return, u"\r"_s);
    EXPECT_TRUE(messages.verify());
}

TEST_P(TypeWizardWindowTest, TheRatioBoxTakesNumbersAndIsCheckedOnLeaving)
{
    const auto w = open(Operation::Add);
    QLineEdit* ratio = w->txtJTBL();
    ratio->clear();
    // The leading dot is dropped, so the later one is still the first in the box and is kept; the
    // letter and the minus sign are dropped too, which leaves 5.1.
    typeText(ratio, u".5a.1-"_s);
    EXPECT_EQ(ratio->text(), u"5.1"_s);

    // The percent sign is added even when the value is refused, and an empty box becomes a lone %.
    // The checks do not stop at the first refusal: 0.0000 is zero and also has four decimals, so
    // it raises both messages in that order. A sign already typed is not doubled.
    const struct
    {
        const char16_t* typed;
        QStringList refusals;
        const char16_t* after;
    } cases[] = {
        {u"0", {u"计提比例不能为零！"_s}, u"0%"},
        {u"", {u"计提比例不能为零！"_s}, u"%"},
        {u"12.1234", {u"小数点后最多保留至3位！"_s}, u"12.1234%"},
        {u"0.0000", {u"计提比例不能为零！"_s, u"小数点后最多保留至3位！"_s}, u"0.0000%"},
        {u"50", {}, u"50%"},
        {u"100", {}, u"100%"},
        {u"12.125% ", {}, u"12.125%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.typed).toStdString());
        ScriptedMessageService messages;
        for (const QString& refusal : c.refusals)
            messages.expect(refusal, Answer::Ok).withIcon(Icon::Critical).withTitle(u"工资分摊"_s);
        ratio->setText(QString::fromUtf16(c.typed));
        w->txtJTBL_LostFocus();
        EXPECT_EQ(ratio->text(), QString::fromUtf16(c.after));
        // A refusal leaves the whole text selected, percent sign included; an accepted value
        // leaves no selection.
        EXPECT_EQ(ratio->selectedText(), c.refusals.isEmpty() ? QString() : ratio->text());
        EXPECT_TRUE(messages.verify());
    }
}

TEST_P(TypeWizardWindowTest, TheArrowsStepByOneInTheShortestForm)
{
    const auto w = open(Operation::Add);
    // The result is rounded to two decimals and loses a leading zero: 14.125 + 1 = 15.125 becomes
    // 15.13%, and 1.5 - 1 becomes .5%. Stepping down from 1 and up from 100 changes nothing, but
    // 99.5 still steps past the limit to 100.5%, a value that Next refuses.
    const struct
    {
        const char16_t* from;
        bool up;
        const char16_t* to;
    } cases[] = {
        {u"14.125%", true, u"15.13%"}, {u"1%", false, u"1%"},      {u"1.5%", false, u".5%"},
        {u"99.5", true, u"100.5%"},    {u"100%", true, u"100%"},   {u"50", false, u"49%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.from).toStdString());
        w->txtJTBL()->setText(QString::fromUtf16(c.from));
        (c.up ? w->UpDownGH()->upButton() : w->UpDownGH()->downButton())->click();
        EXPECT_EQ(w->txtJTBL()->text(), QString::fromUtf16(c.to));
    }
}

TEST_P(TypeWizardWindowTest, NextRefusesInTheOrderOfItsChecks)
{
    // 100% passes and 100.5% does not; three decimals pass and four do not. aBC collides with the
    // stored Abc because letter case is ignored, while Modify may keep Abc, its own name. A blank
    // ratio is the one refusal shown with the Information icon.
    const struct
    {
        Operation op;
        const char16_t* name;
        const char16_t* ratio;
        const char16_t* refusal; // none: step 1 is done
        Icon icon;
    } cases[] = {
        {Operation::Add, u"福利", u" ", u"福利的计提比例不能为空！", Icon::Information},
        {Operation::Add, u"福利", u"0%", u"计提比例不能为零！", Icon::Critical},
        {Operation::Add, u"福利", u"12.1234%", u"小数点后最多保留至3位！", Icon::Critical},
        {Operation::Add, u"福利", u"100.5%", u"福利的计提比例不能大于100%！", Icon::Critical},
        {Operation::Add, u"aBC", u"50%", u"此分摊类型已存在,请重新指定！", Icon::Critical},
        {Operation::Add, u"", u"50%", u"分摊类型名称不能为空！", Icon::Critical},
        {Operation::Add, u"福 利", u"50%", u"分摊类型名称中不能包含空格！", Icon::Critical},
        {Operation::Add, u"福|利", u"50%", u"分摊类型名称中不能包含特殊字符！", Icon::Critical},
        {Operation::Add, u"福利", u"12.125", nullptr, Icon::None},
        {Operation::Modify, u"Abc", u"100%", nullptr, Icon::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString() + " " + QString::fromUtf16(c.ratio).toStdString());
        ScriptedMessageService messages;
        const auto w = open(c.op);
        // As typed, past the name box's own filter.
        w->txt_typeset()->setText(QString::fromUtf16(c.name));
        w->txtJTBL()->setText(QString::fromUtf16(c.ratio));
        if (c.refusal)
            messages.expect(QString::fromUtf16(c.refusal), Answer::Ok).withIcon(c.icon).withTitle(u"工资分摊"_s);
        w->cmdOK()->click();
        EXPECT_TRUE(messages.verify());
        if (c.refusal) {
            EXPECT_NE(w->result(), QDialog::Accepted);
            // open() cleared the state, so an empty name here means that a refused step wrote no
            // name back.
            EXPECT_TRUE(site.typeWizard.gcFtTypeName.isEmpty());
        } else {
            EXPECT_EQ(w->result(), QDialog::Accepted);
            EXPECT_EQ(site.typeWizard.gcFtTypeName, QString::fromUtf16(c.name));
            // The state holds the ratio in the form withPercent gives it, so 12.125 typed without
            // a sign is not stored as typed.
            EXPECT_EQ(site.typeWizard.gcFtRatio, typewizard::withPercent(QString::fromUtf16(c.ratio)));
        }
    }
}

TEST_P(TypeWizardWindowTest, WithoutASecondStepTheWizardSavesNothing)
{
    // The wizard ends after step 1, whether it was cancelled or passed.
    AllocationTypeStore typeStore(db());
    shell::MessageServiceNotifier notifier;
    AllocationTypeList list(store, typeStore, u"001"_s, notifier, {});
    ASSERT_TRUE(list.load());
    site.typeWizard.iCurrentOperation = Operation::Add;
    ScriptedMessageService messages;
    // runTypeWizard creates the window itself, so the test reaches it through this callback; the
    // cast relies on the name frmJTBL to identify the class. Only the name is filled in, as the
    // ratio of a new type starts at 100%.
    messages.expectDialog(u"frmJTBL"_s, [](QDialog& d) {
        auto& step1 = static_cast<frmJTBL&>(d);
        step1.txt_typeset()->setText(u"福利"_s);
        step1.cmdOK()->click();
        return d.result();
    });
    EXPECT_FALSE(runTypeWizard(site, list, nullptr));
    EXPECT_TRUE(messages.verify());
    // The two types are those added in SetUp, so 福利 was not stored although step 1 had been filled
    // in.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_FTName WHERE cWjGradeNum = '001'"_s).valueOr().toInt(), 2);
}

// TEST_P bodies run only for a suite that is instantiated with parameters, so the tests above
// depend on this line.
WJ_INSTANTIATE_DB_TEST(TypeWizardWindowTest);

} // namespace
} // namespace wj::allocation::test
