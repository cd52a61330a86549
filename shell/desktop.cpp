/*
 * Holds the fixed table of first-level desktop labels and works out where labels, arrows,
 * separator lines and the sliding panel go. The layout functions keep no state: labelTops builds
 * on gap, and the other positions are taken from the label top and the heights passed in.
 */
#include "shell/desktop.h"

#include <algorithm>
#include <cmath>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

// Rounds halves away from zero: 144.5 gives 145.
int whole(double twips)
{
    return static_cast<int>(std::lround(twips));
}

} // namespace

const QList<DesktopFunction>& desktopFunctions()
{
    static const QList<DesktopFunction> functions = [] {
        // Sub-captions and sub-commands pair up by position, so an entry must be added to or
        // removed from both lists together.
        QList<DesktopFunction> f = {
            {u"基础设置"_s,
             {},
             {u"部门设置"_s, u"人员类别设置"_s, u"人员附加信息设置"_s, u"工资项目设置"_s, u"银行名称设置"_s,
              u"人员档案"_s, u"选项"_s},
             {u"mnuDeptSel"_s, u"mnuGradeSet"_s, u"mnuAppendSet"_s, u"mnuItemSet"_s, u"mnuBNameSet"_s, u"mnuPsn"_s,
              u"mnuMainTain"_s}},
            {u"工资变动"_s, u"mnuDataChange"_s},
            {u"工资分钱清单"_s, u"mnuMoney"_s},
            {u"工资账表管理"_s, u"mnuTableManager"_s},
            {u"个人所得税"_s, u"mnuSDS"_s},
            {u"银行代发"_s, u"mnuBankSend"_s},
            {u"工资分摊"_s, u"mnuFT"_s},
            {u"月末处理"_s, u"mnuMonthHandle"_s},
            {u"系统工具"_s,
             {},
             {u"数据接口管理"_s, u"人员信息复制"_s, u"工资类别汇总"_s},
             {u"mnuDataReceive"_s, u"mnuPsnCopy"_s, u"mnuGather"_s}},
        };
        for (int i = 9; i <= 12; ++i)
            f.append({u"帐表管理"_s, {}, {}, {}, false});
        return f;
    }();
    return functions;
}

namespace desktop {

int gap(int innerHeight, int columnTop, int labelHeight, int count)
{
    // The double divisor avoids integer division. Height 6000, column top 400 and eight labels of
    // 300 leave 2600 for nine gaps: 288.9, rounded to 289.
    return whole((innerHeight - columnTop - labelHeight * count - 600) / double(count + 1));
}

QList<int> labelTops(int innerHeight, int columnTop, int labelHeight, int count)
{
    const int g = gap(innerHeight, columnTop, labelHeight, count);
    QList<int> tops;
    // Starts half a gap down: with a gap of 289 and labels of 300, the tops are 545, 1134 and so
    // on from a column top of 400.
    int top = columnTop + whole(g / 2.0);
    for (int i = 0; i < count; ++i) {
        tops.append(top);
        top += labelHeight + g;
    }
    return tops;
}

int arrowTop(int labelTop, int labelHeight, int arrowHeight)
{
    return labelTop + whole(labelHeight / 2.0) - whole(arrowHeight / 2.0);
}

int lineY(int labelTop, int labelHeight, int gap)
{
    return labelTop + whole(labelHeight / 2.0) - whole(gap / 2.0) - 120;
}

int panelTop(int labelTop, int labelHeight, int panelHeight, int columnBottom)
{
    int top = labelTop;
    // A 2000 panel beside a 300 label at 5000 would end at 7000; with the column bottom at 6000 it
    // moves up to 3300.
    if (top + panelHeight > columnBottom)
        top = labelTop + labelHeight - panelHeight;
    return std::max(top, kPanelMinTop);
}

QList<int> slideWidths(int pictureWidth, bool opening)
{
    const double step = pictureWidth / double(kSlideSteps);
    QList<int> widths;
    if (opening) {
        // Steps are added to the starting 1, so the last one overshoots: for 2500 the widths run
        // 1, 101, up to 2501, and the exact width is appended to settle it.
        widths.append(1);
        for (int i = 1; i <= kSlideSteps; ++i)
            widths.append(std::max(1, whole(1 + step * i)));
        widths.append(pictureWidth);
    } else {
        for (int i = 1; i <= kSlideSteps; ++i)
            widths.append(std::max(1, whole(pictureWidth - step * i)));
    }
    return widths;
}

int subRowHeight(int panelHeight, int items)
{
    // One row more than there are items leaves a margin at both ends: 2400 with 7 items gives rows
    // of 300, with label centres from 300 to 2100.
    return whole(panelHeight / double(items + 1));
}

int subLabelTop(int row, int rowHeight, int labelHeight)
{
    return (row + 1) * rowHeight - whole(labelHeight / 2.0);
}

} // namespace desktop

} // namespace wj::shell
