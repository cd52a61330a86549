/*
 * Applies, changes and stores the row heights and column widths of payroll grids, in twips except
 * in the dialog, which works in millimetres. Row 0 has the header height and the rows below share
 * one body height. RowColSet changes only the grid and remembers the width choice, which
 * RowColClose may pass on to RowColSave.
 */
#include "shell/gridlayout.h"

#include "platform/print/printcontrol.h"
#include "shell/notifier.h"

#include <cmath>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr double twipsPerMM = 56.7;
constexpr int defaultBody = 300;
constexpr int defaultHeader = 600;
} // namespace

int TwipToMM(int twips)
{
    return int(std::nearbyint(twips / twipsPerMM));
}

int MMToTwip(int mm)
{
    return int(std::nearbyint(mm * twipsPerMM));
}

QString RowColTableName(int number)
{
    // The position is the layout number, and RowColSave tests 9 and 10 directly, so entries must
    // not be reordered.
    static const QStringList names{u"工资发放签名表"_s, u"工资发放条"_s,       u"工资卡"_s,
                                   u"部门工资汇总"_s,   u"人员类别工资汇总"_s, u"条件汇总表"_s,
                                   u"条件明细表"_s,     u"条件统计表"_s,       u"工资变动明细表"_s,
                                   u"工资变动汇总表"_s};
    return number >= 1 && number <= names.size() ? names[number - 1] : QString();
}

// Captures a copy of the id, so this form keeps the same operator for the object's life.
GridLayouts::GridLayouts(LayoutStore& store, Notifier& notifier, QString userId)
    : GridLayouts(store, notifier, [userId] { return userId; })
{
}

GridLayouts::GridLayouts(LayoutStore& store, Notifier& notifier, std::function<QString()> userId)
    : m_store(store), m_notifier(notifier), m_userId(std::move(userId))
{
}

Status GridLayouts::RowColInit(int number, const QString& category, print::GridAccess& grid, bool useKept)
{
    const Result<std::optional<std::pair<int, int>>> heights = m_store.readHeights(key(number, category));
    if (!heights.ok())
        return heights.error();
    const auto [body, header] = heights->value_or(std::pair{defaultBody, defaultHeader});
    for (int r = 1; r < grid.rows(); ++r)
        grid.setRowHeight(r, body);
    grid.setRowHeight(0, header);

    if (useKept) {
        // Eight kept widths on a ten-column grid set the first eight and leave two alone. The
        // array is shared, so ColWidthKeep must have filled it from this grid just before.
        const int n = std::min(int(gColWidths.size()), grid.cols());
        for (int c = 0; c < n; ++c)
            grid.setColWidth(c, gColWidths[c]);
        return {};
    }
    const Result<QList<std::pair<int, int>>> widths = m_store.readWidths(key(number, category));
    if (!widths.ok())
        return widths.error();
    for (const auto& [col, width] : *widths) {
        // Ends the loop rather than skipping one entry, so it relies on the store returning
        // columns in ascending order.
        if (col >= grid.cols())
            break;
        if (col >= 0)
            grid.setColWidth(col, width);
    }
    return {};
}

Status GridLayouts::RowColSave(int number, const QString& category, const print::GridAccess& grid, bool saveWidths)
{
    int body = defaultBody;
    if (grid.rows() > 1) {
        if (number == 9 || number == 10) {
            // Layouts 9 and 10 pass over row 1 and take the first nonzero height from row 2 on:
            // heights 600, 0, 0, 320 give 320.
            body = 0;
            for (int r = 2; r < grid.rows() && body == 0; ++r)
                body = grid.rowHeight(r);
        } else {
            body = grid.rowHeight(1);
        }
    }
    // A stored height of 0 would hide every row the next time the table opens.
    if (body == 0)
        body = defaultBody;
    const int header = grid.rowHeight(0);
    // Left unset, this tells the store that no widths come with the save, unlike a list without
    // entries.
    std::optional<QList<int>> widths;
    if (saveWidths) {
        widths.emplace();
        for (int c = 0; c < grid.cols(); ++c)
            widths->append(grid.colWidth(c));
    }
    return m_store.save(key(number, category), RowColTableName(number), body, header, widths);
}

void GridLayouts::RowColSet(print::GridAccess& grid, const RowColDialog& dialog)
{
    if (grid.row() < 1 || grid.row() >= grid.rows()) {
        m_notifier.notify(u"没有数据不能设置行高！"_s, Notifier::Icon::Information, u"工资管理"_s);
        return;
    }
    const std::optional<RowColChoice> choice = dialog(TwipToMM(grid.rowHeight(grid.row())), TwipToMM(grid.rowHeight(0)));
    if (!choice)
        return;
    m_isSaveColWidth = choice->isSaveColWidth;
    // Whole millimetres lose precision: confirming the defaults unchanged turns 600 twips into 11
    // mm and then 624, and a body of 300 into 5 mm and then 284.
    grid.setRowHeight(0, MMToTwip(choice->titleRowHeight));
    const int body = MMToTwip(choice->rowHeight);
    for (int r = 1; r < grid.rows(); ++r)
        grid.setRowHeight(r, body);
}

Status GridLayouts::RowColClose(const print::GridAccess& grid, int counter, int number, const QString& category)
{
    // With counter 0 the remembered choice is ignored, since it may stem from another window using
    // this object.
    return RowColSave(number, category, grid, counter != 0 ? m_isSaveColWidth : true);
}

void GridLayouts::ColWidthKeep(const print::GridAccess& grid, QList<int>& widths)
{
    widths.resize(grid.cols());
    for (int c = 0; c < grid.cols(); ++c) {
        const int w = grid.colWidth(c);
        // RowColInit later sets kept values as they are, so the default marker becomes a real
        // width here.
        widths[c] = w == -1 ? 1000 : w;
    }
}

} // namespace wj::shell
