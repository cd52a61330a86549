/*
 * Checks that HeadMod_Z keeps a grid's columns in step with the two-level header above it: shared
 * widths after layout, swapped columns after a section move, and a tracking line while a border is
 * dragged. The fixture binds both widgets, then lays them out, and fills each cell with its own
 * "row.column", so a column that moved can be recognised by its text. Drags are played by sending
 * mouse events straight to the header's viewport.
 */
#include "platform/ui/flexgrid.h"
#include "platform/ui/groupheaderview.h"
#include "reports/analysis/headlayout.h"
#include "reports/analysis/ui/headmod_z.h"
#include "testsupport/screenshot.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A mouse event as the operator's hand gives it.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // A move is caused by no button, so its button is NoButton, while held tells what is down
    // after the event: left during a drag, nothing on release.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A window with a grid under a two-level header, as the growth window has them.
class HeadModTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(900, 300);
        header = new ui::GroupHeaderView(&window);
        header->setObjectName(u"Header"_s);
        header->setGeometry(0, 0, 880, 45);
        grid = new ui::FlexGrid(&window);
        grid->setObjectName(u"dbgd"_s);
        grid->setGeometry(0, 44, 880, 240);
        head.HeadBind(&window, grid, header);
        // The last argument is the header's height in twips: at 15 twips to the pixel, 675 gives
        // 45 pixels.
        head.HeadLayout(0, 660, 675);
        head.gbHeadModOn = true;
        // Runs after binding and layout, because the loops take their bounds from the grid, which
        // by then has its 3 rows and 10 columns.
        for (int r = 0; r < grid->rows(); ++r)
            for (int c = 0; c < grid->cols(); ++c)
                grid->setTextMatrix(r, c, u"%1.%2"_s.arg(r).arg(c));
        window.show();
    }

    // Reads the captions by logical index, so a swap shows up here only when the captions
    // themselves change places, not when sections are merely displayed in another order.
    QStringList captions() const
    {
        QStringList out;
        for (int c = 0; c < header->count(); ++c)
            out << header->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    // Counts the visible lines among the grid's descendants. isVisible() is false for a child of a
    // window that is not shown, so the count relies on SetUp having shown it.
    int lines() const
    {
        int shown = 0;
        for (const QWidget* w : grid->findChildren<QWidget*>(u"HeadTrackLine"_s))
            shown += w->isVisible() ? 1 : 0;
        return shown;
    }

    // Declared before head, so head is destroyed first, while the grid and header it is bound to
    // still exist; both are children of the window and go with it.
    QWidget window;
    ui::GroupHeaderView* header = nullptr;
    ui::FlexGrid* grid = nullptr;
    HeadMod_Z head;
};

TEST_F(HeadModTest, BindingAndLayoutGiveGridAndHeaderTheSameWholePixelColumns)
{
    EXPECT_EQ(grid->cols(), 10);
    EXPECT_EQ(grid->rows(), 3);
    EXPECT_EQ(grid->fixedRows(), 0);
    EXPECT_EQ(grid->fixedCols(), 1);
    const double perPixel = head.twipsPerPixel();
    // The expected widths are worked out at the resolution in use, so the test holds on screens
    // with different twips per pixel.
    const QList<HeadWidth> widths = headWidths(false, perPixel);
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(header->sectionSize(c), widths[c].pixels) << c;
        EXPECT_EQ(grid->columnWidth(c), widths[c].pixels) << c;
        EXPECT_EQ(grid->colWidth(c), widths[c].twips) << c;
    }
    EXPECT_EQ(header->height(), qRound(675 / perPixel));
    EXPECT_EQ(captions().value(0), u"月份"_s);
    EXPECT_EQ(captions().value(9), u"比上年同期增长率"_s);
    // Ends the test on a wrong count, as the next lines index both groups.
    ASSERT_EQ(header->groups().size(), 2);
    EXPECT_EQ(header->groups()[0].text, u"工资总额"_s);
    EXPECT_EQ(header->groups()[1].text, u"平均工资"_s);

    // The sample's narrower widths.
    head.HeadSampleLayout(10, 660);
    EXPECT_EQ(grid->colWidth(2), wholePixels(600, perPixel).twips);
    // 400 twips is no whole number of pixels at 15 to the pixel, so the expectation has to go
    // through the same rounding.
    EXPECT_EQ(header->sectionSize(0), wholePixels(400, perPixel).pixels);
    wj::test::screenshot(window, u"HeadMod_Z"_s);
}

