/*
 * Checks the rows a SummaryFill makes of the fixture's summary figures, as shown text. The
 * database tests first build the work table of table 4 or 5, then load a SummaryFill with a
 * request, then fill it as a flat department list, a walk by level or a list of person categories.
 * Build and request take their rights separately, and some tests narrow only the request. The
 * indentation test needs no database.
 */
#include "reports/manager/gridtext.h"
#include "reports/tables/summaryfill.h"
#include "reports/tables/tests/summaryfixture.h"

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class SummaryFillTest : public SummaryTest
{
protected:
    // The shown text of a SUM over the month's summary rows of the departments.
    QString summed(const QString& column, int decimals, const QStringList& codes, int month = 3)
    {
        // One placeholder per code, since a list cannot be bound to a single one. month goes first
        // in params because its mark stands before the IN list. With no codes the brackets would
        // stay empty, which standard SQL does not allow.
        QString marks;
        QVariantList params{month};
        for (const QString& c : codes) {
            marks += marks.isEmpty() ? u"?"_s : u", ?"_s;
            params << c;
        }
        const Result<QVariant> v = db().scalar(u"SELECT SUM(%1) FROM WA_WjHZB WHERE cWjGradeNum = '001' AND "
                                               "iMonth = ? AND cDept_Num IN (%2)"_s.arg(column, marks),
                                               params);
        EXPECT_OK(v);
        return gridValueText(v.valueOr(), decimals, column == u"iPsnAmt"_s);
    }
    QString fg(int id) const { return u"FG_"_s + QString::number(id); }
};

TEST_P(SummaryFillTest, TheFlatListSumsEachChosenDepartmentWithItsChosenSubDepartments)
{
    build(4);
    SummaryFill fill(env(), request(4));
    ASSERT_OK(fill.load());
    QList<int> bar;
    // 总部 has 3 persons of its own, 2 + 1 from 0101 and 1 from 010101, which makes 7; with 0102 it
    // would be 11. The total is 7 + 5 = 12, while the rows add up to 17.
    const Result<SummaryTable> t = fill.FillDeptRows(3, {}, [&](int p) { bar << p; });
    ASSERT_OK(t);
    EXPECT_EQ(t->captions(), (QStringList{u"部 门"_s, u"人数"_s, u"基本工资"_s, u"津贴"_s, u"类别"_s}));
    EXPECT_EQ(t->lblDate, u"2024 年 03 月"_s);
    EXPECT_EQ(t->lblTable, u"部门工资汇总表"_s);
    const QString w = QString(2, QChar(0x3000));
    // 0102 was not chosen: it counts nowhere. The total counts each chosen
    // department once, so it is not the sum of the rows.
    EXPECT_EQ(lines(*t), (QStringList{
                             u"总部|7|7,300.75|40.006|工人"_s,
                             w + u"一分部|4|4,300.75|10.001|工人"_s,
                             w + w + u"一组|1|800.25||干部"_s,
                             u"销售部|5|5,000.00|1.500|干部"_s,
                             u"服务部|0|||"_s,
                             u"合计|12|12,300.75|41.506|"_s,
                         }));
    // Five chosen departments make steps of 100 / 5 = 20; the total row adds none.
    EXPECT_EQ(bar, (QList<int>{20, 40, 60, 80, 100}));

    // Every figure is the SUM of the summary rows it covers.
    const QList<std::pair<int, QStringList>> covers{
        {0, {u"01"_s, u"0101"_s, u"010101"_s}}, {1, {u"0101"_s, u"010101"_s}}, {2, {u"010101"_s}},
        {3, {u"02"_s}}, {5, chosenCodes()}};
    for (const auto& [row, codes] : covers) {
        SCOPED_TRACE(row);
        EXPECT_EQ(t->text(row, 1), summed(u"iPsnAmt"_s, 0, codes));
        EXPECT_EQ(t->text(row, 2), summed(fg(basic), 2, codes));
        EXPECT_EQ(t->text(row, 3), summed(fg(allowance), 3, codes));
    }
}

