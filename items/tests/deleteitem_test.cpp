/*
 * Asks the delete check of the salary-item grid for its verdict against a test account and
 * compares the prompt it returns: a plain question, or a refusal because the item is used, holds
 * data or is protected. The fixture stores category 001 without the bonus, and deleteBonus adds
 * the bonus as the last grid row, so a refusal comes from what the test itself wrote. Cases that
 * write to the account do so in a transaction rolled back before the next case. Two further tests
 * go past the check: one takes a row out of the in-memory lists, the other drops the stored traces
 * of items that are missing from the grid.
 */
#include "items/deleteitem.h"
#include "items/itemdata.h"
#include "items/itemset.h"
#include "items/itemwriter.h"
#include "testsupport/itemaccount.h"
#include "items/tests/itemtestsupport.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using namespace wj::items::test;
using wj::test::ItemAccount;

namespace {

const QString askText = u"  确实要删除工资项目吗？  "_s;

class DeleteTest : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        // The base SetUp comes first because m_account is used right below. A skip or fatal
        // failure inside it returns here all the same, so it has to be tested before going on.
        ItemAccountTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The returned numbers serve as item ids below, for instance to build the column name F_
        // plus the id.
        basic = m_account->number(u"基本工资"_s);
        bonus = m_account->number(u"奖金"_s);
        // No category's item list names the bonus: only what a test adds holds it back.
        m_account->category(u"001"_s, {1, 2, 3, 6, basic});
        ASSERT_TRUE(m_account->ok()) << m_account->error().toStdString();
    }

    // The verdict on deleting 奖金 from category 001's grid with these formulas.
    DeleteCheck deleteBonus(const QList<FormulaRow>& formulas, const QString& openCategory = u"001"_s)
    {
        // The bonus stands last, so its row index is the list size minus one. A new probe is made
        // per call, after the test has written its rows, and gets the same category as the check.
        const QList<ItemRow> rows = account().rowsOf({1, 2, 3, 6, basic, bonus});
        ItemDataProbe probe(db(), openCategory);
        return DeleteItemRow(db(), rows, int(rows.size()) - 1, formulas, probe, openCategory);
    }

    int basic = 0;
    int bonus = 0;
};

TEST_P(DeleteTest, AFormulaThatNamesTheItemHoldsItBack)
{
    const QString refusal = u"不能删除此工资项目，先从公式表达式中删除此项目，"_s;
    // In a formula text the name counts only as a whole: 年终奖金 and 奖金2 are other names, and a
    // quoted 奖金 is a text constant. The name of a formula row is matched more loosely, so a row
    // called 年终奖金 refuses even with the formula 100. Of the three totals, just 实发合计 can hold the
    // item back.
    struct Case
    {
        const char* what;
        FormulaRow formula;
        bool refused;
    } cases[] = {
        {"a sum", {u"津贴"_s, u"基本工资+奖金"_s}, true},
        {"in brackets", {u"津贴"_s, u"(奖金)*2"_s}, true},
        {"alone", {u"津贴"_s, u"奖金"_s}, true},
        {"inside a longer name", {u"津贴"_s, u"年终奖金*2"_s}, false},
        {"followed by a digit", {u"津贴"_s, u"奖金2+1"_s}, false},
        {"quoted", {u"津贴"_s, u"iff(人员类别=\"奖金\",1,0)"_s}, false},
        {"a formula row whose name holds the item's", {u"年终奖金"_s, u"100"_s}, true},
        {"the gross total is rebuilt anyway", {u"应发合计"_s, u"基本工资+奖金"_s}, false},
        {"the deductions total is rebuilt anyway", {u"扣款合计"_s, u"奖金"_s}, false},
        {"the net total is not", {u"实发合计"_s, u"奖金"_s}, true},
    };
    for (const Case& c : cases) {
        // One formula row is passed per case, so the verdict can be traced to it alone.
        const DeleteCheck check = deleteBonus({c.formula});
        EXPECT_EQ(check.refused, c.refused) << c.what;
        EXPECT_EQ(check.prompt.text, c.refused ? refusal : askText) << c.what;
    }
}

