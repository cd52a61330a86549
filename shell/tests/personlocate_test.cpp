/*
 * Checks the search for a person in a grid and the stepping through its results. An option text
 * tells which column holds which field, confirm turns a request into conditions and tests the
 * rows, and its outcome tells no, one and several matches apart. The locate object then keeps the
 * matching grid rows and a current position that first, next, previous and last move.
 */
#include "shell/personlocate.h"
#include "shelldoubles.h"
#include "printdoubles.h"

#include <gtest/gtest.h>

namespace wj::shell::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using Outcome = PersonLocate::Outcome;
using By = LocateRequest::By;

// Columns of the payroll-change window ("3214"): number, name, department, category.
TableGrid changeGrid()
{
    // Row 2 carries a leading blank and a line break, row 3 an apostrophe and row 4 a percent sign
    // to test the matching. Row 5 is a total whose other cells would fit several searches, so a
    // missing exclusion shows up.
    return TableGrid({{u"人员编号"_s, u"姓名"_s, u"部门"_s, u"人员类别"_s},
                      {u"0001"_s, u"张三"_s, u"财务部"_s, u"工人"_s},
                      {u"0002"_s, u" 张三丰\r\n"_s, u"财务部"_s, u"干部"_s},
                      {u"0003"_s, u"O'Neil"_s, u"销售部"_s, u"工人"_s},
                      {u"0004"_s, u"50%张"_s, u"销售部"_s, u"工人"_s},
                      {u"合计"_s, u"张"_s, u"财务部"_s, u"工人"_s}});
}

TEST(PersonLocate, OptionTextNamesTheColumns)
{
    // The digits stand for department, name, number and category, counted from 1, so 3214 gives
    // columns 2, 1, 0 and 3. A 0 means that the grid has no such column and becomes -1.
    const LocateColumns c = LocateColumns::fromOption(u"3214"_s);
    EXPECT_EQ((std::array{c.dept, c.name, c.number, c.category}), (std::array{2, 1, 0, 3}));
    const LocateColumns i = LocateColumns::fromOption(u"0320"_s);
    EXPECT_EQ((std::array{i.dept, i.name, i.number, i.category}), (std::array{-1, 2, 1, -1}));
    EXPECT_FALSE(i.hasDeptOrCategory());
}

TEST(PersonLocate, Searches)
{
    const TableGrid grid = changeGrid();
    struct Case
    {
        const char* what;
        LocateRequest request;
        QList<int> rows;
    };
    const Case cases[] = {
        {"empty name box finds every row but the total", {By::Person, true, {}, {}, {}, {}}, {1, 2, 3, 4}},
        {"begins-with, trimmed, line breaks dropped", {By::Person, true, {}, u" 张三 "_s, {}, {}}, {1, 2}},
        {"exact person", {By::Person, false, u"财务部"_s, u"张三丰"_s, u"0002"_s, {}}, {2}},
        {"apostrophe is plain", {By::Person, true, {}, u"o'n"_s, {}, {}}, {3}},
        {"percent is plain", {By::Person, true, {}, u"50%"_s, {}, {}}, {4}},
        {"percent does not match everything", {By::Person, true, {}, u"%"_s, {}, {}}, {}},
        {"department fuzzy", {By::Department, true, u"销"_s, {}, {}, u"工"_s}, {3, 4}},
        {"department exact with category", {By::Department, false, u"财务部"_s, {}, {}, u"干部"_s}, {2}},
        {"the total row never matches", {By::Department, true, u"财"_s, {}, {}, {}}, {1, 2}},
    };
    for (const Case& c : cases) {
        PersonLocate locate(LocateColumns::fromOption(u"3214"_s));
        const Outcome outcome = locate.confirm(grid, c.request);
        EXPECT_EQ(locate.matches(), c.rows) << c.what;
        const Outcome expected = c.rows.isEmpty()     ? Outcome::NoMatch
                                 : c.rows.size() == 1 ? Outcome::OneMatch
                                                      : Outcome::Stepping;
        EXPECT_EQ(outcome, expected) << c.what;
    }
}

TEST(PersonLocate, ExactDepartmentCategoryAloneIsAnEqualityTest)
{
    // "Exact department, no category chosen" still tests the category column against the
    // empty choice, as the old query did.
    const TableGrid grid = changeGrid();
    PersonLocate locate(LocateColumns::fromOption(u"3214"_s));
    EXPECT_EQ(locate.confirm(grid, {By::Department, false, u"财务部"_s, {}, {}, {}}), Outcome::NoMatch);
    // One condition for the department and one for the empty category; the second fails because
    // the department's rows all have a category.
    EXPECT_EQ(locate.conditions({By::Department, false, u"财务部"_s, {}, {}, {}}).size(), 2);
}

TEST(PersonLocate, StepsThroughMatches)
{
    const TableGrid grid = changeGrid();
    PersonLocate locate(LocateColumns::fromOption(u"3214"_s));
    ASSERT_EQ(locate.confirm(grid, {By::Person, true, {}, {}, {}, {}}), Outcome::Stepping);
    EXPECT_EQ(locate.currentRow(), 1);
    EXPECT_FALSE(locate.canGoBack());
    EXPECT_TRUE(locate.canGoOn());
    // At either end the position stays: next on row 4 returns 4, and previous on row 1 returns 1.
    // The order of these checks matters, since next and previous start from where the last call
    // ended.
    EXPECT_EQ(locate.next(), 2);
    EXPECT_TRUE(locate.canGoBack());
    EXPECT_EQ(locate.last(), 4);
    EXPECT_FALSE(locate.canGoOn());
    EXPECT_EQ(locate.next(), 4);
    EXPECT_EQ(locate.previous(), 3);
    EXPECT_EQ(locate.first(), 1);
    EXPECT_EQ(locate.previous(), 1);
}

TEST(PersonLocate, GridsWithoutDepartmentOrFewRows)
{
    TableGrid grid = changeGrid();
    PersonLocate noDept(LocateColumns::fromOption(u"0320"_s));
    // An exact search needs a department column even for By::Person; the begins-with search below
    // does without.
    EXPECT_EQ(noDept.confirm(grid, {By::Person, false, {}, u"张三"_s, {}, {}}), Outcome::NoDeptColumn);
    EXPECT_EQ(noDept.confirm(grid, {By::Department, false, u"财务部"_s, {}, {}, {}}), Outcome::NoDeptColumn);
    // The interface grid's columns: name 3 and number 2, here department and name.
    EXPECT_EQ(noDept.confirm(grid, {By::Person, true, {}, u"财"_s, u"张"_s, {}}), Outcome::Stepping);
    // Column 2 must begin with 财 and column 1 with 张. The total row would fit too and is still
    // left out, though this option does not name column 0.
    EXPECT_EQ(noDept.matches(), (QList<int>{1, 2}));

    PersonLocate nothing(LocateColumns::fromOption(u"0000"_s));
    // The option names no column, so the name x has nowhere to be tested and no condition remains,
    // although the grid has rows.
    EXPECT_EQ(nothing.confirm(grid, {By::Person, true, {}, u"x"_s, {}, {}}), Outcome::EmptyCondition);

    // Keeps the header alone; rows() counts m_cells, so it now returns 1.
    grid.m_cells.resize(1);
    PersonLocate few(LocateColumns::fromOption(u"3214"_s));
    EXPECT_EQ(few.confirm(grid, {By::Person, true, {}, {}, {}, {}}), Outcome::NoRows);
}

} // namespace
} // namespace wj::shell::test
