#pragma once

#include <QList>
#include <QString>

namespace wj::reports {

// The growth table's columns under its two-level header: the caption of the
// lower line and the widths in twips of the list's sample and of the window.
struct HeadColumn
{
    QString caption;
    int sampleWidth = 0;
    int windowWidth = 0;
};
const QList<HeadColumn>& headColumns();

// An upper caption over a run of columns.
struct HeadGroup
{
    int first = 0;
    int count = 0;
    QString text;
};
// The analysed item's name over the amounts (工资总额 in the sample) and
// 平均工资 over the amounts per person.
QList<HeadGroup> headGroups(const QString& itemCaption = QStringLiteral("工资总额"));

// A column's width made whole pixels, in twips and in pixels.
struct HeadWidth
{
    int twips = 0;
    int pixels = 0;
    friend bool operator==(const HeadWidth&, const HeadWidth&) = default;
};
// int(width / twips per pixel + 0.5) × twips per pixel, so that grid and
// header, one sized in twips and the other in pixels, meet at every border.
HeadWidth wholePixels(int twips, double twipsPerPixel);
// Every column's width for the sample or the window.
QList<HeadWidth> headWidths(bool sample, double twipsPerPixel);

} // namespace wj::reports
