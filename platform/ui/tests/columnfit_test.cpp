#include "platform/ui/columnfit.h"
#include "platform/ui/flexgrid.h"
#include "testsupport/textfit.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj::ui {
namespace {

// A grid with its caption row and no fixed column, of the width given.
void plainGrid(FlexGrid& grid, int width)
{
    grid.setFixedCols(0);
    grid.setFixedRows(1);
    grid.resize(width, 400);
}

// 300 rows under four columns of 1000 twips: 金额, right-aligned, whose
// widest figure is the total at the foot; 备注, a left-aligned text longer
// than its column; 已宽, right-aligned, set wide; and a short right-aligned
// column under a title wider than its figures.
TEST(ColumnFitTest, FigureColumnsTakeTheirWidestFigureAndTheirTitleAndNeverNarrow)
{
    FlexGrid grid;
    plainGrid(grid, 900);
    GridModel& model = grid.gridModel();
    QList<QVariantList> rows;
    for (int r = 0; r < 300; ++r)
        rows << QVariantList{u"1,234.50"_s, u"一段比栏目宽得多的备注文字"_s, u"7.00"_s, u"1"_s};
    rows << QVariantList{u"644,662,865.88"_s, QString(), u"2,100.00"_s, u"300"_s};
    model.setRows(rows);
    model.setHeaderLabels({u"金额"_s, u"备注"_s, u"已宽"_s, u"本月应发人数合计"_s});
    for (int c : {0, 2, 3})
        model.setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    model.setColumnAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < 4; ++c)
        grid.setColWidth(c, 1000);
    grid.setColWidth(2, 4000);
    const int text = grid.columnWidth(1);
    const int wide = grid.columnWidth(2);

    widenFigureColumns(grid);

    QStringList cut = wj::test::cutCells(grid);
    cut.removeDuplicates();
    EXPECT_EQ(cut, QStringList{u"一段比栏目宽得多的备注文字"_s}) << "a text keeps its width";
    EXPECT_EQ(grid.columnWidth(1), text);
    EXPECT_EQ(grid.columnWidth(2), wide) << "a column with room to spare keeps it";
    const QHeaderView* header = grid.horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    EXPECT_GE(grid.columnWidth(3), QFontMetrics(header->font()).horizontalAdvance(u"本月应发人数合计"_s) + 2 * margin)
        << "the title shows whole";
}

// A list of 2,000 rows read a page at a time: the rows not read are measured
// by what stands for them, their least and greatest figure as the column
// shows them, and none of them is read for it. The widest of them, a
// negative one far down the list, shows whole once it is read.
TEST(ColumnFitTest, UnreadRowsAreMeasuredByTheirStandInsWithoutBeingRead)
{
    FlexGrid grid;
    plainGrid(grid, 600);
    GridModel& model = grid.gridModel();
    constexpr int kBody = 2000;
    const auto figure = [](int r) { return r == 1777 ? -123456789.5 : 10.0 + r; };
    int read = 0;
    model.setRows(kBody + 1, 2, [&](int r) -> QVariantList {
        if (r == kBody)
            return {u"合计"_s, 2.5};
        ++read;
        return {QVariant(u"人员"_s + QString::number(r)), figure(r)};
    });
    model.setHeaderLabels({u"姓名"_s, u"金额"_s});
    model.setColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    model.setColumnFormatter(1, [](const QVariant& v) { return QLocale::c().toString(v.toDouble(), 'f', 2); });
    grid.setColWidth(0, 1000);
    grid.setColWidth(1, 800);

    widenFigureColumns(grid, {0, kBody, {{QVariant(), figure(1777)}, {QVariant(), figure(kBody - 1)}}});

    EXPECT_EQ(read, 0) << "no unread row is read to size the columns";
    EXPECT_EQ(wj::test::cutCells(grid), QStringList()) << "every row, read now";
    EXPECT_EQ(read, kBody);
}

// A model of its own answers a cell's alignment as an int or as Qt::Alignment:
// right-aligned either way, its cells are figures.
TEST(ColumnFitTest, AnotherModelsFiguresAreKnownByTheirAlignmentHoweverItIsAnswered)
{
    const struct
    {
        const char* what;
        QVariant alignment;
    } cases[] = {
        {"an int", int(Qt::AlignRight | Qt::AlignVCenter)},
        {"Qt::Alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStandardItemModel model(3, 1);
        model.setHorizontalHeaderLabels({u"合计"_s});
        for (int r = 0; r < 3; ++r) {
            auto* item = new QStandardItem(r == 2 ? u"-1,644,662,865.88"_s : u"5.00"_s);
            item->setData(c.alignment, Qt::TextAlignmentRole);
            model.setItem(r, 0, item);
        }
        QTableView view;
        view.setModel(&model);
        view.setColumnWidth(0, 40);
        widenFigureColumns(view);
        EXPECT_EQ(wj::test::cutCells(view), QStringList());
    }
}

} // namespace
} // namespace wj::ui
