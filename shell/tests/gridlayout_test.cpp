/*
 * Checks how row heights and column widths of numbered table layouts are applied to a grid,
 * changed through a dialog callback and stored per category and operator. Each database test works
 * on a small TableGrid, passes it through GridLayouts, and inspects either the grid or the stored
 * rows with direct SQL. Heights and widths sit in two tables, which a save must change together.
 * The last test covers the unit conversions and layout names without a database.
 */
#include "platform/db/suiterecordset.h"
#include "shell/gridlayout.h"
#include "shell/layoutstore.h"
#include "shelldoubles.h"
#include "printdoubles.h"
#include "testsupport/dbfixture.h"
#include "testsupport/resultassert.h"

#include <gtest/gtest.h>

namespace wj::shell::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class GridLayoutTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        for (const db::TableDef& t : LayoutStore::tables())
            ASSERT_TRUE(db().createTable(t));
        m_store = std::make_unique<LayoutStore>(db());
        // Built on the store, so the store has to exist first; members are destroyed in reverse
        // order, which also lets m_layouts go before it.
        m_layouts = std::make_unique<GridLayouts>(*m_store, m_notes, u"demo"_s);
    }
    // Row 0 is the header, so grid(3, 2) has two body rows. Heights and widths are left at
    // TableGrid's own starting values, on which some expectations below depend.
    static TableGrid grid(int rows, int cols)
    {
        QList<QStringList> cells(rows, QStringList(cols, u"x"_s));
        return TableGrid(cells);
    }
    QList<int> storedWidths(int number, const QString& user = u"demo"_s)
    {
        QList<int> out;
        // Ordered by column number, since SQL promises no row order otherwise and the tests
        // compare whole lists.
        db::SuiteRecordset rs = db().openRecordset(u"SELECT cCWidth FROM WA_tblRCsetM WHERE cWjGradeNum = '001' AND "
                                                   "ctblNum = ? AND cUserId = ? ORDER BY cCNum"_s,
                                                   {number, user});
        for (const auto& r : rs.rows())
            out << r[0].toInt();
        return out;
    }
    // Yields body height, title height and table name in that order, the reverse of a grid, where
    // the title row comes first. An empty list means no layout is stored.
    QVariantList storedHeights(int number)
    {
        db::SuiteRecordset rs = db().openRecordset(u"SELECT cRHeight, cTitleRHeight, ctblName FROM WA_tblRCsetP WHERE "
                                                   "cWjGradeNum = '001' AND ctblNum = ? AND cUserId = 'demo'"_s,
                                                   {number});
        return rs.RecordCount() ? QVariantList(rs.rows()[0].begin(), rs.rows()[0].end()) : QVariantList{};
    }

    RecordingNotifier m_notes;
    std::unique_ptr<LayoutStore> m_store;
    std::unique_ptr<GridLayouts> m_layouts;
};

TEST_P(GridLayoutTest, DefaultsWithoutAStoredLayout)
{
    TableGrid g = grid(3, 2);
    g.m_widths = {700, 800};
    ASSERT_OK(m_layouts->RowColInit(1, u"001"_s, g, false));
    // With nothing stored, the header gets 600 and body rows 300, while the widths the grid
    // already had stay untouched.
    EXPECT_EQ(g.m_heights, (QList<int>{600, 300, 300}));
    EXPECT_EQ(g.m_widths, (QList<int>{700, 800}));
}

TEST_P(GridLayoutTest, SavedLayoutComesBackAndWiderStoresStopAtTheGrid)
{
    TableGrid wide = grid(3, 4);
    wide.m_heights = {500, 400, 400};
    wide.m_widths = {1000, 1100, 1200, 1300};
    ASSERT_OK(m_layouts->RowColSave(4, u"001"_s, wide, true));
    EXPECT_EQ(storedHeights(4), (QVariantList{400, 500, u"部门工资汇总"_s}));

    // Two of the four stored widths fit; the rest must be ignored rather than written past the
    // last column. The single stored body height, 400, serves every row below the header.
    TableGrid narrow = grid(2, 2);
    ASSERT_OK(m_layouts->RowColInit(4, u"001"_s, narrow, false));
    EXPECT_EQ(narrow.m_widths, (QList<int>{1000, 1100}));
    EXPECT_EQ(narrow.m_heights, (QList<int>{500, 400}));

    // Saving again replaces the widths and updates the heights.
    wide.m_widths = {10, 20, 30, 40};
    wide.m_heights = {600, 350, 350};
    ASSERT_OK(m_layouts->RowColSave(4, u"001"_s, wide, true));
    EXPECT_EQ(storedWidths(4), (QList<int>{10, 20, 30, 40}));
    EXPECT_EQ(storedHeights(4).mid(0, 2), (QVariantList{350, 600}));
}