TEST_P(DeleteTest, ItemsUsedElsewhereOrHoldingDataStay)
{
    const QString used = u"    该工资项目已使用不得删除。    "_s;
    const QString hasData = u"    该工资项目有本年数据不得删除    "_s;
    // With nothing added yet the check merely asks, with a category open and with none. The
    // refusals below therefore come from the rows added there.
    EXPECT_EQ(deleteBonus({}).prompt.text, askText);
    EXPECT_EQ(deleteBonus({}, QString()).prompt.text, askText);

    // Each user of the item, first in another category (no hold on 001) and then in 001.
    using Setup = std::function<void(const QString& category)>;
    // The payroll-table column names 年终奖金, not 奖金, and is still expected to hold the item. A
    // column expression is thus searched for the bare characters here, unlike a formula text.
    const std::pair<const char*, Setup> users[] = {
        {"tax settings", [&](const QString& c) { account().taxItem(c, bonus); }},
        {"fund composition", [&](const QString& c) { account().fundItem(c, bonus); }},
        {"allocation type composition", [&](const QString& c) { account().allocationItem(c, bonus); }},
        {"bank file format", [&](const QString& c) { account().bankField(c, u"F_"_s + QString::number(bonus)); }},
        {"payroll-table column", [&](const QString& c) { account().reportColumn(c, u"列"_s, u"年终奖金"_s); }},
    };
    for (const auto& [what, use] : users) {
        wj::db::Transaction scratch(db());
        // Category 002 has to come first: once 001 has its own row, the check would refuse anyway
        // and the other category's lack of effect could not be seen.
        use(u"002"_s);
        EXPECT_EQ(deleteBonus({}).prompt.text, askText) << what << " of another category";
        EXPECT_EQ(deleteBonus({}, QString()).prompt.text, used) << what << " seen with no category open";
        use(u"001"_s);
        EXPECT_EQ(deleteBonus({}).prompt.text, used) << what;
        scratch.rollback();
    }
    {
        wj::db::Transaction scratch(db());
        // This list entry shows up only when no category is open. It stands apart from the table
        // above because it has no counterpart step for 001.
        account().category(u"002"_s, {bonus});
        EXPECT_EQ(deleteBonus({}).prompt.text, askText);
        EXPECT_EQ(deleteBonus({}, QString()).prompt.text, used) << "another category's item list";
        scratch.rollback();
    }

    struct Case
    {
        const char* what;
        QList<QVariant> values;
        bool data;
    } cases[] = {
        {"zeros and nulls", {0, QVariant(), 0.0}, false},
        {"100 and -100 add up to 0 but are data", {100, -100}, true},
        {"one cent", {0, 0.01}, true},
    };
    for (const Case& c : cases) {
        wj::db::Transaction scratch(db());
        int n = 0;
        // Persons are numbered from 1, so every value gets a payroll row of its own in month 5.
        // With 100 and -100 a plain sum would be 0, so the check must not rely on one.
        for (const QVariant& v : c.values)
            account().data(u"001"_s, QString::number(++n), 5, {{bonus, v}});
        EXPECT_EQ(deleteBonus({}).prompt.text, c.data ? hasData : askText) << c.what;
        scratch.rollback();
    }
    {
        wj::db::Transaction scratch(db());
        account().data(u"999"_s, u"1"_s, 5, {{bonus, 5}});
        EXPECT_EQ(deleteBonus({}, QString()).prompt.text, askText) << "demonstration data does not count";
        // The two rows build on each other: the 999 row is tried alone first, then 002's row turns
        // the same question into a refusal.
        account().data(u"002"_s, u"1"_s, 5, {{bonus, 5}});
        EXPECT_EQ(deleteBonus({}, QString()).prompt.text, hasData);
        EXPECT_EQ(deleteBonus({}).prompt.text, askText) << "another category's data with 001 open";
        scratch.rollback();
    }
}

