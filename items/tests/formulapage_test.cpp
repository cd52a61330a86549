/*
 * Works the formula page the way its window does, over an ItemSet whose changes may not be stored
 * yet. After prepare() the page holds name and formula rows with one current row, on which adding,
 * removing, moving and accepting act. accept() answers with an empty prompt when it takes a text;
 * otherwise it gives the reason and leaves the held formula alone. Nothing typed reaches the
 * database until confirm() is called on the set. A last test needs no account and compares the
 * offered functions with those of the formula language.
 */
#include "items/formulapage.h"
#include "items/itemset.h"
#include "testsupport/itemaccount.h"
#include "items/tests/itemtestsupport.h"
#include "items/totals.h"
#include "platform/formula/formula.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using namespace wj::items::test;
using wj::test::ItemAccount;

namespace {

QStringList namesOf(const QList<FormulaRow>& rows)
{
    QStringList names;
    for (const FormulaRow& r : rows)
        names << r.name;
    return names;
}

// The items of the totals' example: additions 基本工资 and 奖金, deductions 房租,
// 水电 and the withheld tax; 津贴 is on the item list only.
class FormulaPageTest : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        ItemAccountTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ItemAccount& a = *m_account;
        basic = a.number(u"基本工资"_s);
        bonus = a.number(u"奖金"_s);
        // Marked as deductions by the final 1, 房租 and 水电 go into 扣款合计, while the items without it
        // go into 应发合计.
        rent = a.number(u"房租"_s, 2, 1);
        water = a.number(u"水电"_s, 2, 1);
        allowance = a.number(u"津贴"_s);
        // Item 6, the withheld tax, belongs to the category in every test, but it enters a total
        // only when the category withholds tax.
        a.category(u"001"_s, {1, 2, 3, basic, bonus, rent, water, 6});
        ASSERT_TRUE(a.ok()) << a.error().toStdString();
    }


    int basic = 0;
    int bonus = 0;
    int rent = 0;
    int water = 0;
    int allowance = 0;
};

TEST_P(FormulaPageTest, ANewCategoryShowsTheThreeTotalsWhichFollowTheGridAndStay)
{
    for (bool tax : {false, true}) {
        SCOPED_TRACE(tax ? "tax withheld" : "no tax withheld");
        SetUpMode s = SetUpMode::category(u"001"_s);
        // Set before the ItemSet is built from this grade, since the generated 扣款合计 depends on it.
        s.grade.bMinus_tax = tax;
        ItemSet set(db(), s.grade, s.login);
        ASSERT_OK(set.load());
        FormulaPage page(set);
        Prompt refusal;
        // A result of -1 means the page may be shown; the prompt is printed to explain any other
        // result.
        ASSERT_EQ(page.prepare(&refusal), -1) << refusal.text.toStdString();
        // The blanks belong to the generated text: 扣款合计 ends in one, and with tax another stands
        // before the plus sign. Trimming them would break the comparison.
        const QList<FormulaRow> totals = {
            {u"应发合计"_s, u"基本工资+奖金"_s},
            {u"扣款合计"_s, tax ? u"房租+水电 +代扣税 "_s : u"房租+水电 "_s},
            {u"实发合计"_s, u"应发合计-扣款合计"_s},
        };
        EXPECT_EQ(page.rows(), totals);
        EXPECT_EQ(page.current(), 0);
        EXPECT_EQ(page.caption(), u"应发合计公式定义："_s);
        EXPECT_EQ(page.formula(), u"基本工资+奖金"_s);

        // Neither button nor key takes a total away, and the picker does not open over one.
        for (int row = 0; row < 3; ++row) {
            // Making the total current again matters in each round, because the calls below act on
            // the current row.
            page.setCurrent(row);
            page.remove();
            page.deleteKey();
            page.openPicker();
            EXPECT_FALSE(page.pickerVisible());
        }
        EXPECT_EQ(page.rows(), totals);
    }
}

