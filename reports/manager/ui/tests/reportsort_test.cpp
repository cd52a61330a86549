#include "platform/ui/flexgrid.h"
#include "reports/manager/ui/reportsort.h"
#include "reports/manager/wjbrun.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace wj::reports::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// A report window in front: its name and its grid under the name the sort looks for,
// one header row, no fixed column.
struct ReportWindow
{
    ReportWindow(const QString& name, const QString& gridName, const QStringList& headers,
                 const QList<QVariantList>& rows)
    {
        window.setObjectName(name);
        grid = new ui::FlexGrid(&window);
        grid->setObjectName(gridName);
        grid->setFixedCols(0);
        grid->setCols(static_cast<int>(headers.size()));
        grid->gridModel().setHeaderLabels(headers);
        grid->gridModel().setRows(rows);
    }
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = 1; r < grid->rows(); ++r)
            out << grid->textMatrix(r, col);
        return out;
    }
    QWidget window;
    ui::FlexGrid* grid = nullptr;
};

class ReportSortTest : public ::testing::Test
{
protected:
    void sort(ReportWindow& w, int order, int column = -1)
    {
        ReportSortEnv env;
        env.activeForm = [&w] { return &w.window; };
        env.run = &run;
        env.itemDecimals = [](const QString& name) { return name == u"应发合计"_s ? 2 : 100; };
        SortReportGrid(env, order, column);
    }
    WjbRun run;
};

const QStringList kHeaders = {u"人员编号"_s, u"姓名"_s, u"应发合计"_s};

TEST_F(ReportSortTest, NumberColumnSortsByValueAndShowsItsFormat)
{
    run.gColTypes = {10, 10, 7};
    run.gColDecimals = {0, 0, 2};
    // Raw values and texts alike; the totals row would come first and goes back to the bottom.
    ReportWindow w(u"frmWjFFB3"_s, u"dbgd"_s, kHeaders,
                   {{u"001"_s, u"甲"_s, -12.5},
                    {u"002"_s, u"乙"_s, QVariant()},
                    {u"003"_s, u"丙"_s, u"3.5"_s},
                    {u"004"_s, u"丁"_s, 0},
                    {u" 合 计"_s, QString(), u"-1,000.00"_s}});
    w.grid->setRow(1);
    w.grid->setCol(2);
    sort(w, 1);
    EXPECT_EQ(w.column(1), (QStringList{u"甲"_s, u"乙"_s, u"丁"_s, u"丙"_s, QString()}));
    EXPECT_EQ(w.column(2), (QStringList{u"-12.50"_s, u"0.00"_s, u"0.00"_s, u"3.50"_s, u"-1,000.00"_s}));
    EXPECT_EQ(w.column(0).last(), u" 合 计"_s);
    EXPECT_EQ(w.grid->highLight(), ui::FlexGrid::HighLight::Never);

    // Its own formatted texts sort by value the next time, thousands included.
    w.grid->setTextMatrix(1, 2, u"1,234.00"_s);
    sort(w, 2);
    EXPECT_EQ(w.column(2), (QStringList{u"1,234.00"_s, u"3.50"_s, u"0.00"_s, u"0.00"_s, u"-1,000.00"_s}));
}

TEST_F(ReportSortTest, FixedColumnsSortFromThereWithLaterColumnsBreakingTies)
{
    run.gColTypes = {10, 10, 7};
    run.gColDecimals = {0, 0, 2};
    const QList<QVariantList> rows = {{u"002"_s, u"乙"_s, 5},
                                      {u"001"_s, u"乙"_s, 20},
                                      {u"001"_s, u"乙"_s, 3},
                                      {u"001"_s, u"甲"_s, 9}};
    struct Case
    {
        QString window;
        QString grid;
        int currentCol;
        int order;
        int column;
        QStringList amounts;
    };
    const QList<Case> cases = {
        // 人员编号, then 姓名, then the amount (compared as numbers: 3 before 20).
        {u"frmWjFFT3"_s, u"dbgd"_s, 2, 1, 0, {u"9"_s, u"3"_s, u"20"_s, u"5"_s}},
        {u"frmWjFFT3"_s, u"dbgd"_s, 2, 2, 0, {u"5"_s, u"20"_s, u"3"_s, u"9"_s}},
        // 人员姓名 ignores the number.
        {u"frmWjFFB3"_s, u"dbgd"_s, 2, 1, 1, {u"9"_s, u"3"_s, u"5"_s, u"20"_s}},
        // The department summary sorts from column 1 while column 0 or 1 is current ...
        {u"frmBMWjHZB3"_s, u"dbgd"_s, 0, 1, 0, {u"9"_s, u"3"_s, u"5"_s, u"20"_s}},
        {u"frmBMWjHZB3"_s, u"dbgd"_s, 1, 1, -1, {u"9"_s, u"3"_s, u"5"_s, u"20"_s}},
        // ... and as asked elsewhere.
        {u"frmBMWjHZB3"_s, u"dbgd"_s, 2, 1, 0, {u"9"_s, u"3"_s, u"20"_s, u"5"_s}},
        // Any other window, or the grid under another name, is left alone.
        {u"frmWjK3"_s, u"dbgd"_s, 2, 1, 0, {u"5"_s, u"20"_s, u"3"_s, u"9"_s}},
        {u"frmWjFFB3"_s, u"grid"_s, 2, 1, 0, {u"5"_s, u"20"_s, u"3"_s, u"9"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.window + u' ' + QString::number(c.currentCol) + u' ' + QString::number(c.column)).toStdString());
        ReportWindow w(c.window, c.grid, kHeaders, rows);
        w.grid->setRow(1);
        w.grid->setCol(c.currentCol);
        sort(w, c.order, c.column);
        EXPECT_EQ(w.column(2), c.amounts);
    }
}