// A level that is not listed still counts in the total when it lies below a listed one. For levels
// 1 and 3, the departments 01, 010101 and 02 alone hold 3 + 1 + 5 = 9 persons; the 3 of 0101 make
// it 12. Level 3 alone leaves just the 1 of 一组.
TEST_P(SummaryFillTest, LevelsListTheirDepartmentsAndCountTheLevelsBetween)
{
    build(4);
    SummaryFill fill(env(), request(4));
    ASSERT_OK(fill.load());
    const QString w = QString(2, QChar(0x3000));
    const struct
    {
        const char* name;
        QList<int> levels;
        bool walk;
        QStringList rows;
    } cases[] = {
        // Level 2 alone: unindented, each with its chosen sub-departments; the
        // total covers level 2 and deeper.
        {"walk 2", {2}, true, {u"一分部|4|4,300.75|10.001|工人"_s, u"合计|4|4,300.75|10.001|"_s}},
        // Levels 1 and 3: 一组 one step in under 总部, 一分部 counting in 总部.
        {"walk 1,3",
         {1, 3},
         true,
         {u"总部|7|7,300.75|40.006|工人"_s, w + u"一组|1|800.25||干部"_s, u"销售部|5|5,000.00|1.500|干部"_s,
          u"服务部|0|||"_s, u"合计|12|12,300.75|41.506|"_s}},
        // The flat list of the same levels indents by level.
        {"flat 1,3",
         {1, 3},
         false,
         {u"总部|7|7,300.75|40.006|工人"_s, w + w + u"一组|1|800.25||干部"_s, u"销售部|5|5,000.00|1.500|干部"_s,
          u"服务部|0|||"_s, u"合计|12|12,300.75|41.506|"_s}},
        {"flat 3", {3}, false, {w + w + u"一组|1|800.25||干部"_s, u"合计|1|800.25||"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<SummaryTable> t = c.walk ? fill.FillDeptLevels(3, c.levels) : fill.FillDeptRows(3, c.levels);
        ASSERT_OK(t);
        EXPECT_EQ(lines(*t), c.rows);
    }
}

TEST_P(SummaryFillTest, EmptyMonthsAndTablesWithoutNumbersShowNamesAndLabels)
{
    // Table 5 loses its number columns before its build further down, because build() reads the
    // column definitions when it is called. Table 4 keeps its columns.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjBItemTitle WHERE iWjBName_id = 5 AND cWjItemTitle <> '类别'"_s));
    build(4);
    SummaryFill fill(env(), request(4));
    ASSERT_OK(fill.load());
    // A department without rows shows 0 and empty amounts; a total without rows nothing.
    const Result<SummaryTable> empty = fill.FillDeptRows(1, {});
    ASSERT_OK(empty);
    EXPECT_EQ(lines(*empty).first(), u"总部|0|||"_s);
    EXPECT_EQ(lines(*empty).last(), u"合计||||"_s);
    const Result<SummaryTable> february = fill.FillDeptRows(2, {});
    ASSERT_OK(february);
    EXPECT_EQ(lines(*february).first(), u"总部|1|100.00||工人"_s);
    EXPECT_EQ(lines(*february).last(), u"合计|1|100.00||"_s);

    // Table 5 now has its text column only: names, and the total's label alone.
    build(5);
    SummaryFill grades(env(), request(5));
    ASSERT_OK(grades.load());
    // Month 3 has 9 persons in 工人, yet no count shows: without a number column the figures are
    // left out.
    const Result<SummaryTable> t = grades.FillGradeRows(3);
    ASSERT_OK(t);
    EXPECT_EQ(t->captions(), (QStringList{u"类 别"_s, u"人数"_s, u"类别"_s}));
    EXPECT_EQ(lines(*t), (QStringList{u"工人||"_s, u"干部||"_s, u"临时工||"_s, u"合 计||"_s}));
}

// Table 5 has no department choice, so 0102 counts here: 工人 is 3 + 2 + 4 = 9 persons. With rights
// to 01 and 0101 only, it is 3 + 2 = 5, and 干部 keeps the 1 of 0101. 临时工 is listed though it has no
// summary row.
TEST_P(SummaryFillTest, PersonCategoriesAreListedByIdWithinTheDepartmentRights)
{
    build(5);
    const struct
    {
        const char* name;
        shell::AuthList depts;
        QStringList rows;
    } cases[] = {
        {"all",
         shell::AuthList::all(),
         {u"工人|9|9,000.50|40.006|工人"_s, u"干部|7|7,300.25|1.500|干部"_s, u"临时工|0|||"_s,
          u"合 计|16|16,300.75|41.506|"_s}},
        {"01 and 0101",
         shell::AuthList::departments({u"01"_s, u"0101"_s}),
         {u"工人|5|5,000.50|40.006|工人"_s, u"干部|1|1,500.00||干部"_s, u"临时工|0|||"_s,
          u"合 计|6|6,500.50|40.006|"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SummaryFill fill(env(), request(5, c.depts));
        ASSERT_OK(fill.load());
        const Result<SummaryTable> t = fill.FillGradeRows(3);
        ASSERT_OK(t);
        EXPECT_EQ(lines(*t), c.rows);
        EXPECT_EQ(t->rows[1].code, u"2"_s);
    }
}

// A chosen department outside the rights keeps its row but shows 0, and its figures leave its
// superiors too. 总部 falls from 7 to 3 + 2 + 1 = 6 persons without 010101, and the total also loses
// the 5 of 02.
TEST_P(SummaryFillTest, DepartmentRowsAndTotalKeepToTheRightsWhateverWasChosen)
{
    // The work table holds every department; the rights of the window still hold.
    build(4);
    SummaryFill fill(env(), request(4, shell::AuthList::departments({u"01"_s, u"0101"_s})));
    ASSERT_OK(fill.load());
    const Result<SummaryTable> t = fill.FillDeptRows(3, {});
    ASSERT_OK(t);
    const QString w = QString(2, QChar(0x3000));
    EXPECT_EQ(lines(*t), (QStringList{u"总部|6|6,500.50|40.006|工人"_s, w + u"一分部|3|3,500.50|10.001|工人"_s,
                                      w + w + u"一组|0|||"_s, u"销售部|0|||"_s, u"服务部|0|||"_s,
                                      u"合计|6|6,500.50|40.006|"_s}));
    const Result<SummaryTable> walk = fill.FillDeptLevels(3, {2});
    ASSERT_OK(walk);
    EXPECT_EQ(lines(*walk), (QStringList{u"一分部|3|3,500.50|10.001|工人"_s, u"合计|3|3,500.50|10.001|"_s}));
}

TEST_P(SummaryFillTest, ItemRightsHideTheirColumnsAndKeepCaptionsThatNameNoItem)
{
    const shell::AuthList items = shell::AuthList::items({basic});
    build(4, shell::AuthList::all(), items);
    SummaryFill fill(env(), request(4, shell::AuthList::all(), items));
    ASSERT_OK(fill.load());
    // An ASSERT, since the next checks index both columns. 类别 has the expression 人员类别, which is no
    // item, so rights to 基本工资 alone hide 津贴 and leave 类别 in place.
    ASSERT_EQ(fill.columns().size(), 2);
    // 类别 reads the work-table column the build made of its row, not its place among the shown.
    EXPECT_EQ(fill.columns()[1].work, 2);
    EXPECT_EQ(fill.columns()[0].decimals, 2);
    EXPECT_EQ(fill.columns()[0].type, 7);
    EXPECT_EQ(fill.columns()[1].type, 10);
    const Result<SummaryTable> t = fill.FillDeptRows(3, {});
    ASSERT_OK(t);
    EXPECT_EQ(t->captions(), (QStringList{u"部 门"_s, u"人数"_s, u"基本工资"_s, u"类别"_s}));
    EXPECT_EQ(lines(*t).first(), u"总部|7|7,300.75|工人"_s);
}

// Steps 1 and 2 use wide spaces alone, two to a step. Steps 3 and 4 put four plain spaces for each
// earlier step before one wide pair: 4 x 2 = 8 and 4 x 3 = 12. The suite has its own name because
// TEST cannot join the suite of a TEST_P fixture.
TEST(SummaryIndentTest, FiveStepsOfIndentation)
{
    const QString w = QString(2, QChar(0x3000));
    EXPECT_EQ(SummaryFill::indented(u"部"_s, 0), u"部"_s);
    EXPECT_EQ(SummaryFill::indented(u"部"_s, 1), w + u"部"_s);
    EXPECT_EQ(SummaryFill::indented(u"部"_s, 2), w + w + u"部"_s);
    EXPECT_EQ(SummaryFill::indented(u"部"_s, 3), QString(8, u' ') + w + u"部"_s);
    EXPECT_EQ(SummaryFill::indented(u"部"_s, 4), QString(12, u' ') + w + u"部"_s);
    EXPECT_EQ(summaryKindOf(4), SummaryKind::Department);
    EXPECT_EQ(summaryKindOf(5), SummaryKind::PersonCategory);
    EXPECT_FALSE(summaryKindOf(3).has_value());
}

WJ_INSTANTIATE_DB_TEST(SummaryFillTest);

} // namespace
} // namespace wj::reports::test
