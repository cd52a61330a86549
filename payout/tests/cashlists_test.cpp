/*
 * Checks the tables a computed CashList hands out: headers, department lists by level, the
 * department tree, the person list and the one-row sheet. SetUp pays five persons 185 in total
 * across a small department tree, and each test derives its expected sums from those amounts. The
 * tables come from the same computed rows, so their grand totals agree unless a level leaves
 * somebody out. The last test needs no database and covers the texts and arrows of the level
 * selector.
 */
#include "payout/tests/cashfixture.h"

namespace wj::payout::test {
namespace {

QStringList firstCells(const ListTable& t)
{
    // value(0) gives an empty text for a row without cells, where an index would assert.
    QStringList c;
    for (const ListRow& r : t.rows)
        c << r.cells.value(0);
    return c;
}

// Departments 01 (0101, 0102), 02 and 03 (0301) on rule 222; 04 has nobody.
class CashListsTest : public CashTest
{
protected:
    void SetUp() override
    {
        CashTest::SetUp();
        if (IsSkipped())
            return;
        // Adds 01 with 0101 and 0102, and 02, before the persons who are paid in them.
        headOfficeAndShop();
        dept(u"03"_s, u"工厂"_s, 1);
        dept(u"0301"_s, u"车间"_s, 2);
        dept(u"04"_s, u"空部门"_s, 1);
        pay(u"001"_s, u"张三"_s, u"01"_s, 100);
        pay(u"002"_s, u"李四"_s, u"0101"_s, 50);
        pay(u"003"_s, u"王五"_s, u"0102"_s, 20);
        pay(u"004"_s, u"赵六"_s, u"02"_s, 10);
        pay(u"005"_s, u"钱七"_s, u"0301"_s, 5);
    }
};

TEST_P(CashListsTest, ColumnsFollowTheDenominationsTakingPart)
{
    auto all = compute();
    // Thirteen denominations plus name and total make 15; the person list has number and name in
    // front and so 16.
    EXPECT_EQ(all->departmentHeader().columns.size(), 15);
    EXPECT_EQ(all->personHeader().columns.size(), 16);
    EXPECT_EQ(all->sheetHeader().columns.size(), 15);
    choose({1, 4});
    auto two = compute();
    const ListTable dept = two->departmentHeader();
    ASSERT_EQ(dept.columns.size(), 4);
    EXPECT_EQ(dept.columns[1].heading, u"壹佰元"_s);
    EXPECT_EQ(dept.columns[2].heading, u"拾元"_s);
    EXPECT_EQ(dept.columns[3].heading, u"金额合计"_s);
    const ListTable person = two->personHeader();
    ASSERT_EQ(person.columns.size(), 5);
    EXPECT_EQ(person.fixedCols, 2);
    EXPECT_EQ(person.columns[0].heading, u"人员编号"_s);
    const ListTable sheet = two->sheetHeader();
    ASSERT_EQ(sheet.columns.size(), 4);
    // The sheet puts the total before the denominations, while the department list ends with it.
    EXPECT_EQ(sheet.columns[1].heading, u"金额合计"_s);
}

TEST_P(CashListsTest, LevelsListDepartmentsWithTheirSubtreesAndLeavesAbove)
{
    auto list = compute();
    // Level 1: 01 holds 01, 0101 and 0102; 04 without persons has no row.
    const ListTable level1 = list->departmentList(1);
    EXPECT_EQ(firstCells(level1),
              (QStringList{u"总部"_s, u"门市"_s, u"工厂"_s, u"票面合计数"_s, u"金额合计数"_s}));
    // 100 of 01 itself, 50 of 0101 and 20 of 0102; with 10 of 02 and 5 of 0301 that makes 185.
    EXPECT_EQ(level1.rows[0].cells.last(), u"170.00"_s);
    EXPECT_EQ(level1.rows.last().cells.last(), u"185.00"_s);
    // Level 2: the sub-departments, then 02, a level-1 department without any.
    const ListTable level2 = list->departmentList(2);
    EXPECT_EQ(firstCells(level2), (QStringList{u"财务科"_s, u"人事科"_s, u"车间"_s, u"门市"_s, u"票面合计数"_s,
                                              u"金额合计数"_s}));
    // 01's own person sits above level 2 in a department with sub-departments: in no row.
    EXPECT_EQ(level2.rows.last().cells.last(), u"85.00"_s);
    // The deepest level: one row per department with persons.
    EXPECT_EQ(firstCells(list->departmentList(3)),
              (QStringList{u"总部"_s, u"财务科"_s, u"人事科"_s, u"门市"_s, u"车间"_s, u"票面合计数"_s,
                           u"金额合计数"_s}));
}

TEST_P(CashListsTest, TheTreeColoursEachTopDepartmentAndTotalsOnlyThose)
{
    auto list = compute();
    const ListTable tree = list->departmentTree();
    EXPECT_EQ(firstCells(tree), (QStringList{u"总部"_s, u"财务科"_s, u"人事科"_s, u"门市"_s, u"工厂"_s, u"车间"_s,
                                            u"票面合计数"_s, u"金额合计数"_s}));
    using C = ListRow::Colour;
    // Covers the six department rows only; the two total rows behind them are not checked for
    // colour.
    const QList<C> colours{C::Level1, C::WhiteFirst, C::WhiteFirst, C::Level1, C::Level1, C::WhiteFirst};
    for (int i = 0; i < colours.size(); ++i)
        EXPECT_EQ(tree.rows[i].colour, colours[i]) << i;
    EXPECT_EQ(tree.rows[0].cells.last(), u"170.00"_s);
    // 170 + 10 + 5. A parent row already contains its sub-departments, so adding every row would
    // give 260.
    EXPECT_EQ(tree.rows.last().cells.last(), u"185.00"_s);
    // 100元 of the totals: 01's subtree (1) + 02 (0) + 03 (0).
    EXPECT_EQ(tree.rows[tree.rows.size() - 2].cells[1], u"1"_s);
    // The row of counts has no money total, so dashes stand in its last cell.
    EXPECT_EQ(tree.rows[tree.rows.size() - 2].cells.last(), u"------"_s);
}

TEST_P(CashListsTest, PersonListAndSheetOfTheFilteredPersons)
{
    setNet(u"001"_s, 1200.03);
    // 100 yuan, 10 yuan and 1 fen: 1200.03 becomes 12 notes, no tens and 3 fen, and 5.00 becomes
    // 500 fen.
    choose({1, 4, 13});
    auto list = compute({u"001"_s, u"005"_s});
    const ListTable persons = list->personList();
    // A count of zero is blank in a person's row but shown as 0 in the total row.
    EXPECT_EQ(cellsOf(persons), (QList<QStringList>{
                                    {u"001"_s, u"张三"_s, u"12"_s, u""_s, u"3"_s, u"1200.03"_s},
                                    {u"005"_s, u"钱七"_s, u""_s, u""_s, u"500"_s, u"5.00"_s},
                                    {u"票面合计数"_s, u"------"_s, u"12"_s, u"0"_s, u"503"_s, u"------"_s},
                                    {u"金额合计数"_s, u"------"_s, u"1200.00"_s, u"0.00"_s, u"5.03"_s,
                                     u"1205.03"_s},
                                }));
    EXPECT_EQ(cellsOf(list->sheet()),
              (QList<QStringList>{{u"工资类别一"_s, u"1205.03"_s, u"12"_s, u""_s, u"503"_s}}));
    // The other tabs sum the same two persons.
    EXPECT_EQ(list->departmentTree().rows.last().cells.last(), u"1205.03"_s);
}

TEST(CashLevels, CodingRuleGivesLevelsAndTheArrowsCycle)
{
    EXPECT_EQ(deptMaxLevel(u"222  "_s), 3);
    // Counting stops at the first blank, so the 2 behind it is ignored.
    EXPECT_EQ(deptMaxLevel(u"2 2  "_s), 1);
    EXPECT_EQ(deptMaxLevel(u"12345"_s), 5);
    EXPECT_EQ(deptMaxLevel(u"     "_s), 0);
    QStringList down{levelText(3)};
    // Four steps pass through the whole list and levels 1 to 3, which brings the text back to its
    // start.
    for (int i = 0; i < 4; ++i)
        down << nextLevel(down.last(), 3, true);
    EXPECT_EQ(down, (QStringList{u"3 级"_s, u"全 体"_s, u"1 级"_s, u"2 级"_s, u"3 级"_s}));
    QStringList up{levelText(3)};
    for (int i = 0; i < 4; ++i)
        up << nextLevel(up.last(), 3, false);
    EXPECT_EQ(up, (QStringList{u"3 级"_s, u"2 级"_s, u"1 级"_s, u"全 体"_s, u"3 级"_s}));
    EXPECT_EQ(levelOf(u" 12 级"_s), 12);
    // The entry for the whole list has no number and reads as level 0.
    EXPECT_EQ(levelOf(wholeText()), 0);
}

WJ_INSTANTIATE_DB_TEST(CashListsTest);

} // namespace
} // namespace wj::payout::test
