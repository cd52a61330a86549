/*
 * Builds a seven-column table whose last five columns share one group caption, then checks the
 * group lookup, the header height, the cells handed to printing and a grab with a column hidden.
 */
#include "platform/ui/groupheaderview.h"
#include "testsupport/screenshot.h"

#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using wj::ui::GroupHeaderView;

TEST(GroupHeaderView, GroupsSpanTheirColumnsOnScreenAndInPrint)
{
    QStandardItemModel model(2, 7);
    model.setHorizontalHeaderLabels(
        {u"部门名称"_s, u"人员类别"_s, u"计提基数"_s, u"计提比例"_s, u"计提金额"_s, u"借方科目"_s, u"贷方科目"_s});
    QTableView view;
    auto* header = new GroupHeaderView(&view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    // First column 2 and a count of 5 cover columns 2 to 6, so column 1 is just outside and column
    // 6 is the last inside.
    header->setGroups({{2, 5, u"基本工资"_s}});
    view.resize(700, 200);
    view.show();

    EXPECT_EQ(header->groupOf(1), nullptr);
    // Fatal on null, because the next line dereferences the result.
    ASSERT_NE(header->groupOf(6), nullptr);
    EXPECT_EQ(header->groupOf(6)->text, u"基本工资"_s);
    EXPECT_GE(header->sizeHint().height(), 2 * header->fontMetrics().height());

    const wj::print::HeaderBlock block = header->headerBlock();
    EXPECT_EQ(block.levels, 2);
    QStringList cells;
    for (const wj::print::HeaderCell& c : block.cells)
        cells << u"%1,%2,%3,%4 %5"_s.arg(c.level).arg(c.col).arg(c.levelSpan).arg(c.colSpan).arg(c.text);
    // Each string reads level, column, level span, column span, text. The comparison is
    // order-sensitive: the group cell comes first, then the columns from left to right. Ungrouped
    // columns start at level 0 and span both levels, while grouped ones sit at level 1 under the
    // caption.
    EXPECT_EQ(cells, (QStringList{u"0,2,1,5 基本工资"_s, u"0,0,2,1 部门名称"_s, u"0,1,2,1 人员类别"_s,
                                  u"1,2,1,1 计提基数"_s, u"1,3,1,1 计提比例"_s, u"1,4,1,1 计提金额"_s,
                                  u"1,5,1,1 借方科目"_s, u"1,6,1,1 贷方科目"_s}));

    // A hidden column takes no room; painting copes with it.
    view.setColumnHidden(3, true);
    EXPECT_FALSE(view.grab().isNull());
    wj::test::screenshot(view, u"GroupHeaderView"_s);
}

} // namespace