TEST_F(ReportSortTest, TextColumnsSortAsTextAndKeepTheirCells)
{
    // Column 2 lies outside the types: a generic sort, numbers by value, no rewrite.
    run.gColTypes = {10, 10};
    ReportWindow w(u"frmWjFFB3"_s, u"dbgd"_s, kHeaders,
                   {{u"001"_s, u"甲"_s, u"10"_s}, {u"002"_s, u"乙"_s, u"abc"_s}, {u"003"_s, u"丙"_s, u""_s},
                    {u"004"_s, u"丁"_s, u"9"_s}});
    w.grid->setRow(1);
    w.grid->setCol(2);
    sort(w, 1);
    EXPECT_EQ(w.column(2), (QStringList{QString(), u"9"_s, u"10"_s, u"abc"_s}));
    EXPECT_EQ(w.column(0), (QStringList{u"003"_s, u"004"_s, u"001"_s, u"002"_s}));
}

TEST_F(ReportSortTest, ConditionResultsTakeTheirDecimalsFromTheHeadings)
{
    run.gColTypes = {10, 10, 7, 7};
    run.gColDecimals = {4, 4, 4, 4};
    const QStringList headers = {u"部门"_s, u"姓名"_s, u"应发合计"_s, u"条件合计"_s};
    const QList<QVariantList> rows = {{u"财务"_s, u"甲"_s, 3, 7.25}, {u"财务"_s, u"乙"_s, QVariant(), -1}};
    for (const QString& name : {u"frmTJMXB3"_s, u"frmTJHZB3"_s}) {
        SCOPED_TRACE(name.toStdString());
        ReportWindow w(name, u"MSFlexGrid1"_s, headers, rows);
        w.grid->setRow(1);
        w.grid->setCol(2);
        sort(w, 1);
        EXPECT_EQ(run.gColDecimals, (QList<int>{0, 0, 2, 100}));
        EXPECT_EQ(w.column(2), (QStringList{u"0.00"_s, u"3.00"_s}));
        // A heading that names no item: the cells end up empty.
        w.grid->setCol(3);
        sort(w, 2);
        EXPECT_EQ(w.column(1), (QStringList{u"甲"_s, u"乙"_s}));
        EXPECT_EQ(w.column(3), (QStringList{QString(), QString()}));
    }
}

TEST_F(ReportSortTest, ASelectedBlockOfRowsSortsAlone)
{
    run.gColTypes = {10, 10, 7};
    run.gColDecimals = {0, 0, 0};
    ReportWindow w(u"frmWjFFB3"_s, u"dbgd"_s, kHeaders,
                   {{u"001"_s, u"甲"_s, 4}, {u"002"_s, u"乙"_s, 3}, {u"003"_s, u"丙"_s, 2}, {u"004"_s, u"丁"_s, 1}});
    w.grid->setRow(1);
    w.grid->setCol(2);
    w.grid->setRowSel(3);
    sort(w, 1);
    EXPECT_EQ(w.column(1), (QStringList{u"丙"_s, u"乙"_s, u"甲"_s, u"丁"_s}));
    EXPECT_EQ(w.column(2), (QStringList{u"2"_s, u"3"_s, u"4"_s, u"1"_s}));
}

} // namespace
} // namespace wj::reports::test
