/*
 * Tests renaming an item from the window's first check to the stored result. The button and key
 * rules need no database; the other tests check a typed name against grid and store, then write
 * the rename and read back item names, formulas and payroll table expressions. They also cover the
 * window's own copy of rows and formulas, a write that fails half way, and a second connection
 * that changes the items between check and write. Expected refusals are compared as exact texts,
 * blanks included.
 */
#include "items/itemwriter.h"
#include "items/renameitem.h"
#include "testsupport/itemaccount.h"
#include "items/tests/itemtestsupport.h"
#include "items/totals.h"
#include "platform/db/suiterecordset.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using namespace wj::items::test;
using wj::test::ItemAccount;

namespace {

TEST(RenameWindow, TheButtonKeepsProtectedItemsAndEmptyRows)
{
    struct Case
    {
        QString name;
        QString refusal;
    } cases[] = {
        {u"实发合计"_s, u"  系统固定项目，不能修改  "_s},
        {u"扣零余额"_s, u"系统生成项目，不能修改！请参考工资账参数"_s},
        {u"代扣税"_s, u"系统生成项目，不能修改！请参考工资账参数"_s},
        {QString(), u"没有工资项目名称，不需修改！"_s},
        {u"奖金"_s, QString()},
    };
    for (const Case& c : cases) {
        const Prompt p = renameButtonRefusal(c.name);
        EXPECT_EQ(p.text, c.refusal) << c.name.toStdString();
        // The title is filled just when there is a refusal text; a permitted rename gives a wholly
        // empty prompt.
        EXPECT_EQ(p.title, p.isEmpty() ? QString() : u"工资项目设置"_s);
    }
    EXPECT_TRUE(renameKeyAllowed(u"奖"_s, u'金'));
    // A digit is refused as the first character but accepted after another one, while a bracket is
    // refused even there.
    EXPECT_FALSE(renameKeyAllowed(QString(), u'1'));
    EXPECT_TRUE(renameKeyAllowed(u"奖"_s, u'1'));
    EXPECT_FALSE(renameKeyAllowed(u"奖"_s, u'('));
    // Ten Chinese characters count two bytes each, which makes 20, so even a one-byte letter no
    // longer fits.
    EXPECT_FALSE(renameKeyAllowed(u"一二三四五六七八九十"_s, u'a')) << "20 bytes are full";
}

// Adds three number items to the account and keeps their ids, which the tests use to build grids,
// categories and formulas.
class RenameTest : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        ItemAccountTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        basic = m_account->number(u"基本工资"_s);
        bonus = m_account->number(u"奖金"_s);
        bonus2 = m_account->number(u"奖金2"_s);
        ASSERT_TRUE(m_account->ok()) << m_account->error().toStdString();
    }

    // Zero until SetUp has stored the items.
    int basic = 0;
    int bonus = 0;
    int bonus2 = 0;
};

TEST_P(RenameTest, TheNewNameIsCheckedAgainstReservedGridAndStoredNames)
{
    // Stored like the others but left out of the rows below, so the store knows the name and the
    // grid does not. That difference is what calls for its own refusal text in the 津贴 case.
    const int removed = account().number(u"津贴"_s);
    // 津贴 was taken out of the grid and the window not yet confirmed.
    const QList<ItemRow> rows = account().rowsOf({1, 2, 3, basic, bonus, bonus2});
    ASSERT_NE(removed, 0);
    struct Case
    {
        QString typed;
        QString refusal;
        // The name after the check, which may shorten it: the eleven characters of 一二三四五六七八九十百
        // take 22 bytes and come back as the first ten, 20 bytes, without a refusal.
        QString name;
    } cases[] = {
        {u"奖金"_s, u"  不能使用已有的工资项目名称  "_s, u"奖金"_s},
        {u"BASIC"_s, QString(), u"BASIC"_s},
        {u"abs"_s, u"  不能使用系统专用名称！  "_s, u"abs"_s},
        {u"Abs"_s, u"  不能使用系统专用名称！  "_s, u"Abs"_s},
        {u"ABS"_s, u"  不能使用系统专用名称！  "_s, u"ABS"_s},
        {u"F"_s, u"  不能使用系统专用名称！  "_s, u"F"_s},
        {u"fg"_s, u"  不能使用系统专用名称！  "_s, u"fg"_s},
        {u"应发合计"_s, u"  不能使用系统专用名称！  "_s, u"应发合计"_s},
        {QString(), u"  工资项目不能为空！  "_s, QString()},
        {u"津贴"_s, u"确认退出设置后才能使用刚删除的工资项目名称  "_s, u"津贴"_s},
        {u"一二三四五六七八九十百"_s, QString(), u"一二三四五六七八九十"_s},
        {u"奖+金"_s, u"项目名称不合法，请重新输入！"_s, u"奖+金"_s},
        // Pasted names the formulas would not read as the one name: the rewritten
        // formulas would be refused for ever.
        {u"and"_s, u"项目名称不合法，请重新输入！"_s, u"and"_s},
        {u"Or"_s, u"项目名称不合法，请重新输入！"_s, u"Or"_s},
        {u"奖金😀"_s, u"项目名称不合法，请重新输入！"_s, u"奖金😀"_s},
        {u"奖\u3000金"_s, u"项目名称不合法，请重新输入！"_s, u"奖\u3000金"_s},
        {u"奖金_A"_s, QString(), u"奖金_A"_s},
        {u"andrew"_s, QString(), u"andrew"_s},
    };
    for (const Case& c : cases) {
        // A copy, because renameRefusal changes the name it is given.
        QString name = c.typed;
        EXPECT_EQ(renameRefusal(db(), rows, name).text, c.refusal) << c.typed.toStdString();
        EXPECT_EQ(name, c.name);
    }
    // Bonus is added to the grid rows only, so BONUS can be refused only by comparing with the
    // grid, and without regard to letter case.
    QList<ItemRow> twins = rows;
    twins << ItemRow{u"Bonus"_s, ItemType::Number, 8, 2, ItemProp::Addition, 0};
    QString upper = u"BONUS"_s;
    EXPECT_EQ(renameRefusal(db(), twins, upper).text, u"  不能使用已有的工资项目名称  "_s);
}