TEST_P(DeleteTest, DataThatCannotBeReadKeepsTheItem)
{
    // The probe knows the item's column; then the payroll table cannot be read.
    const QList<ItemRow> rows = account().rowsOf({1, 2, 3, 6, basic, bonus});
    ItemDataProbe probe(db(), u"001"_s);
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_WjData RENAME TO WA_WjData_away"_s).ok);
    // A failed read is answered like existing data, so an item is not given up on missing
    // knowledge.
    EXPECT_EQ(DeleteItemRow(db(), rows, int(rows.size()) - 1, {}, probe, u"001"_s).prompt.text,
              u"    该工资项目有本年数据不得删除    "_s);
    // No payroll row was written in this test, so true can come only from the failed read, for the
    // bonus as well as for an item that is not being deleted.
    EXPECT_TRUE(probe.sumIsNonZero(bonus, true));
    EXPECT_TRUE(probe.sumIsNonZero(basic, true));
}

TEST_P(DeleteTest, ProtectedItemsAreRefusedAndNewRowsOnlyAsked)
{
    QList<ItemRow> rows = account().rowsOf({1, 2, 3, 4, 5, 6});
    // The two appended rows do not come from the account and carry 0 in their last field, where
    // the new-row cases differ from the six before them.
    rows << ItemRow{u"新项目"_s, ItemType::Number, 8, 2, ItemProp::Addition, 0}
         << ItemRow{u"在输入"_s, ItemType::Number, 8, 2, ItemProp::Unset, 0};
    ItemDataProbe probe(db(), u"001"_s);
    // 实发合计 names both new rows. For a stored item that would be a refusal, as the formula test
    // shows, yet here the answer stays the plain question.
    const QList<FormulaRow> formulas = {{u"实发合计"_s, u"新项目+在输入"_s}};
    const QString fixed = u"系统固定项目，不能删除！请参考工资账参数"_s;
    const QString generated = u"系统生成项目，不能删除！请参考工资账参数"_s;
    const QString expected[] = {fixed, fixed, fixed, generated, generated, generated, askText, askText};
    for (int r = 0; r < rows.size(); ++r) {
        const DeleteCheck check = DeleteItemRow(db(), rows, r, formulas, probe, u"001"_s);
        EXPECT_EQ(check.prompt.text, expected[r]) << rows[r].name.toStdString();
        if (r < 6) {
            EXPECT_EQ(check.prompt.title, u"工资项目设置"_s);
            EXPECT_TRUE(check.prompt.systemModal);
        }
    }
}

TEST_P(DeleteTest, RemovingARowTakesItsFormulasAndPickAlong)
{
    QList<ItemRow> rows = account().rowsOf({basic, bonus});
    // The bonus has formula rows at positions 0 and 2, around one that must survive, so removal
    // has to go on after the first match.
    QList<FormulaRow> formulas = {{u"奖金"_s, u"基本工资*0.1"_s}, {u"基本工资"_s, u"1000"_s}, {u"奖金"_s, u"1"_s}};
    QList<PickedItem> picks = {{u"基本工资"_s, basic}, {u"奖金"_s, bonus}};
    // All three lists are changed in place, and row 1 is the bonus.
    removeItemRow(rows, 1, formulas, picks);
    EXPECT_EQ(rows, account().rowsOf({basic}));
    EXPECT_EQ(formulas, (QList<FormulaRow>{{u"基本工资"_s, u"1000"_s}}));
    EXPECT_EQ(picks, (QList<PickedItem>{{u"基本工资"_s, basic}}));
}

