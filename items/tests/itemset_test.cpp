/*
 * Drives ItemSet, the rows behind the item grid, through loading, cell editing, row changes and
 * the formula page on a test database. A SetUpMode supplies the grade and login for one of three
 * modes; the set is then loaded, and its rows are changed through the editor calls or directly
 * with editRows. Refusals come back as a Prompt, which is empty when the edit was accepted. Stored
 * data is looked up when a cell is edited, so some tests write pay rows between two calls.
 */
#include "items/itemset.h"
#include "testsupport/itemaccount.h"
#include "items/tests/itemtestsupport.h"
#include "platform/db/transaction.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using namespace wj::items::test;
using wj::test::ItemAccount;
using Editor = CellEdit::Editor;

namespace {

class ItemSetTest : public wj::test::ItemAccountTest
{
protected:
    void SetUp() override
    {
        ItemAccountTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        basic = m_account->number(u"基本工资"_s, 2, 0, 10);
        bonus = m_account->number(u"奖金"_s, 2, 0, 5);
        memo = m_account->text(u"备注"_s);
        // 奖金 exists in the account but not in category 001, which leaves an item that the
        // reference test can pick there. Adding it here would also change the row count of 8
        // checked below.
        m_account->category(u"001"_s, {1, 2, 3, 4, 5, 6, basic, memo});
        ASSERT_TRUE(m_account->ok()) << m_account->error().toStdString();
    }
    // Returns the first match from the top, or -1. Where a name occurs twice the result is the
    // upper row, and an index goes stale once rows above it are inserted, moved or removed.
    static int rowOf(const ItemSet& set, const QString& name)
    {
        for (int i = 0; i < set.rows().size(); ++i)
            if (set.rows()[i].name == name)
                return i;
        return -1;
    }