TEST_F(HeadModTest, SwappingHeaderColumnsSwapsTheGridsColumnsOnly)
{
    // Column 5 lies outside the swap of 2 and 4, so its width has to come through unchanged.
    const int width4 = grid->colWidth(5);
    // Header columns 3 and 5 (1-based) are grid columns 2 and 4.
    header->moveSection(2, 4);
    // Captions 2 and 4 have changed places and 3 has stayed. A plain move would have shifted 3 and
    // 4 one place to the left instead.
    EXPECT_EQ(captions(), (QStringList{u"月份"_s, u"平均人数"_s, u"比上年同期增长额"_s, u"本年"_s, u"上年"_s,
                                       u"比上年同期增长率"_s, u"上年"_s, u"本年"_s, u"比上年同期增长额"_s,
                                       u"比上年同期增长率"_s}));
    for (int r = 0; r < 3; ++r) {
        QStringList row;
        for (int c = 0; c < 6; ++c)
            row << grid->textMatrix(r, c);
        // The part after the point is the column a cell started in, so each row reads 0, 1, 4, 3,
        // 2, 5.
        EXPECT_EQ(row, (QStringList{u"%1.0"_s.arg(r), u"%1.1"_s.arg(r), u"%1.4"_s.arg(r), u"%1.3"_s.arg(r),
                                    u"%1.2"_s.arg(r), u"%1.5"_s.arg(r)}));
    }
    EXPECT_EQ(header->visualIndex(2), 2) << "a swap, not a move: the columns between stay";
    EXPECT_EQ(grid->colWidth(5), width4);

    // With the module out of use the header swaps alone.
    head.gbHeadModOn = false;
    header->moveSection(0, 1);
    EXPECT_EQ(captions().value(0), u"平均人数"_s);
    EXPECT_EQ(grid->textMatrix(0, 0), u"0.0"_s);
}

TEST_F(HeadModTest, ADraggedBorderShowsOneLineThatGoesWhenTheDragEnds)
{
    QWidget* viewport = header->viewport();
    // The last pixel of section 1, inside the zone where a press takes hold of the border instead
    // of the section.
    const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int before = header->sectionSize(1);
    mouse(viewport, QEvent::MouseButtonPress, QPoint(border, 10), Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, QPoint(border + 20, 10), Qt::LeftButton);
    EXPECT_EQ(lines(), 1);
    // Falls back to -1 so that a missing line fails the checks below instead of crashing here.
    const int firstX = head.trackLine() ? head.trackLine()->x() : -1;
    mouse(viewport, QEvent::MouseMove, QPoint(border + 40, 10), Qt::LeftButton);
    EXPECT_EQ(lines(), 1) << "the line moves, it is not drawn twice";
    ASSERT_NE(head.trackLine(), nullptr);
    EXPECT_EQ(head.trackLine()->x() - firstX, 20);
    EXPECT_EQ(head.trackLine()->height(), grid->height());
    mouse(viewport, QEvent::MouseButtonRelease, QPoint(border + 40, 10), Qt::NoButton);
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(head.trackLine(), nullptr);
    // The width grows by the distance from the press, 40, not by the two moves added up.
    EXPECT_EQ(header->sectionSize(1), before + 40);
    EXPECT_EQ(grid->columnWidth(1), before + 40) << "the grid column takes the new width";

    // Widths the window sets are no drag: no line.
    header->resizeSection(3, 50);
    EXPECT_EQ(lines(), 0);
    // The position given in twips: the line 2 pixels left of it.
    head.HeadTrackLine(300 * head.twipsPerPixel());
    // 300 pixels go in as twips and come back as 300 - 2 = 298.
    EXPECT_EQ(head.trackLine()->x(), 298);
    // Called directly, without a mouse release: it takes the line away and gives the grid column
    // its width.
    head.HeadColResized(3, 70);
    EXPECT_EQ(lines(), 0);
    EXPECT_EQ(grid->columnWidth(3), 70);
}

} // namespace
} // namespace wj::reports::test
