/*
 * Checks the rules behind the pickers for a month range, for departments and for items. Department
 * cases replay a list of clicks on a picker over a small forest and read the result with
 * collectChoice, which answers in tree order whatever the order of the clicks. The item list test
 * keeps moving entries within one ItemLists object, so its steps depend on each other and can't be
 * reordered.
 */
#include "reports/analysis/analysispickers.h"

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(MonthRangeTest, TheFiveChecksInTheirOrder)
{
    struct Case
    {
        QString begin, end;
        // Empty means the range is accepted. The number beside the message is 1 when the begin
        // month is blamed and 2 when the end month is.
        std::optional<MonthRangeError> error;
    };
    const MonthRangeError badBegin{u"起始分析月份无效。"_s, 1};
    const MonthRangeError badEnd{u"终止分析月份无效。"_s, 2};
    // The last valid month is 6 throughout. 7 to 9 breaks both upper limits but reports the begin
    // month, since that check comes first; 5 to 3 is within the limit and fails only on the order.
    // A single month, 4 to 4, is a valid range.
    const QList<Case> cases{
        {u"01"_s, u"3"_s, badBegin},
        {u" 1"_s, u"3"_s, badBegin},
        {u"13"_s, u"3"_s, badBegin},
        {QString(), u"3"_s, badBegin},
        {u"1"_s, u"03"_s, badEnd},
        {u"1"_s, QString(), badEnd},
        {u"7"_s, u"9"_s, MonthRangeError{u"起始分析月份超过了工资数据最后有效月份。"_s, 1}},
        {u"2"_s, u"7"_s, MonthRangeError{u"终止分析月份超过了工资数据最后有效月份。"_s, 2}},
        {u"5"_s, u"3"_s, MonthRangeError{u"起始分析月份超过了终止分析月份。"_s, 1}},
        {u"4"_s, u"4"_s, std::nullopt},
        {u"1"_s, u"6"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkMonthRange(c.begin, c.end, 6), c.error) << c.begin.toStdString() << "-" << c.end.toStdString();
}

// 01 (0101, 0102 (010201)), 02.
setup::DeptForest forest()
{
    // A department without a parent hangs on the root key "d", the others on the key made from
    // their parent's code.
    const auto node = [](const QString& code, const QString& parent, int grade) {
        return shell::DeptTreeNode{shell::deptKey(code), parent.isEmpty() ? u"d"_s : shell::deptKey(parent), code,
                                   u"部门"_s + code, grade};
    };
    return setup::DeptForest({node(u"01"_s, {}, 1), node(u"0101"_s, u"01"_s, 2), node(u"0102"_s, u"01"_s, 2),
                              node(u"010201"_s, u"0102"_s, 3), node(u"02"_s, {}, 1)});
}

QStringList codes(const QList<shell::SelDept>& depts)
{
    QStringList out;
    for (const shell::SelDept& d : depts)
        out << d.code;
    return out;
}

TEST(AnalysisDeptPickerTest, TickRulesOfBothPickers)
{
    struct Case
    {
        bool withLine; // frmDepts_Z2, 选定下级部门 ticked
        bool selSubs;
        // A click toggles: the same code a second time takes the tick off again.
        QStringList clicks;
        QStringList chosen;
    };
    // Traced for 010201, 0101, 010201 with the line: the first click ticks 01, 0102 and 010201,
    // the second adds 0101, the third takes off 010201 and its ancestors, so 0101 alone remains.
    // In the last case 01 was ticked through 0101, so clicking it removes both and leaves 02.
    const QList<Case> cases{
        // frmDepts_Z without 选定下级部门: exactly the ticked nodes.
        {false, false, {u"01"_s, u"0102"_s}, {u"01"_s, u"0102"_s}},
        {false, false, {u"01"_s, u"0101"_s, u"01"_s}, {u"0101"_s}},
        // With it, sub-departments ticked earlier are listed once.
        {false, true, {u"0101"_s, u"01"_s}, {u"01"_s, u"0101"_s, u"0102"_s, u"010201"_s}},
        {false, true, {u"02"_s, u"0102"_s}, {u"0102"_s, u"010201"_s, u"02"_s}},
        // frmDepts_Z2: a leaf ticks its line of ancestors, its untick takes them all off again.
        {true, true, {u"010201"_s}, {u"01"_s, u"0101"_s, u"0102"_s, u"010201"_s}},
        {true, true, {u"010201"_s, u"0101"_s, u"010201"_s}, {u"0101"_s}},
        // A ticked department with a ticked direct sub-department comes off with its subtree.
        {true, true, {u"01"_s, u"01"_s}, {}},
        {true, true, {u"0101"_s, u"02"_s, u"01"_s}, {u"02"_s}},
    };
    for (const Case& c : cases) {
        setup::DeptPicker p = analysisDeptPicker(forest(), c.withLine);
        p.setSubDepts(c.selSubs);
        for (const QString& code : c.clicks)
            p.click(code);
        EXPECT_EQ(codes(p.collectChoice(c.selSubs)), c.chosen) << c.clicks.join(u',').toStdString();
        EXPECT_EQ(!p.selected().isEmpty(), !c.chosen.isEmpty()) << "确 认 enabled exactly while a tick stands";
    }
    setup::DeptPicker p = analysisDeptPicker(forest(), false);
    p.click(u"0102"_s);
    const QList<shell::SelDept> chosen = p.collectChoice(false);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].name, u"部门0102"_s);
    EXPECT_EQ(chosen[0].level, 2);
    // A leaf of frmDepts_Z2 ticks its ancestors, its own chosen list then lists them with their subtrees.
    setup::DeptPicker line = analysisDeptPicker(forest(), true);
    line.click(u"010201"_s);
    // These are the ticks themselves. 0101 is missing here although collectChoice lists it, as it
    // comes in only through the subtree of 01.
    EXPECT_EQ(line.selected(), (QStringList{u"01"_s, u"0102"_s, u"010201"_s}));
}