TEST_P(FormulaPageTest, NewRowsGoAboveTheTotalsAndTakeTheirNameFromThePicker)
{
    // The last argument is the position in the list. With these rows stored, the page starts from
    // 基本工资 and the three totals instead of the totals alone.
    account().formula(u"001"_s, basic, u"100"_s, 0).formula(u"001"_s, 1, QString(), 1);
    account().formula(u"001"_s, 2, QString(), 2).formula(u"001"_s, 3, u"应发合计-扣款合计"_s, 3);
    SetUpMode s = SetUpMode::category(u"001"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    FormulaPage page(set);
    Prompt refusal;
    ASSERT_EQ(page.prepare(&refusal), -1);
    // The three totals and the withheld tax are left out, although they are in the grid.
    EXPECT_EQ(page.itemNames(), (QStringList{u"基本工资"_s, u"奖金"_s, u"房租"_s, u"水电"_s}));

    // With 实发合计 current the new row lands above 应发合计.
    page.setCurrent(3);
    EXPECT_TRUE(page.add().isEmpty());
    EXPECT_EQ(page.current(), 1);
    EXPECT_TRUE(page.pickerVisible());
    EXPECT_EQ(page.pickerNames(), page.itemNames()) << "the grid's names without the protected ones";
    EXPECT_EQ(page.formula(), QString());
    EXPECT_EQ(namesOf(page.rows()), (QStringList{u"基本工资"_s, QString(), u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s}));

    // The row just added has no name yet, so a second add() answers with a prompt instead of
    // inserting.
    const Prompt blank = page.add();
    EXPECT_EQ(blank.text, u"    请输入工资项目    "_s);
    EXPECT_TRUE(blank.title.isEmpty());
    EXPECT_EQ(page.rows().size(), 5) << "no second row while one has no name";

    // The choice names the current row and closes the picker, and the formula accepted next goes
    // to that same row.
    page.pickerChosen(u"奖金"_s);
    EXPECT_FALSE(page.pickerVisible());
    EXPECT_EQ(page.caption(), u"奖金公式定义："_s);
    EXPECT_TRUE(page.accept(u"基本工资*0.2"_s).isEmpty());

    // A double click offers the list's own names from its second row on.
    page.setCurrent(0);
    page.doubleClicked();
    // The list now reads 基本工资, 奖金 and the three totals. The totals are not offered either, which
    // leaves one name.
    EXPECT_EQ(page.pickerNames(), (QStringList{u"奖金"_s}));
    EXPECT_TRUE(page.pickerVisible());
    page.hidePicker();

    // 奖金 goes up to the top, no further, and back down; it stays current throughout.
    page.setCurrent(1);
    page.move(-1);
    EXPECT_EQ(page.current(), 0);
    page.move(-1);
    EXPECT_EQ(page.current(), 0) << "nothing above the first row";
    page.move(1);
    // The formula has travelled with its name through the moves, and the ignored second step
    // upward has not shifted anything.
    EXPECT_EQ(page.rows()[1], (FormulaRow{u"奖金"_s, u"基本工资*0.2"_s}));
    page.setCurrent(4);
    page.move(1);
    EXPECT_EQ(page.current(), 4) << "nothing below the last row";

    page.setCurrent(0);
    // Key and button are each tried on an ordinary row. 基本工资 goes although the formula of 奖金 still
    // names it, since only its formula row is removed and the item stays in the grid.
    page.deleteKey();
    EXPECT_EQ(namesOf(page.rows()), (QStringList{u"奖金"_s, u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s}));
    page.remove();
    EXPECT_EQ(namesOf(page.rows()), (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s}));
    // The current row stays at 0 after the removal and now points to the first total.
    EXPECT_EQ(page.current(), 0);
}

