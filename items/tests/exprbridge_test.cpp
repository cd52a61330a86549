/*
 * Exercises the bridge between stored payroll data and the formula language, which checks a
 * formula or computes it for one person. Data is opened first, with OpenFormulaData for checks and
 * OpenPsnFormulaData for one person's values. EvalFormula then works on what is open and reports
 * through its return value and gbFormulaErr, while failed computations also go to the prompt sink.
 * The session is category 001 in month 5, and the tests place similar rows in category 002 or
 * month 4 to see that they stay out.
 */
#include "items/exprbridge.h"
#include "testsupport/itemaccount.h"
#include "items/tests/itemtestsupport.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/formula/number.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using namespace wj::items::test;
using wj::test::ItemAccount;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid number in Latin-1.
// Wrapping it in a QVariant lets numbers, texts and failures share one table column.
QVariant number(const char* text)
{
    return QVariant::fromValue(*wj::formula::Number::fromText(QString::fromLatin1(text)));
}


// Category '001' with 基本工资, 扣款 and the text item 备注; 奖金 is on the item
// list but not in the category. Two person categories; the category uses the
// department 销售部 and its leaf 销售一部, category '002' the leaf 办公室.
class ExprBridgeTest : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        ItemAccountTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ItemAccount& a = *m_account;
        basic = a.number(u"基本工资"_s);
        // The final 1 makes the item a deduction.
        deduction = a.number(u"扣款"_s, 2, 1);
        memo = a.text(u"备注"_s);
        bonus = a.number(u"奖金"_s);
        a.category(u"001"_s, {1, 2, 3, basic, deduction, memo}).category(u"002"_s, {1, 2, 3, basic, deduction});
        a.grade(1, u"干部"_s).grade(2, u"工人"_s);
        // The false marks 销售部 as a department that is not a leaf; the leaves leave the argument
        // out.
        a.department(u"001"_s, u"01"_s, u"销售部"_s, false)
            .department(u"001"_s, u"0101"_s, u"销售一部"_s)
            .department(u"002"_s, u"0201"_s, u"办公室"_s);
        // The chained calls above are not checked one by one; the account is asked once, at the
        // end, whether they all worked.
        ASSERT_TRUE(a.ok()) << a.error().toStdString();
        session = SetUpMode::category(u"001"_s);
        // The month has to match the 5 given to data() in the tests, or their payroll rows would
        // not be found.
        session.login.giMonth = 5;
    }


    SetUpMode session;
    int basic = 0;
    int deduction = 0;
    int memo = 0;
    int bonus = 0;
};