TEST_P(RenameTest, RewritesFormulasOfEveryCategoryAndPayrollTableExpressions)
{
    // Both categories use 奖金, so a rename that stopped at one category would show.
    account().category(u"001"_s, {1, 2, 3, basic, bonus, bonus2}).category(u"002"_s, {1, 2, 3, basic, bonus});
    // The formulas mix real uses with lookalikes. 奖金2 is another item because a digit follows,
    // 年终奖金 because a character stands before it, and the quoted \"奖金\" is a value to compare with;
    // only the plain uses and the one in brackets may change.
    account()
        .formula(u"001"_s, 1, u"基本工资+奖金"_s, 0)
        .formula(u"001"_s, bonus2, u"奖金2+1"_s, 1)
        .formula(u"002"_s, 1, u"基本工资+奖金"_s, 0)
        .formula(u"002"_s, basic, u"iff(人员类别=\"奖金\",年终奖金,(奖金)*2)"_s, 1);
    account().reportColumn(u"001"_s, u"奖金"_s, u"奖金/100"_s).reportColumn(u"002"_s, u"年终奖金"_s, u"年终奖金"_s);
    ASSERT_TRUE(account().ok()) << account().error().toStdString();

    ItemWriter writer(db());
    ASSERT_OK(RenameItem(writer, u"奖金"_s, u"奖励"_s));
    EXPECT_EQ(loadFormulaList(db(), u"001"_s),
              (QList<FormulaRow>{{u"应发合计"_s, u"基本工资+奖励"_s}, {u"奖金2"_s, u"奖金2+1"_s}}));
    EXPECT_EQ(loadFormulaList(db(), u"002"_s),
              (QList<FormulaRow>{{u"应发合计"_s, u"基本工资+奖励"_s},
                                 {u"基本工资"_s, u"iff(人员类别=\"奖金\",年终奖金,(奖励)*2)"_s}}));
    // Looked up by id, which shows that the item was renamed in place and keeps its number.
    EXPECT_EQ(db().scalar(u"SELECT cSetWjItemName FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {bonus})
                  .valueOr()
                  .toString(),
              u"奖励"_s);
    // Sorted by category, so the first record is the column of 001 and the second that of 002.
    wj::db::SuiteRecordset rs =
        db().openRecordset(u"SELECT cWjItemTitle, cExpression FROM WA_WjBItemTitle ORDER BY cWjGradeNum"_s);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.value(0).toString(), u"奖金"_s) << "titles keep the old name";
    EXPECT_EQ(rs.value(1).toString(), u"奖励/100"_s);
    rs.MoveNext();
    EXPECT_EQ(rs.value(1).toString(), u"年终奖金"_s);

    // Names of other letter case are found too.
    const int pay = account().number(u"Pay"_s);
    // Neither PAY nor pay is spelled like the stored Pay, yet both must become Wage.
    account().category(u"003"_s, {1, pay}).formula(u"003"_s, 1, u"PAY+pay*2"_s, 0);
    ASSERT_OK(RenameItem(writer, u"Pay"_s, u"Wage"_s));
    EXPECT_EQ(loadFormulaList(db(), u"003"_s).first().formula, u"Wage+Wage*2"_s);
}