TEST_P(FormulaPageTest, AFormulaIsCheckedOverTheWindowsItemsAndOnlyAValidOneIsTaken)
{
    account().grade(1, u"干部"_s).grade(2, u"工人"_s);
    account().department(u"001"_s, u"01"_s, u"总部"_s, false).department(u"001"_s, u"0102"_s, u"销售二部"_s);
    account().department(u"001"_s, u"0101"_s, u"销售一部"_s).department(u"002"_s, u"0201"_s, u"办公室"_s);
    SetUpMode s = SetUpMode::category(u"001"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    // 津贴 picked into the category a moment ago.
    const int row = set.addRow(int(set.rows().size()) - 1);
    ASSERT_TRUE(set.referencePicked(row, u"津贴"_s).isEmpty());
    FormulaPage page(set);
    Prompt refusal;
    ASSERT_EQ(page.prepare(&refusal), -1);
    // 销售二部 was created first but is listed second, so the order follows the department number. The
    // parent 总部 and 办公室 of category 002 are missing, and the first entry is the field name itself.
    EXPECT_EQ(page.departmentNames(), (QStringList{u"部门"_s, u"销售一部"_s, u"销售二部"_s}));
    EXPECT_EQ(page.categoryNames(), (QStringList{u"人员类别"_s, u"干部"_s, u"工人"_s}));
    // The first entry goes into the formula bare, as a field to compare; the others are put in
    // quotes as text constants.
    EXPECT_EQ(FormulaPage::departmentText(page.departmentNames()[0]), u"部门"_s);
    EXPECT_EQ(FormulaPage::departmentText(page.departmentNames()[1]), u"\"销售一部\""_s);
    EXPECT_EQ(FormulaPage::categoryText(page.categoryNames()[0]), u"人员类别"_s);
    EXPECT_EQ(FormulaPage::categoryText(page.categoryNames()[2]), u"\"工人\""_s);

    ASSERT_TRUE(page.add().isEmpty());
    page.pickerChosen(u"津贴"_s);
    // A blank text is taken, so a formula can be emptied. 津贴2 is a different name from 津贴, and
    // round( ,) fails for its empty arguments.
    const struct
    {
        const char16_t* text;
        bool taken;
    } cases[] = {
        {u"基本工资*0.1+iff(人员类别=\"工人\",200,0)", true},
        {u"iff(部门=\"销售一部\", 津贴, 0)", true},
        {u"   ", true},
        {u"iff(人员类别=\"临时工\",1,0)", false},
        {u"津贴2*2", false},
        {u"iff(基本工资>0,1,2,3)", false},
        {u"round( ,)", false},
    };
    // Follows the last text taken. A refused text must leave the page at this value, which after
    // the three valid cases is the blank one.
    QString held = page.formula();
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const Prompt p = page.accept(text);
        if (c.taken) {
            EXPECT_TRUE(p.isEmpty());
            held = text;
        } else {
            EXPECT_EQ(p.text, u"    非法的公式定义！    "_s);
            EXPECT_EQ(p.title, u"工资项目设置"_s);
            EXPECT_EQ(p.icon, Prompt::Icon::Information);
            EXPECT_TRUE(p.systemModal);
        }
        EXPECT_EQ(page.formula(), held);
    }
    // Enter and "公式确认" set no length of their own: texts that nest beyond reading
    // get the checker's message, as any invalid formula does.
    for (const QString& deep : QStringList{u"("_s.repeated(6237) + u'1' + u")"_s.repeated(6237), u"1+"_s.repeated(50000) + u'1',
                                u"-"_s.repeated(37000) + u'1', u"iff(1,"_s.repeated(5700) + u'1' + u",0)"_s.repeated(5700),
                                u"abs("_s.repeated(90) + u'1' + u")"_s.repeated(90)}) {
        SCOPED_TRACE(deep.left(12).toStdString());
        EXPECT_EQ(page.accept(deep).text, u"    非法的公式定义！    "_s);
        EXPECT_EQ(page.formula(), held);
    }
    // Eight is the number of items SetUp gave the category; 津贴 would be the ninth.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjItem WHERE cWjGradeNum = '001'"_s).valueOr().toInt(), 8)
        << "the picked item is seen without being stored";
}