TEST_P(ExprBridgeTest, ChecksSeeTheWindowsItemsAndTheCategorysNamesWithOrWithoutAPayrollRow)
{
    // The window's grid holds 奖金 picked a moment ago; nothing of it is stored.
    const QList<ItemRow> window = account().rowsOf({1, 2, 3, basic, deduction, memo, bonus});
    // Names and text constants are both looked up: 工资 is no item although 基本工资 contains it, and
    // 临时工 is refused because no person category has that name. 销售部 passes although it is not a
    // leaf. Function names ignore case, as IFF shows, but the number of arguments and the use of a
    // text item in arithmetic are checked.
    const struct
    {
        const char16_t* formula;
        bool valid;
    } cases[] = {
        {u"基本工资*0.1+iff(人员类别=\"工人\",200,0)", true},
        {u"奖金+1", true},
        {u"iff(部门=\"销售一部\" or 部门=\"销售部\",1,0)", true},
        {u"upper(备注)+\"x\"", true},
        {u"IFF(扣款<>0, 1, 2)", true},
        {u"iff(人员类别=\"临时工\",1,0)", false},
        {u"工资+1", false},
        {u"foo(基本工资)", false},
        {u"iff(基本工资>0,1,2,3)", false},
        {u"备注*2", false},
        {u"基本工资*", false},
    };
    // The run without a row comes first, since the row written in the second pass stays. The
    // verdicts must be the same for both.
    for (bool withRow : {false, true}) {
        SCOPED_TRACE(withRow ? "with a payroll row" : "without payroll rows");
        if (withRow)
            account().data(u"001"_s, u"0001"_s, 5, {{basic, 100}});
        // Taken before the bridge opens anything, so that a work table left behind would show in
        // the comparison at the end.
        const QStringList tablesBefore = db().tables();
        ExprBridge bridge(db(), session.grade, session.login);
        ASSERT_OK(bridge.OpenFormulaData(window));
        EXPECT_EQ(bridge.grsWjData().RecordCount(), withRow ? 1 : 0);
        for (const auto& c : cases) {
            const QString text = QString::fromUtf16(c.formula);
            EXPECT_FALSE(bridge.EvalFormula(text, false).isValid()) << "a check gives no value";
            EXPECT_EQ(bridge.gbFormulaErr(), !c.valid) << text.toStdString();
        }
        // A blank formula is handed over but neither checked nor evaluated.
        for (bool before : {true, false}) {
            // A formula of known outcome sets the flag first: 工资 leaves it true, 基本工资 leaves it
            // false. The blank texts that follow must leave it as it was, which one starting value
            // alone could not show.
            bridge.EvalFormula(before ? u"工资"_s : u"基本工资"_s, false);
            EXPECT_FALSE(bridge.EvalFormula(u"   "_s, false).isValid());
            EXPECT_FALSE(bridge.EvalFormula(u"  "_s, true).isValid());
            EXPECT_EQ(bridge.gbFormulaErr(), before);
        }
        // The same bridge is opened again below, so the first set of data is released and closed
        // before that.
        bridge.releaseExprObjects();
        bridge.closeFormulaData();

        // Without the window's rows the category's stored items are all there is.
        ASSERT_OK(bridge.OpenFormulaData());
        // The same text was valid a moment ago through the window's rows. Now it fails, because 奖金
        // is not stored in the category.
        bridge.EvalFormula(u"奖金+1"_s, false);
        EXPECT_TRUE(bridge.gbFormulaErr());
        bridge.EvalFormula(u"基本工资+扣款"_s, false);
        EXPECT_FALSE(bridge.gbFormulaErr());
        EXPECT_EQ(db().tables(), tablesBefore) << "a check leaves nothing behind";
        // Six is what SetUp gave category 001; a seventh row would mean that the window's 奖金 had
        // been stored.
        EXPECT_EQ(
            db().scalar(u"SELECT count(*) FROM WA_WjItem WHERE cWjGradeNum = '001'"_s).valueOr().toInt(), 6);
    }
}

TEST_P(ExprBridgeTest, ACheckSeesTheFirstRowWithItsPersonAndDepartmentOfTheCategoryOnly)
{
    // The last argument, 2, is the person category 工人, which grsGrade must return below.
    account().person(u"001"_s, u"0001"_s, u"某0001"_s, 2).data(u"001"_s, u"0001"_s, 5, {{basic, 100}});
    account().place(u"001"_s, u"0001"_s, u"0101"_s, 2);
    // Category '002' uses the same department and has a person of the same number.
    account().department(u"002"_s, u"0101"_s, u"销售一部"_s).person(u"002"_s, u"0001"_s, u"某0001"_s, 1);
    ExprBridge bridge(db(), session.grade, session.login);
    ASSERT_OK(bridge.OpenFormulaData());
    // Number 0001 exists in both categories, so a lookup by number alone would give two rows here
    // and for the department.
    ASSERT_EQ(bridge.grsPsn().RecordCount(), 1);
    EXPECT_EQ(bridge.grsPsn()[u"cWjGradeNum"_s].toString(), u"001"_s);
    ASSERT_EQ(bridge.grsDept().RecordCount(), 1);
    EXPECT_EQ(bridge.grsDept()[u"cDepName"_s].toString(), u"销售一部"_s);
    ASSERT_EQ(bridge.grsGrade().RecordCount(), 1);
    EXPECT_EQ(bridge.grsGrade()[u"cPsnGrd"_s].toString(), u"工人"_s);
    QStringList items;
    // The loop leaves the record set at its end. The items arrive in the order in which SetUp
    // listed them for the category.
    for (; !bridge.grsItem().Eof(); bridge.grsItem().MoveNext())
        items << bridge.grsItem()[u"cSetWjItemName"_s].toString();
    EXPECT_EQ(items, (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"基本工资"_s, u"扣款"_s, u"备注"_s}));
}

