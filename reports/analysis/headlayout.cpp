/*
 * Describes the growth table's two-level heading and fits its column widths to whole pixels, for
 * the sample or the window.
 */
#include "reports/analysis/headlayout.h"

#include <cmath>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

const QList<HeadColumn>& headColumns()
{
    static const QList<HeadColumn> columns{
        {u"月份"_s, 400, 800},           {u"平均人数"_s, 400, 800},         {u"上年"_s, 600, 1200},
        {u"本年"_s, 600, 1200},          {u"比上年同期增长额"_s, 600, 1200}, {u"比上年同期增长率"_s, 400, 800},
        {u"上年"_s, 600, 1200},          {u"本年"_s, 600, 1200},             {u"比上年同期增长额"_s, 600, 1200},
        {u"比上年同期增长率"_s, 400, 800},
    };
    return columns;
}

// Columns 2 to 5 and 6 to 9; month and persons stand outside the groups.
QList<HeadGroup> headGroups(const QString& itemCaption)
{
    return {{2, 4, itemCaption}, {6, 4, u"平均工资"_s}};
}

// At 15 twips per pixel, 800 twips are 53.33 pixels, so 53 pixels and 795 twips come back.
HeadWidth wholePixels(int twips, double twipsPerPixel)
{
    const double pixels = std::floor(twips / twipsPerPixel + 0.5);
    return {int(std::lround(pixels * twipsPerPixel)), int(pixels)};
}

QList<HeadWidth> headWidths(bool sample, double twipsPerPixel)
{
    QList<HeadWidth> out;
    for (const HeadColumn& c : headColumns())
        out << wholePixels(sample ? c.sampleWidth : c.windowWidth, twipsPerPixel);
    return out;
}

} // namespace wj::reports