// 应发合计 and 扣款合计 are made at 确认 from the items' 增减项: a formula typed
// for either at 公式确认 (or Enter) is refused with the reason instead of being
// taken and then dropped, and the total keeps what it shows, which 确认 stores.
// 实发合计 is the clerk's to set and keeps what was typed.
TEST_P(FormulaPageTest, ATotalsFormulaIsMadeFromTheItemsAndATypedOneIsRefusedWithWhy)
{
    SetUpMode s = SetUpMode::category(u"001"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    FormulaPage page(set);
    Prompt refusal;
    ASSERT_EQ(page.prepare(&refusal), -1) << refusal.text.toStdString();
    // The stored column is what the database must hold after confirm(). For the two generated
    // totals it differs from the typed text, for 实发合计 it is the typed text.
    const struct
    {
        QString total;
        QString typed;
        QString refusal; // empty: taken
        QString stored;
    } cases[] = {
        {u"应发合计"_s, u"基本工资*2"_s, u"应发合计的公式由各项目的增减项生成，不能在此设置。"_s, u"基本工资+奖金"_s},
        {u"扣款合计"_s, u"房租"_s, u"扣款合计的公式由各项目的增减项生成，不能在此设置。"_s, u"房租+水电 "_s},
        // Even an invalid text is told the total's reason first.
        {u"扣款合计"_s, u"没有这个项目"_s, u"扣款合计的公式由各项目的增减项生成，不能在此设置。"_s, u"房租+水电 "_s},
        {u"实发合计"_s, u"应发合计-扣款合计-100"_s, {}, u"应发合计-扣款合计-100"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The row is searched by name, so the test does not depend on the order of the list. If
        // the name is missing the result equals the list size, which the assertion below catches
        // before it is used.
        const int row = int(std::find_if(page.rows().begin(), page.rows().end(),
                                         [&](const FormulaRow& r) { return r.name == c.total; })
                            - page.rows().begin());
        ASSERT_LT(row, page.rows().size());
        page.setCurrent(row);
        // Read before anything is typed, because a refusal must bring the page back to exactly
        // this text.
        const QString shown = page.formula();
        // What the total shows, confirmed untouched, is nothing to tell.
        EXPECT_TRUE(page.accept(shown).isEmpty());
        const Prompt p = page.accept(c.typed);
        EXPECT_EQ(p.text, c.refusal);
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(p.title, u"工资项目设置"_s);
            EXPECT_EQ(p.icon, Prompt::Icon::Information);
            EXPECT_EQ(page.formula(), shown);
        } else {
            EXPECT_EQ(page.formula(), c.typed);
        }
    }
    // Saving comes once, after all the cases, so the refused texts have had their chance to slip
    // into what is stored.
    ASSERT_EQ(set.confirm().status, ConfirmResult::Status::Saved);
    QHash<int, QString> stored;
    for (const auto& r :
         db().rows(u"SELECT iWjItem_id, cWjItemFormula FROM WA_Formula WHERE cWjGradeNum = '001'"_s).valueOr())
        stored.insert(r[0].toInt(), r[1].toString());
    // The stored formulas are keyed by item id, and the three totals have the ids 1, 2 and 3 in
    // the order 应发合计, 扣款合计, 实发合计.
    for (const auto& c : cases)
        EXPECT_EQ(stored.value(c.total == u"应发合计"_s ? 1 : c.total == u"扣款合计"_s ? 2 : 3), c.stored)
            << c.total.toStdString();
}

WJ_INSTANTIATE_DB_TEST(FormulaPageTest);

// What the function list offers is what the formula language knows, name for name.
TEST(FormulaPageFunctions, EveryOfferedFunctionIsOneOfTheLanguage)
{
    using wj::formula::Function;
    QStringList language;
    // The walk relies on consecutive enum values from Abs to Year. A function placed outside these
    // two would be missed unless the bounds are changed with it.
    for (int f = int(Function::Abs); f <= int(Function::Year); ++f)
        language << wj::formula::functionName(Function(f)).toLower();
    QStringList offered;
    const wj::formula::FormulaContext none;
    for (const FunctionTemplate& t : FormulaPage::functions()) {
        offered << t.name;
        EXPECT_TRUE(t.text.startsWith(t.name + u'(')) << t.text.toStdString();
        // The templates are checked without any items, and their arguments may still be blank, so
        // other errors are accepted. What must not occur is a function name the language does not
        // know.
        const auto error = wj::formula::Formula::check(t.text, none).error();
        EXPECT_NE(error.kind, wj::formula::ErrorKind::UnknownFunction) << t.text.toStdString();
    }
    // The order counts too: the offered list has to follow the enum and be in lower case, since
    // only the language's names are lowered here.
    EXPECT_EQ(offered, language);
}

} // namespace