TEST_P(GridLayoutTest, BodyHeightRules)
{
    // One body height is stored for the whole layout, so a row has to be picked to supply it.
    // Layouts 9 and 10 look from row 2 on and skip hidden rows of height 0: {600, 300, 0, 450,
    // 500} gives 450. Layout 3 takes row 1, and 300 is used when there is only a header.
    struct Case
    {
        int number;
        QList<int> heights;
        int stored;
    };
    const Case cases[] = {
        {9, {600, 300, 0, 0, 0}, 300},    // every row from row 2 hidden: never 0
        {10, {600, 300, 0, 450, 500}, 450}, // the first visible row from row 2
        {3, {600, 320, 0}, 320},          // other layouts: row 1
        {3, {600}, 300},                  // header only
    };
    for (const Case& c : cases) {
        TableGrid g = grid(int(c.heights.size()), 2);
        g.m_heights = c.heights;
        ASSERT_OK(m_layouts->RowColSave(c.number, u"001"_s, g, false));
        EXPECT_EQ(storedHeights(c.number).value(0), c.stored) << c.number;
    }
}

TEST_P(GridLayoutTest, CloseStoresWidthsUnlessTheDialogClearedThem)
{
    TableGrid g = grid(3, 2);
    g.m_widths = {900, 950};
    ASSERT_OK(m_layouts->RowColClose(g, 0, 2, u"001"_s));
    EXPECT_EQ(storedWidths(2), (QList<int>{900, 950}));

    // The callback returns row height, title height and a flag; with false here, the widths set
    // afterwards are not stored on closing and 900, 950 remain. The heights are stored all the
    // same: 10 mm becomes 567 and 20 mm becomes 1134.
    m_layouts->RowColSet(g, [](int, int) { return RowColChoice{10, 20, false}; });
    g.m_widths = {111, 222};
    ASSERT_OK(m_layouts->RowColClose(g, 1, 2, u"001"_s));
    EXPECT_EQ(storedWidths(2), (QList<int>{900, 950}));
    EXPECT_EQ(storedHeights(2).mid(0, 2), (QVariantList{567, 1134}));
}

TEST_P(GridLayoutTest, RowColSetAppliesMillimetres)
{
    TableGrid g = grid(3, 2);
    g.m_heights = {600, 300, 300};
    int askedRow = 0;
    int askedTitle = 0;
    // The callback receives the present heights in millimetres, row before title: 300 twips shows
    // as 5 and 600 as 11. The answer of 15 and 25 is converted back to 850 and 1418.
    m_layouts->RowColSet(g, [&](int row, int title) {
        askedRow = row;
        askedTitle = title;
        return RowColChoice{15, 25, true};
    });
    EXPECT_EQ(askedRow, 5);
    EXPECT_EQ(askedTitle, 11);
    EXPECT_EQ(g.m_heights, (QList<int>{1418, 850, 850}));
    // Cancelled: nothing changes.
    m_layouts->RowColSet(g, [](int, int) { return std::nullopt; });
    EXPECT_EQ(g.m_heights, (QList<int>{1418, 850, 850}));
    EXPECT_TRUE(m_notes.notices.isEmpty());

    // A grid with only a header has no body row to size, so the callback must not run and the
    // operator gets a notice instead.
    TableGrid empty = grid(1, 2);
    bool asked = false;
    m_layouts->RowColSet(empty, [&](int, int) {
        asked = true;
        return std::nullopt;
    });
    EXPECT_FALSE(asked);
    ASSERT_EQ(m_notes.notices.size(), 1);
    EXPECT_EQ(m_notes.notices[0].text, u"没有数据不能设置行高！"_s);
    EXPECT_EQ(m_notes.notices[0].icon, Notifier::Icon::Information);
}

