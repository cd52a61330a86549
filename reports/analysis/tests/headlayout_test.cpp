/*
 * Checks the column layout of the growth table's head: widths given in twips are rounded to whole
 * pixels and converted back, and ten columns are placed under two group captions. No database is
 * involved; the tests compare plain values returned by free functions.
 */
#include "reports/analysis/headlayout.h"

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(HeadLayoutTest, WidthsAreMadeWholePixelsAtTheScreensTwipsPerPixel)
{
    struct Case
    {
        int twips;
        double perPixel;
        HeadWidth whole;
    };
    // The pixel count is rounded to the nearest whole: 800 / 12 = 66.67 becomes 67 pixels, or 804
    // twips, while 800 / 15 = 53.33 becomes 53, or 795.
    const QList<Case> cases{
        {800, 12, {804, 67}},  {1200, 12, {1200, 100}}, {400, 12, {396, 33}}, {600, 12, {600, 50}},
        {800, 15, {795, 53}},  {1200, 15, {1200, 80}},  {400, 15, {405, 27}}, {600, 15, {600, 40}},
        {800, 10, {800, 80}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wholePixels(c.twips, c.perPixel), c.whole) << c.twips << " at " << c.perPixel;

    // The window's widths and the sample's, column by column.
    QList<int> window;
    QList<int> sample;
    for (const HeadWidth& w : headWidths(false, 12))
        window << w.twips;
    for (const HeadWidth& w : headWidths(true, 15))
        sample << w.twips;
    // The sample starts from half the window's widths, 400 and 600 instead of 800 and 1200.
    EXPECT_EQ(window, (QList<int>{804, 804, 1200, 1200, 1200, 804, 1200, 1200, 1200, 804}));
    EXPECT_EQ(sample, (QList<int>{405, 405, 600, 600, 600, 405, 600, 600, 600, 405}));
}

TEST(HeadLayoutTest, TenColumnsUnderTwoGroups)
{
    QStringList captions;
    for (const HeadColumn& c : headColumns())
        captions << c.caption;
    EXPECT_EQ(captions, (QStringList{u"月份"_s, u"平均人数"_s, u"上年"_s, u"本年"_s, u"比上年同期增长额"_s,
                                     u"比上年同期增长率"_s, u"上年"_s, u"本年"_s, u"比上年同期增长额"_s,
                                     u"比上年同期增长率"_s}));
    // Columns 0 and 1 stand outside the groups; the groups cover 2 to 5 and 6 to 9.
    const QList<HeadGroup> groups = headGroups(u"实发合计"_s);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].first, 2);
    EXPECT_EQ(groups[0].count, 4);
    EXPECT_EQ(groups[0].text, u"实发合计"_s);
    EXPECT_EQ(groups[1].first, 6);
    EXPECT_EQ(groups[1].count, 4);
    EXPECT_EQ(groups[1].text, u"平均工资"_s);
    EXPECT_EQ(headGroups().value(0).text, u"工资总额"_s);
}

} // namespace
} // namespace wj::reports::test