    int basic = 0;
    int bonus = 0;
    int memo = 0;
};

TEST_P(ItemSetTest, EachModeLoadsItsRowsReferencesAndFormulaPage)
{
    {
        SetUpMode s = SetUpMode::masterList();
        ItemSet set(db(), s.grade, s.login);
        ASSERT_OK(set.load());
        QStringList names;
        for (const ItemRow& r : set.rows())
            names << r.name;
        EXPECT_EQ(names, (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"本月扣零"_s, u"上月扣零"_s,
                                      u"代扣税"_s, u"基本工资"_s, u"奖金"_s, u"备注"_s}));
        EXPECT_EQ(set.rows()[rowOf(set, u"备注"_s)],
                  (ItemRow{u"备注"_s, ItemType::Text, 20, std::nullopt, ItemProp::Other, memo}));
        EXPECT_EQ(set.referenceNames().first(), u"基本工资"_s) << "the suggested names in stored order";
        EXPECT_FALSE(set.formulaPageVisible());
    }
    // The same Null is read in two modes below: with the category open it shows as missing, in
    // single mode it turns into 2.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjtblSet SET iDecimal = NULL WHERE iWjItem_id = ?"_s, {basic}));
    // The run without a person has to come first, since the person stays in the database. The page
    // is visible both times, but it takes a person in the category to enable it.
    for (bool withPerson : {false, true}) {
        if (withPerson)
            account().person(u"001"_s, u"0001"_s, u"张三"_s);
        SetUpMode s = SetUpMode::category(u"001"_s);
        ItemSet set(db(), s.grade, s.login);
        ASSERT_OK(set.load());
        EXPECT_EQ(set.rows().size(), 8);
        EXPECT_FALSE(set.rows()[rowOf(set, u"基本工资"_s)].decimals.has_value()) << "as stored in category mode";
        EXPECT_EQ(set.referenceNames(), (QStringList{u"基本工资"_s, u"奖金"_s, u"备注"_s}));
        EXPECT_TRUE(set.formulaPageVisible());
        EXPECT_EQ(set.formulaPageEnabled(), withPerson);
    }
    SetUpMode s = SetUpMode::single(u"001"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    EXPECT_EQ(set.rows()[rowOf(set, u"基本工资"_s)].decimals, std::optional<int>(2))
        << "a Null counts as 2 in the master modes";
}

TEST_P(ItemSetTest, HiddenRowsFollowTheCategorysTaxAndSmallChange)
{
    struct Case
    {
        bool tax;
        int unit;
        QStringList hidden;
    } cases[] = {
        {false, 0, {u"本月扣零"_s, u"上月扣零"_s, u"代扣税"_s}},
        {true, 0, {u"本月扣零"_s, u"上月扣零"_s}},
        {false, 1, {u"代扣税"_s}},
        {true, 1, {}},
    };
    // The two settings act separately: tax off hides 代扣税, and a unit of 0 hides both 扣零 rows.
    // Hidden rows stay in rows(), so row indexes count them too.
    for (const Case& c : cases) {
        SetUpMode s = SetUpMode::single(u"001"_s);
        s.grade.bMinus_tax = c.tax;
        s.grade.iInteger_DW = c.unit;
        ItemSet set(db(), s.grade, s.login);
        ASSERT_OK(set.load());
        QStringList hidden;
        for (int i = 0; i < set.rows().size(); ++i)
            if (set.isHidden(i))
                hidden << set.rows()[i].name;
        EXPECT_EQ(hidden, c.hidden) << c.tax << c.unit;
        EXPECT_EQ(set.beginCellEdit(rowOf(set, u"代扣税"_s), ColLength).editor,
                  c.tax ? Editor::NumberBox : Editor::None);
    }
}

TEST_P(ItemSetTest, CellEditingFollowsTheItemAndItsData)
{
    SetUpMode s = SetUpMode::masterList();
    s.grade.bMinus_tax = true;
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    set.editRows([](QList<ItemRow>& rows) { rows << ItemRow{QString(), ItemType::Number, 8, 0, ItemProp::Unset, 0}; });
    const int fresh = int(set.rows().size()) - 1;
    const int net = rowOf(set, u"实发合计"_s);
    const int b = rowOf(set, u"奖金"_s);
    const int m = rowOf(set, u"备注"_s);
    const QString fixed = u"  系统固定项目不得修改  "_s;

    // Length and decimals limit each other with 2 places between them. 奖金 with length 5 and 2
    // decimals may shrink to length 4 or go up to 3 decimals; the new row with length 8 and no
    // decimals may shrink to 2 or go up to 6.
    struct Case
    {
        const char* what;
        int row;
        int col;
        Editor editor;
        QString refusal;
        int minimum;
        int maximum;
    } cases[] = {
        {"a total's name", net, ColName, Editor::None, fixed, 0, 0},
        {"a total's type", net, ColType, Editor::None, fixed, 0, 0},
        {"a total's length can change", net, ColLength, Editor::NumberBox, {}, 4, 16},
        {"the tax's property", rowOf(set, u"代扣税"_s), ColProp, Editor::None, fixed, 0, 0},
        {"a stored name goes through 重命名", b, ColName, Editor::None, u"  项目名称，请通过<重命名>修改。  "_s, 0, 0},
        {"a stored type", b, ColType, Editor::None, u"  数据类型，不得修改。  "_s, 0, 0},
        {"length down to decimals + 2", b, ColLength, Editor::NumberBox, {}, 4, 16},
        {"decimals of length 5", b, ColDecimals, Editor::NumberBox, {}, 0, 3},
        {"a character item's length", m, ColLength, Editor::NumberBox, {}, 1, 20},
        {"a character item has no decimals", m, ColDecimals, Editor::None, {}, 0, 0},
        {"a new row's name", fresh, ColName, Editor::NameBox, {}, 0, 0},
        {"a new row's type", fresh, ColType, Editor::TypeList, {}, 0, 0},
        {"a new row's length", fresh, ColLength, Editor::NumberBox, {}, 2, 16},
        {"a new row's decimals", fresh, ColDecimals, Editor::NumberBox, {}, 0, 6},
    };
    for (const Case& c : cases) {
        const CellEdit e = set.beginCellEdit(c.row, c.col);
        EXPECT_EQ(e.editor, c.editor) << c.what;
        EXPECT_EQ(e.refusal.text, c.refusal) << c.what;
        if (e.editor == Editor::NumberBox) {
            EXPECT_EQ(e.minimum, c.minimum) << c.what;
            EXPECT_EQ(e.maximum, c.maximum) << c.what;
        }
    }
    EXPECT_EQ(set.beginCellEdit(b, ColProp).choices, (QStringList{u"增项"_s, u"减项"_s, u"其它"_s}));
    EXPECT_EQ(set.beginCellEdit(m, ColProp).choices, QStringList{u"其它"_s});
    set.editRows([&](QList<ItemRow>& rows) { rows[b].length = 12; });
    // 12 - 2 would allow 10, so the 6 shows that decimals have an upper limit of their own.
    EXPECT_EQ(set.beginCellEdit(b, ColDecimals).maximum, 6);

    // Values that add up to 0 are no data here; values that do not are.
    {
        // The pay rows are written inside a transaction on the connection the set reads through,
        // so it sees them at once and the rollback removes them again.
        wj::db::Transaction scratch(db());
        account().data(u"001"_s, u"1"_s, 5, {{bonus, 100}}).data(u"001"_s, u"2"_s, 5, {{bonus, -100}});
        EXPECT_EQ(set.beginCellEdit(b, ColLength).minimum, 4);
        EXPECT_EQ(set.beginCellEdit(b, ColName).refusal.text, u"  项目名称，请通过<重命名>修改。  "_s);
        // 0.5 makes the column's total non-zero. The shortest length allowed rises from 4 to the
        // current 12, and the refusal no longer points to renaming but says that the item has
        // data.
        account().data(u"001"_s, u"3"_s, 5, {{bonus, 0.5}});
        EXPECT_EQ(set.beginCellEdit(b, ColLength).minimum, 12) << "with data not below the current length";
        EXPECT_EQ(set.beginCellEdit(b, ColName).refusal.text, u"  该工资项目有数据，不得删除或修改。  "_s);
        account().data(u"001"_s, u"4"_s, 5, {{memo, u"  "_s}});
        EXPECT_EQ(set.beginCellEdit(m, ColName).refusal.text, u"  项目名称，请通过<重命名>修改。  "_s);
        account().data(u"001"_s, u"5"_s, 5, {{memo, u"x"_s}});
        EXPECT_EQ(set.beginCellEdit(m, ColName).refusal.text, u"  该工资项目有数据，不得删除或修改。  "_s);
        scratch.rollback();
    }
}

TEST_P(ItemSetTest, EditorsKeepTheRowConsistent)
{
    SetUpMode s = SetUpMode::masterList();
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    // addRow takes the row to insert after and returns the new row's index. In the master list the
    // row starts as a number of length 8, without name or property.
    const int r = set.addRow(int(set.rows().size()) - 1);
    EXPECT_EQ(set.rows()[r], (ItemRow{QString(), ItemType::Number, 8, 0, ItemProp::Unset, 0}));

    bool took = false;
    // nameTyped returns the cleaned text for the editor, and took says whether that text was
    // written to the row. For abs the two part: the editor keeps it while the row still holds 津贴.
    EXPECT_EQ(set.nameTyped(r, u"1津贴"_s, &took), u"津贴"_s);
    EXPECT_TRUE(took);
    EXPECT_EQ(set.nameTyped(r, u"abs"_s, &took), u"abs"_s);
    EXPECT_FALSE(took) << "a reserved text does not reach the cell";
    EXPECT_EQ(set.rows()[r].name, u"津贴"_s);
    // Finishing the entry is stricter than typing: a twin is refused and the cell is emptied, so
    // the row has no name until the next accepted entry.
    EXPECT_EQ(set.nameEntered(r, u"奖金"_s).text, u"  非法工资项目名称  "_s);
    EXPECT_TRUE(set.rows()[r].name.isEmpty());
    EXPECT_TRUE(set.nameEntered(r, u"津贴"_s).isEmpty());
    // Leaving the cell checks the name again and catches the full-width brackets. This empties the
    // name as well, so 津贴 is entered once more for the steps that follow.
    const Prompt wide = set.nameLeft(r, u"津（贴）"_s);
    EXPECT_EQ(wide.text, u"项目名称不合法，请重新输入！"_s);
    EXPECT_EQ(wide.icon, Prompt::Icon::Warning);
    EXPECT_TRUE(set.rows()[r].name.isEmpty());
    set.nameEntered(r, u"津贴"_s);

    set.propChosen(r, ItemProp::Addition);
    EXPECT_EQ(set.rows()[r].prop, ItemProp::Addition);
    // Choosing text from the list drops the decimals and turns the property into Other, the one
    // choice a character item has; the length of 8 stays.
    set.typeChosen(r, ItemType::Text, false);
    EXPECT_EQ(set.rows()[r], (ItemRow{u"津贴"_s, ItemType::Text, 8, std::nullopt, ItemProp::Other, 0}));
    set.editRows([&](QList<ItemRow>& rows) {
        rows[r].length = 3;
        rows[r].decimals = 1;
    });
    // Setting the type to number also corrects the length: 3 becomes 8 here, and 20 becomes 16
    // below.
    set.typeChosen(r, ItemType::Number, true);
    EXPECT_EQ(set.rows()[r].length, 8);
    set.editRows([&](QList<ItemRow>& rows) { rows[r].length = 20; });
    set.typeChosen(r, ItemType::Number, false);
    EXPECT_EQ(set.rows()[r].length, 16);
    set.typeChosen(r, ItemType::Text, true);
    EXPECT_EQ(set.rows()[r].decimals, std::optional<int>(1)) << "typing the type leaves the decimals";

    // The value is forced into the given bounds, and the return value is what was stored: 9 in 0
    // to 4 gives 4, and 1 in 6 to 16 gives 6.
    EXPECT_EQ(set.numberSet(r, ColDecimals, 9, 0, 4), 4);
    EXPECT_EQ(set.rows()[r].decimals, std::optional<int>(4));
    EXPECT_EQ(set.numberSet(r, ColLength, 1, 6, 16), 6);
    EXPECT_EQ(set.rows()[r].length, 6);

    EXPECT_EQ(set.moveRow(r, 1), r) << "the last row does not go down";
    // moveRow returns where the row is afterwards, so the caller has to go on with that index; at
    // either end it returns the row unchanged.
    EXPECT_EQ(set.moveRow(r, -1), r - 1);
    EXPECT_EQ(set.rows()[r - 1].name, u"津贴"_s);
    EXPECT_EQ(set.moveRow(0, -1), 0);
}

TEST_P(ItemSetTest, AddingRefusesAnIncompleteRowFirst)
{
    SetUpMode s = SetUpMode::category(u"001"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    struct Case
    {
        ItemRow row;
        QString message;
    } cases[] = {
        {{QString(), ItemType::Number, 8, 2, ItemProp::Addition, 0}, u"   请设置工资项目名称    "_s},
        {{u"x"_s, ItemType::Unset, 8, 2, ItemProp::Addition, 0}, u"   工资项目没有类型。    "_s},
        {{u"x"_s, ItemType::Number, 0, 2, ItemProp::Addition, 0}, u"   工资项目长度为零。    "_s},
        {{u"x"_s, ItemType::Number, 8, 2, ItemProp::Unset, 0}, u"   工资项目没有属性。    "_s},
    };
    const QList<ItemRow> loaded = set.rows();
    for (const Case& c : cases) {
        // Each case starts again from the loaded rows. The inserted row lacks one thing and the
        // empty row at the end is incomplete too, so the expected 2 shows that the search reports
        // the upper one.
        set.editRows([&](QList<ItemRow>& rows) {
            rows = loaded;
            rows.insert(2, c.row);
            rows << ItemRow{};
        });
        Prompt message;
        EXPECT_EQ(set.incompleteRow(&message), 2);
        EXPECT_EQ(message.text, c.message);
        EXPECT_EQ(message.title, u"工资项目设置"_s);
    }
    set.editRows([&](QList<ItemRow>& rows) { rows = loaded; });
    // The prompt pointer is optional, and -1 means that no row is incomplete.
    EXPECT_EQ(set.incompleteRow(nullptr), -1);
    const int r = set.addRow(1);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(set.rows()[r], ItemRow{}) << "with a category open a new row starts empty";
}

TEST_P(ItemSetTest, ReferenceNamesFillOnlyRowsBeingEntered)
{
    {
        SetUpMode s = SetUpMode::category(u"001"_s);
        ItemSet set(db(), s.grade, s.login);
        ASSERT_OK(set.load());
        const int r = set.addRow(int(set.rows().size()) - 1);
        EXPECT_TRUE(set.referencePicked(r, u"奖金"_s).isEmpty());
        // The pick brings the length, decimals, property and id of the stored item along with its
        // name. That completes the row, which is why the next pick is ignored.
        EXPECT_EQ(set.rows()[r], (ItemRow{u"奖金"_s, ItemType::Number, 5, 2, ItemProp::Addition, bonus}));
        EXPECT_TRUE(set.referencePicked(r, u"备注"_s).isEmpty()) << "a complete row ignores a pick";
        EXPECT_EQ(set.rows()[r].name, u"奖金"_s);
        const int again = set.addRow(r);
        EXPECT_EQ(set.referencePicked(again, u"基本工资"_s).text, u"  不能输入相同的工资项目名称  "_s);
        EXPECT_EQ(set.rows()[again], ItemRow{});
        // Only the pick that filled a row is recorded; the ignored one and the refused one leave
        // no entry.
        EXPECT_EQ(set.picks(), (QList<PickedItem>{{u"奖金"_s, bonus}}));
    }
    SetUpMode s = SetUpMode::masterList();
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    const int r = set.addRow(int(set.rows().size()) - 1);
    EXPECT_TRUE(set.referencePicked(r, u"岗位工资"_s).isEmpty());
    EXPECT_EQ(set.rows()[r].name, u"岗位工资"_s);
    // The suggested name left this row incomplete, so a second pick is not ignored as it was
    // above. It names an item already in the grid, so it is refused and the cell is emptied.
    EXPECT_EQ(set.referencePicked(r, u"奖金"_s).text, u"  不能输入相同的工资项目名称  "_s);
    EXPECT_TRUE(set.rows()[r].name.isEmpty());

    // A stored item being re-entered keeps its name while its column holds data.
    const int stored = rowOf(set, u"奖金"_s);
    set.editRows([&](QList<ItemRow>& rows) {
        rows[r].name = u"奖金"_s;
        rows.removeAt(stored);
    });
    // The stored 奖金 row lay above the new one, so removing it moved the new row up and its index
    // has to be looked up again.
    const int again = rowOf(set, u"奖金"_s);
    account().data(u"001"_s, u"1"_s, 5, {{bonus, -3}});
    EXPECT_EQ(set.referencePicked(again, u"津贴"_s).text, u"  该工资项目有数据,不能删除或修改  "_s);
    EXPECT_EQ(set.rows()[again].name, u"奖金"_s);
}

TEST_P(ItemSetTest, TheFormulaPageOpensOnlyOnValidNames)
{
    SetUpMode s = SetUpMode::single(u"001"_s);
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    set.editRows([](QList<ItemRow>& rows) {
        rows << ItemRow{u"基本工资"_s, ItemType::Number, 8, 2, ItemProp::Addition, 0}
             << ItemRow{u"未完成"_s, ItemType::Number, 0, 2, ItemProp::Unset, 0};
    });
    Prompt message;
    // Two rows now share 基本工资, and the one reported is the upper, stored row, not the one just
    // added.
    EXPECT_EQ(set.formulaPageRefusal(&message), rowOf(set, u"基本工资"_s));
    EXPECT_EQ(message.text, u"  不能使用系统默认的工资项目，或相同名称的工资项目 "_s);
    EXPECT_EQ(rowOf(set, u"未完成"_s), -1) << "incomplete rows went first";
    // The call above has already dropped 未完成, so the last row is now the duplicate.
    set.editRows([](QList<ItemRow>& rows) { rows.removeLast(); });
    EXPECT_EQ(set.formulaPageRefusal(&message), -1);
    EXPECT_TRUE(set.allItemNames().startsWith(u"应发合计,扣款合计,"_s));
    EXPECT_TRUE(set.allItemNames().endsWith(u"备注,"_s));
}

TEST_P(ItemSetTest, TheRowModelShowsTheGridsTextsAndTellsViewsOnlyWhatChanged)
{
    SetUpMode s = SetUpMode::masterList();
    ItemSet set(db(), s.grade, s.login);
    ASSERT_OK(set.load());
    ItemTableModel& model = set.rowModel();
    const auto texts = [&](int row) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.index(row, c).data().toString();
        return cells;
    };
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{u"工资项目名称"_s, u"类型"_s, u"长度"_s, u"小数"_s, u"增减项"_s, u"id号"_s}));
    const int m = rowOf(set, u"备注"_s);
    EXPECT_EQ(texts(m), (QStringList{u"备注"_s, u"字符"_s, u"20"_s, QString(), u"其它"_s, QString::number(memo)}));

    QList<std::pair<int, int>> changed;
    int inserted = 0;
    int removed = 0;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) { changed.append({from.row(), to.row()}); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    const int b = rowOf(set, u"奖金"_s);
    set.propChosen(b, ItemProp::Deduction);
    EXPECT_EQ(changed, (QList<std::pair<int, int>>{{b, b}})) << "one row changed, one row told";
    EXPECT_EQ(model.index(b, ColProp).data().toString(), u"减项"_s);

    // A row put in the middle reaches the views as the grid always had it: one more
    // row at the end, the rows below it changed.
    changed.clear();
    const int r = set.addRow(0);
    EXPECT_EQ(inserted, 1);
    // The new row has index 1, and with 9 rows loaded the grid now holds 10. The insert signal
    // covers row 9, so the change signal names rows 1 to 8, whose contents are new or have moved
    // down by one.
    EXPECT_EQ(changed, (QList<std::pair<int, int>>{{r, int(set.rows().size()) - 2}}));
    EXPECT_EQ(texts(r), (QStringList{QString(), u"数字"_s, u"8"_s, u"0"_s, QString(), QString()}));

    // A cell set as text is read back into its typed value.
    EXPECT_TRUE(model.setData(model.index(r, ColLength), u"12"_s));
    EXPECT_TRUE(model.setData(model.index(r, ColProp), u"增项"_s));
    EXPECT_EQ(set.rows()[r].length, 12);
    EXPECT_EQ(set.rows()[r].prop, ItemProp::Addition);

    // Deleting sends one removal and brings 备注 back to index m, so its texts are read again at the
    // old place.
    set.deleteRow(r);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(resets, 0) << "a reset would lose the view's current cell";
    EXPECT_EQ(texts(m), (QStringList{u"备注"_s, u"字符"_s, u"20"_s, QString(), u"其它"_s, QString::number(memo)}));
}

WJ_INSTANTIATE_DB_TEST(ItemSetTest);

} // namespace