TEST_P(RenameTest, AFailedRenameChangesNothingAndTheWindowFollowsASuccessfulOne)
{
    account().category(u"001"_s, {1, basic, bonus}).formula(u"001"_s, 1, u"基本工资+奖金"_s, 0);
    account().reportColumn(u"001"_s, u"奖金"_s, u"奖金"_s);
    // One pass for each table the rename writes to. Whichever statement is refused, all three
    // tables must still hold 奖金 afterwards, so changes made before the failure have to be undone.
    // The next pass relies on that, as it starts from the same data.
    for (const QString& step : {u"UPDATE WA_Formula"_s, u"UPDATE WA_WjtblSet"_s, u"UPDATE WA_WjBItemTitle"_s}) {
        // A new writer for each pass, armed for the first statement that holds the step's text.
        RecordingWriter writer(db());
        writer.arm(step);
        const wj::Status renamed = RenameItem(writer, u"奖金"_s, u"奖励"_s);
        EXPECT_FALSE(renamed.ok()) << step.toStdString();
        EXPECT_FALSE(renamed.error().detail.isEmpty());
        EXPECT_EQ(loadFormulaList(db(), u"001"_s).first().formula, u"基本工资+奖金"_s);
        EXPECT_TRUE(db().exists(u"SELECT 1 FROM WA_WjtblSet WHERE cSetWjItemName = '奖金'"_s).valueOr(false));
        EXPECT_TRUE(
            db().exists(u"SELECT 1 FROM WA_WjBItemTitle WHERE cExpression = '奖金'"_s).valueOr(false));
    }

    // The grid order makes 奖金 row 1, the index handed to renameInWindow.
    QList<ItemRow> rows = account().rowsOf({basic, bonus});
    // The first entry belongs to the renamed item, so its name changes, and its text loses the
    // leading blanks; the second only uses the item, so its text changes.
    QList<FormulaRow> formulas = {{u"奖金"_s, u"  基本工资*0.1"_s}, {u"应发合计"_s, u"基本工资+奖金"_s}};
    renameInWindow(rows, 1, formulas, u"奖金"_s, u"奖励"_s);
    EXPECT_EQ(rows[1].name, u"奖励"_s);
    EXPECT_EQ(rows[1].id, bonus);
    EXPECT_EQ(formulas, (QList<FormulaRow>{{u"奖励"_s, u"基本工资*0.1"_s}, {u"应发合计"_s, u"基本工资+奖励"_s}}));
}

// The rename window's 确认 lets 奖金 become 奖励; before the rename is written
// another workstation's 项目设置 takes the name 奖励, or renames 奖金 itself.
// The rename asks again as it writes: refused, and the formulas keep 奖金.
TEST_P(RenameTest, ANameTakenOrAnItemRenamedElsewhereSinceTheCheckRefusesTheRename)
{
    account().category(u"001"_s, {1, basic, bonus}).formula(u"001"_s, 1, u"基本工资+奖金"_s, 0);
    const struct
    {
        const char* what;
        // The id of the item that the other workstation renames, and below it the name it gives
        // that item.
        int renamedThere;
        QString nameThere;
        QString refusal;
    } cases[] = {
        {"the name taken", bonus2, u"奖励"_s, u"  不能使用已有的工资项目名称  "_s},
        {"the item renamed", bonus, u"花红"_s, u"数据已被其他工作站修改，请重试。"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A second connection to the same scratch database plays the other workstation.
        wj::db::SuiteDatabase other;
        ASSERT_TRUE(scratch().open(other));
        QString name = u"奖励"_s;
        // The check passes here, before the other connection writes, so the refusal further down
        // can only come from RenameItem asking again.
        ASSERT_TRUE(renameRefusal(db(), account().rowsOf({basic, bonus, bonus2}), name).isEmpty());
        ItemWriter there(other);
        ASSERT_OK(RenameItem(there, c.renamedThere == bonus ? u"奖金"_s : u"奖金2"_s, c.nameThere));

        ItemWriter here(db());
        // In the first case 奖励 now belongs to bonus2; in the second no item is called 奖金 any more.
        // Both must end as a refusal with a message for the user, not as a database error.
        const wj::Status renamed = RenameItem(here, u"奖金"_s, name);
        ASSERT_FALSE(renamed.ok());
        EXPECT_EQ(renamed.error().kind, wj::ErrorKind::Refused);
        EXPECT_EQ(renamed.error().message, c.refusal);
        // One 奖励 in the first case, the other workstation's item, and none in the second, where
        // that item became 花红.
        EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjtblSet WHERE cSetWjItemName = '奖励'"_s).valueOr().toInt(),
                  c.nameThere == u"奖励"_s ? 1 : 0);
        EXPECT_FALSE(loadFormulaList(db(), u"001"_s).first().formula.contains(u"奖励"_s));
        // Gives the item its old name back, so that the next case starts from the same names and
        // formulas.
        ASSERT_OK(RenameItem(there, c.nameThere, c.renamedThere == bonus ? u"奖金"_s : u"奖金2"_s));
    }
}

WJ_INSTANTIATE_DB_TEST(RenameTest);

} // namespace