TEST_P(DeleteTest, DroppingAnItemRemovesOnlyWhatNamesIt)
{
    const int extra = account().number(u"年终奖金"_s);
    account().category(u"001"_s, {1, 2, 3, 6, basic, bonus, extra}).category(u"002"_s, {1, 2, 3, bonus});
    // Of 001's four columns the first two name 奖金 as a whole and must go. The other two contain it
    // only inside 年终奖金 and must stay, a stricter match than the delete check applies to columns.
    account().reportColumn(u"001"_s, u"奖金"_s, u"奖金"_s);
    account().reportColumn(u"001"_s, u"奖金两倍"_s, u"(奖金)*2"_s);
    account().reportColumn(u"001"_s, u"年终奖金"_s, u"年终奖金"_s);
    account().reportColumn(u"001"_s, u"合计"_s, u"基本工资+年终奖金"_s);
    account().reportColumn(u"002"_s, u"奖金"_s, u"奖金"_s);
    ASSERT_TRUE(account().ok()) << account().error().toStdString();

    // Items 4 and 5 and the bonus are left out of the grid; 4 and 5 are never dropped.
    const QList<ItemRow> rows = account().rowsOf({1, 2, 3, 6, basic, extra});
    ItemWriter writer(db());
    wj::db::Transaction tx(db());
    // The drop runs inside the caller's transaction, which is committed before the results are
    // read.
    ASSERT_OK(DropDeletedItems(writer, rows, u"001"_s));
    ASSERT_OK(tx.commit());

    EXPECT_FALSE(db().exists(u"SELECT 1 FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {bonus}).valueOr(false));
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM WA_WjtblSet WHERE iWjItem_id <= 6"_s).valueOr().toInt(), 6);
    // The part before the dot is the table and the part after it the column prefix, so the first
    // entry with item 4 gives column F_4 of WA_WjData.
    for (const QString& c : {u"WA_WjData.F_"_s, u"WA_WjHZB.FG_"_s}) {
        EXPECT_FALSE(db().columnExists(c.section(u'.', 0, 0), c.section(u'.', 1) + QString::number(bonus)));
        EXPECT_TRUE(db().columnExists(c.section(u'.', 0, 0), c.section(u'.', 1) + u"4"_s));
        EXPECT_TRUE(db().columnExists(c.section(u'.', 0, 0), c.section(u'.', 1) + QString::number(extra)));
    }
    QStringList kept;
    wj::db::SuiteRecordset rs =
        db().openRecordset(u"SELECT cWjGradeNum, cWjItemTitle FROM WA_WjBItemTitle ORDER BY cWjGradeNum, cWjItemTitle"_s);
    for (; !rs.Eof(); rs.MoveNext())
        kept << rs.value(0).toString() + u' ' + rs.value(1).toString();
    // Both lists are sorted here by the same rule, so the comparison does not depend on how the
    // database orders Chinese text.
    kept.sort();
    QStringList expected = {u"001 合计"_s, u"001 年终奖金"_s, u"002 奖金"_s};
    expected.sort();
    EXPECT_EQ(kept, expected) << "only the open category's columns that name the item go";
    EXPECT_FALSE(
        db().exists(u"SELECT 1 FROM WA_WjItem WHERE cWjGradeNum = '001' AND iWjItem_id = ?"_s, {bonus})
            .valueOr(false));

    // Dropping again finds the columns gone and still succeeds.
    wj::db::Transaction again(db());
    // The orphan is inserted by plain SQL and gets no data columns, so dropping it must cope with
    // columns that do not exist. The result is read inside this uncommitted transaction.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle) VALUES ('孤项', 0)"_s));
    EXPECT_OK(DropDeletedItems(writer, rows, u"001"_s));
    EXPECT_FALSE(db().exists(u"SELECT 1 FROM WA_WjtblSet WHERE cSetWjItemName = '孤项'"_s).valueOr(false));
}

WJ_INSTANTIATE_DB_TEST(DeleteTest);

} // namespace