QStringList names(const QList<ItemRec>& items)
{
    QStringList out;
    for (const ItemRec& i : items)
        out << i.name;
    return out;
}

TEST(ItemListsTest, MovesDropsAndTheNetPayRule)
{
    const QList<ItemRec> all{{u"应发合计"_s, 1}, {u"实发合计"_s, 3}, {u"基本工资"_s, 7}, {u"奖金"_s, 8}};
    ItemLists l(all, 0);
    EXPECT_FALSE(l.acceptable()) << "nothing chosen";
    l.moveSelected({0, 2, 3}, true);
    EXPECT_EQ(names(l.chosen()), (QStringList{u"奖金"_s, u"基本工资"_s, u"应发合计"_s})) << "arrive reversed";
    EXPECT_EQ(names(l.available()), QStringList{u"实发合计"_s});
    EXPECT_TRUE(l.acceptable());
    // The target index is counted before the entry is taken out, and the entry lands in front of
    // it: drop(0, 2) puts 奖金 between 基本工资 and 应发合计. An index equal to the size, as in drop(0, 3),
    // means the end.
    l.drop(0, 2);
    EXPECT_EQ(names(l.chosen()), (QStringList{u"基本工资"_s, u"奖金"_s, u"应发合计"_s}));
    l.drop(2, 0);
    EXPECT_EQ(names(l.chosen()), (QStringList{u"应发合计"_s, u"基本工资"_s, u"奖金"_s}));
    l.drop(0, 3);
    EXPECT_EQ(names(l.chosen()), (QStringList{u"基本工资"_s, u"奖金"_s, u"应发合计"_s}));
    l.moveAll(true);
    EXPECT_TRUE(l.available().isEmpty());
    // moveAll put the remaining 实发合计 behind the three already chosen, which is index 3.
    l.moveSelected({3}, false);
    EXPECT_EQ(names(l.available()), QStringList{u"实发合计"_s});
    l.moveAll(false);
    EXPECT_TRUE(l.chosen().isEmpty());
    EXPECT_EQ(l.available().size(), 4);

    // Kind 6 starts with 实发合计 chosen and refuses without it.
    ItemLists six(all, 6);
    EXPECT_EQ(names(six.chosen()), QStringList{u"实发合计"_s});
    EXPECT_TRUE(six.acceptable());
    // 应发合计 joins behind 实发合计, so index 0 of the chosen list then takes 实发合计 out. One item is left,
    // yet kind 6 refuses, because a non-empty list isn't enough for it.
    six.moveSelected({0}, true);
    six.moveSelected({0}, false);
    EXPECT_EQ(names(six.chosen()), QStringList{u"应发合计"_s});
    EXPECT_FALSE(six.acceptable());

    // The list holds 实发合计 at index 1 and again at 4. Without any such item the answer falls back
    // to index 0.
    EXPECT_EQ(preselectedItem(all + QList<ItemRec>{{u"实发合计"_s, 99}}), 4) << "the last 实发合计";
    EXPECT_EQ(preselectedItem({{u"奖金"_s, 8}}), 0);
    EXPECT_EQ(oneItemHelpContext(2), 5008);
    EXPECT_EQ(oneItemHelpContext(8), 5014);
}

} // namespace
} // namespace wj::reports::test
