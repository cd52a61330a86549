/*
 * Checks how items move between the chosen and not-chosen lists of ClearZeroLists. The database
 * test writes remembered WA_FTInfo rows, loads both lists through a ClosingStore and then reads
 * the choice back; the in-memory test builds the lists directly and moves items by position. Both
 * compare plain names, so the order of each list is tested along with its content.
 */
#include "closing/clearzero.h"
#include "closing/tests/closingfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::closing;
using namespace wj::closing::test;

namespace {

QStringList names(const QList<ClearItem>& items)
{
    QStringList out;
    for (const ClearItem& i : items)
        out << i.name;
    return out;
}

class ClearZeroTest : public ClosingTest
{
};

// The remembered rows as the dialog loads them: "WI" + digits only, an item
// the category no longer lists still shown, the small change never offered.
TEST_P(ClearZeroTest, LoadsTheRememberedChoice)
{
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
                             "iSetWjItemProp, iWjNum) VALUES ('旧津贴', 0, 10, 2, 0, 0)"_s));
    const int gone = count(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = '旧津贴'"_s);
    // The row of category 002 names 奖金, which must still come out as not chosen for 001.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES ('001', ?), ('001', ?), "
                             "('001', 'WI4'), ('001', 'WIX'), ('001', 'SEY'), ('002', ?)"_s,
                             {u"WI%1"_s.arg(itemId(u"房租"_s)), u"WI%1"_s.arg(gone), u"WI%1"_s.arg(itemId(u"奖金"_s))}));
    ClosingStore store(db());
    const wj::Result<ClearZeroLists> lists = ClearZeroLists::load(store, ClearZeroLists::Mode::MonthEnd, u"001"_s);
    ASSERT_OK(lists);
    EXPECT_EQ(names(lists->chosen()), (QStringList{u"房租"_s, u"旧津贴"_s}));
    EXPECT_EQ(names(lists->notChosen()),
              (QStringList{u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"代扣税"_s, u"基本工资"_s, u"奖金"_s,
                           u"加班费"_s, u"备注"_s}));
    EXPECT_TRUE(lists->keep());

    // Confirmed as loaded, the item the category lost is stored again.
    EXPECT_EQ(lists->choice().items, (QList<int>{itemId(u"房租"_s), gone}));
}

TEST(ClearZeroLists, MovesWalkFromTheTopAndRefillInItemOrder)
{
    const QList<ClearItem> items = {{1, u"应发合计"_s, true}, {4, u"本月扣零"_s, true}, {5, u"上月扣零"_s, true},
                                    {7, u"甲"_s, true},       {8, u"乙"_s, false},      {9, u"丙"_s, true}};
    ClearZeroLists lists(items, items, {});
    EXPECT_EQ(names(lists.notChosen()), (QStringList{u"应发合计"_s, u"甲"_s, u"乙"_s, u"丙"_s}));
    lists.choose({3, 1});
    EXPECT_EQ(names(lists.chosen()), (QStringList{u"甲"_s, u"丙"_s}));
    EXPECT_EQ(names(lists.notChosen()), (QStringList{u"应发合计"_s, u"乙"_s}));
    // The moved 乙 goes to the end, so chosen reads 甲, 丙, 乙 and positions 0 and 2 below take out 甲
    // and 乙, leaving 丙.
    lists.choose({1});
    lists.unchoose({0, 2});
    EXPECT_EQ(names(lists.chosen()), (QStringList{u"丙"_s}));
    EXPECT_EQ(names(lists.notChosen()), (QStringList{u"应发合计"_s, u"甲"_s, u"乙"_s}));
    // Choosing all puts the list back in item order: 丙, chosen before the others, still ends up
    // last.
    lists.chooseAll();
    EXPECT_EQ(names(lists.chosen()), (QStringList{u"应发合计"_s, u"甲"_s, u"乙"_s, u"丙"_s}));
    EXPECT_TRUE(lists.notChosen().isEmpty());
    lists.unchooseAll();
    EXPECT_TRUE(lists.chosen().isEmpty());
    QString unknown;
    // 乙 alone would be found; 本月扣零 is never offered, so the call fails and hands back that name.
    EXPECT_FALSE(lists.chooseByNames({u"乙"_s, u"本月扣零"_s}, &unknown));
    EXPECT_EQ(unknown, u"本月扣零"_s);
}

WJ_INSTANTIATE_DB_TEST(ClearZeroTest);

} // namespace