TEST_P(GridLayoutTest, KeptWidths)
{
    TableGrid g = grid(2, 3);
    // A width of -1 is kept as 1000, whereas 0 stays 0, so a hidden column remains hidden.
    g.m_widths = {-1, 500, 0};
    GridLayouts::ColWidthKeep(g, m_layouts->gColWidths);
    EXPECT_EQ(m_layouts->gColWidths, (QList<int>{1000, 500, 0}));

    // A kept array wider than the grid, and one narrower.
    m_layouts->gColWidths = {11, 22, 33, 44};
    TableGrid two = grid(2, 2);
    ASSERT_OK(m_layouts->RowColInit(1, u"001"_s, two, true));
    EXPECT_EQ(two.m_widths, (QList<int>{11, 22}));
    // The same grid is used again on purpose: one kept width replaces column 0 only, and column 1
    // still holds 22 from the call before.
    m_layouts->gColWidths = {77};
    ASSERT_OK(m_layouts->RowColInit(1, u"001"_s, two, true));
    EXPECT_EQ(two.m_widths, (QList<int>{77, 22}));
}

TEST_P(GridLayoutTest, RegenerationResetsEveryOperatorsWidths)
{
    TableGrid g = grid(2, 2);
    ASSERT_OK(m_layouts->RowColSave(6, u"001"_s, g, true));
    GridLayouts other(*m_store, m_notes, u"boss"_s);
    ASSERT_OK(other.RowColSave(6, u"001"_s, g, true));
    ASSERT_OK(m_layouts->RowColSave(7, u"001"_s, g, true));
    // The reset goes by category and layout number, not by operator, so both users' widths become
    // 1500. Layout 7 keeps the 1200 it was saved with.
    ASSERT_OK(m_store->resetWidths(u"001"_s, 6));
    EXPECT_EQ(storedWidths(6), (QList<int>{1500, 1500}));
    EXPECT_EQ(storedWidths(6, u"boss"_s), (QList<int>{1500, 1500}));
    EXPECT_EQ(storedWidths(7), (QList<int>{1200, 1200}));
}

TEST_P(GridLayoutTest, FailedSaveLeavesNoHalfLayout)
{
    TableGrid g = grid(2, 2);
    // This first save succeeds and stores 300 for both heights, the grid's starting values; they
    // are what must survive the failed save.
    ASSERT_OK(m_layouts->RowColSave(5, u"001"_s, g, true));
    // The widths cannot be written: the heights written before them must go too.
    ASSERT_TRUE(db().dropTable(u"WA_tblRCsetM"_s));
    g.m_heights = {999, 888};
    // Had the heights been kept without the widths, 888 and 999 would be read back below.
    EXPECT_FALSE(m_layouts->RowColSave(5, u"001"_s, g, true).ok());
    EXPECT_EQ(storedHeights(5).mid(0, 2), (QVariantList{300, 300}));
}

WJ_INSTANTIATE_DB_TEST(GridLayoutTest);

TEST(GridLayoutRules, Conversions)
{
    // The figures fit 56.7 twips per millimetre with halves rounded to the even neighbour: 5 mm is
    // 283.5 and gives 284, but 15 mm is 850.5 and gives 850.
    const std::pair<int, int> toTwips[] = {{5, 284}, {15, 850}, {25, 1418}, {1, 57}, {80, 4536}};
    for (const auto& [mm, twips] : toTwips)
        EXPECT_EQ(MMToTwip(mm), twips) << mm;
    // Going back rounds to whole millimetres, so a round trip may change a height: 300 twips
    // becomes 5 mm, which converts to 284.
    const std::pair<int, int> toMM[] = {{300, 5}, {600, 11}, {0, 0}, {1418, 25}};
    for (const auto& [twips, mm] : toMM)
        EXPECT_EQ(TwipToMM(twips), mm) << twips;
    EXPECT_EQ(RowColTableName(1), u"工资发放签名表"_s);
    EXPECT_EQ(RowColTableName(10), u"工资变动汇总表"_s);
    // Names exist for 1 and 10; the numbers just outside, 0 and 11, give an empty text.
    EXPECT_TRUE(RowColTableName(11).isEmpty());
    EXPECT_TRUE(RowColTableName(0).isEmpty());
}

} // namespace
} // namespace wj::shell::test