TEST_P(ExprBridgeTest, EvaluatesThePersonsRowOfTheBusinessMonthInTheOpenCategory)
{
    account().person(u"001"_s, u"0001"_s, u"某0001"_s, 2);
    // The month 4 row is a decoy: if it were read, 基本工资*2 would give 2000 instead of 6000.
    account().data(u"001"_s, u"0001"_s, 4, {{basic, 1000}, {deduction, 1}});
    account().data(u"001"_s, u"0001"_s, 5, {{basic, 3000}, {deduction, 0}, {memo, u"O'Brien \"x\""_s}});
    account().place(u"001"_s, u"0001"_s, u"0101"_s, 2);
    // A namesake in category '002', of another person category and department.
    account().person(u"002"_s, u"0001"_s, u"某0001"_s, 1).data(u"002"_s, u"0001"_s, 5, {{basic, 9999}});
    account().place(u"002"_s, u"0001"_s, u"0201"_s, 1);

    QList<Prompt> shown;
    ExprBridge bridge(db(), session.grade, session.login);
    // The lambda keeps a reference to shown, so the list is declared before the bridge and
    // outlives it.
    bridge.setPromptSink([&](const Prompt& p) { shown << p; });
    ASSERT_OK(bridge.OpenPsnFormulaData(u"0001"_s));
    ASSERT_EQ(bridge.grsWjData().RecordCount(), 1);
    ASSERT_EQ(bridge.grsPsn().RecordCount(), 1) << "the namesake of '002' stays out";
    EXPECT_EQ(bridge.grsPsn()[u"cWjGradeNum"_s].toString(), u"001"_s);

    // With 基本工资 3000 and 扣款 0, the third case gives 1+0 and the fourth exactly 3000/7. Division by
    // 扣款 and the root of -1 fail while computing and bring a message. The unknown name 工资 fails
    // too, but silently, with just the flag set.
    const struct
    {
        const char16_t* formula;
        QVariant value; // invalid: the evaluation fails
        bool message;
    } cases[] = {
        // Numbers come exact: a quotient as the fraction it is.
        {u"基本工资*2", number("6000"), false},
        {u"iff(人员类别=\"工人\",200,基本工资*0.1)", number("200"), false},
        {u"iff(部门=\"销售一部\",1,0)+iff(部门=\"办公室\",10,0)", number("1"), false},
        {u"扣款+基本工资/7", QVariant::fromValue(wj::formula::Number::fromFraction({3000, 7})), false},
        {u"upper(备注)", u"O'BRIEN \"X\""_s, false},
        {u"基本工资/扣款", QVariant(), true},
        {u"sqr(扣款-1)", QVariant(), true},
        {u"工资*2", QVariant(), false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.formula);
        SCOPED_TRACE(text.toStdString());
        // Cleared per case, so the count below belongs to this formula alone.
        shown.clear();
        const QVariant v = bridge.EvalFormula(text, true);
        EXPECT_EQ(bridge.gbFormulaErr(), !c.value.isValid());
        // Numbers are unwrapped and compared as exact values; texts and the invalid result are
        // compared as they are.
        if (c.value.metaType() == QMetaType::fromType<wj::formula::Number>())
            EXPECT_EQ(v.value<wj::formula::Number>(), c.value.value<wj::formula::Number>());
        else
            EXPECT_EQ(v, c.value);
        ASSERT_EQ(shown.size(), c.message ? 1 : 0) << "only a failed computation is reported";
        if (c.message) {
            EXPECT_EQ(shown[0].text, u"请修改公式。"_s);
            EXPECT_EQ(shown[0].title, u"公式"_s);
            EXPECT_EQ(shown[0].icon, Prompt::Icon::Error);
        }
    }

    // Handed only the payroll row, as the data replace does, it still knows the category's items.
    EXPECT_EQ(bridge.EvalFormula(u"基本工资+扣款"_s, true, {&bridge.grsWjData()}).value<wj::formula::Number>(),
              wj::formula::Number::fromInt(3000));
    EXPECT_FALSE(bridge.gbFormulaErr());

    // Nobody of that number in the business month: there is nothing to evaluate.
    ASSERT_OK(bridge.OpenPsnFormulaData(u"0009"_s));
    shown.clear();
    EXPECT_FALSE(bridge.EvalFormula(u"基本工资"_s, true).isValid());
    EXPECT_TRUE(bridge.gbFormulaErr());
    EXPECT_EQ(shown.size(), 1);
}

// The old server failed on a division by zero where SQLite would give Null:
// the bridge refuses the row it meets and computes the others.
TEST_P(ExprBridgeTest, DivisionByZeroFailsTheRowItMeets)
{
    account().person(u"001"_s, u"0001"_s, u"某0001"_s).data(u"001"_s, u"0001"_s, 5, {{basic, 3000}, {deduction, 4}});
    account().person(u"001"_s, u"0002"_s, u"某0002"_s).data(u"001"_s, u"0002"_s, 5, {{basic, 2000}, {deduction, 0}});
    const QString text = u"基本工资/扣款+1"_s;

    ExprBridge bridge(db(), session.grade, session.login);
    int messages = 0;
    bridge.setPromptSink([&](const Prompt&) { ++messages; });
    ASSERT_OK(bridge.OpenPsnFormulaData(u"0001"_s));
    const QVariant first = bridge.EvalFormula(text, true);
    // The first person gives 3000/4+1 = 751.
    EXPECT_EQ(first.value<wj::formula::Number>(), wj::formula::Number::fromInt(751));
    // The bridge moves on to the next person without being closed, and the formula text stays the
    // same. Here 2000 is divided by 0.
    ASSERT_OK(bridge.OpenPsnFormulaData(u"0002"_s));
    EXPECT_FALSE(bridge.EvalFormula(text, true).isValid());
    EXPECT_TRUE(bridge.gbFormulaErr());
    // One message over both persons means that the first was computed silently.
    EXPECT_EQ(messages, 1);

}

TEST_P(ExprBridgeTest, TheFieldListPutsThePersonFirstAndKeepsEveryColumnOnce)
{
    ExprBridge bridge(db(), session.grade, session.login);
    const QStringList fields = bridge.DataFieldList().split(u',');
    // Stops the test before the fixed positions below could reach past the end of a short list.
    ASSERT_GE(fields.size(), 3);
    EXPECT_EQ(fields[0].toLower(), u"cpsn_num"_s);
    EXPECT_EQ(fields[1].toLower(), u"cpsn_name"_s);
    QStringList columns;
    // compare() returns 0 for equal names, so the condition keeps a column that differs from both
    // person fields.
    for (const auto& c : db().columns(u"WA_WjData"_s))
        if (c.name.compare(u"cPsn_Num"_s, Qt::CaseInsensitive) && c.name.compare(u"cPsn_Name"_s, Qt::CaseInsensitive))
            columns << c.name.toLower();
    QStringList rest = fields.mid(2);
    // Both sides are lowered, because the list and the database may spell a column with different
    // capitals.
    for (QString& f : rest)
        f = f.toLower();
    EXPECT_EQ(rest, columns) << "the others in table order";
}

WJ_INSTANTIATE_DB_TEST(ExprBridgeTest);

} // namespace
