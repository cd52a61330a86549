#pragma once

#include "shell/layoutstore.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace wj::print {
class GridAccess;
}

namespace wj::shell {

class Notifier;

// The row-height dialog's outcome (frmSetRowCol), heights in millimetres.
struct RowColChoice
{
    int rowHeight = 0;
    int titleRowHeight = 0;
    bool isSaveColWidth = true;
};

// Shows the row-height dialog with the current body and header heights in millimetres;
// nothing when the operator cancelled.
using RowColDialog = std::function<std::optional<RowColChoice>(int rowHeight, int titleRowHeight)>;

// 56.7 twips to the millimetre, rounded to the nearest, halves to even.
int TwipToMM(int twips);
int MMToTwip(int mm);
// The name of layout number 1 to 10; empty for any other number.
QString RowColTableName(int number);

// Layouts of the payroll tables' grids, per category, operator and layout number.
// A report window calls RowColInit on load (useKept false); ColWidthKeep before it refills
// its grid and RowColInit (useKept true) after; RowColSet and RowColSave from its Set key,
// counting the RowColSet calls; RowColClose when it closes.
class GridLayouts
{
public:
    GridLayouts(LayoutStore& store, Notifier& notifier, QString userId);
    // The operator as it is at each call (a re-login changes it).
    GridLayouts(LayoutStore& store, Notifier& notifier, std::function<QString()> userId);

    // Kept column widths, run-wide and shared by every window.
    QList<int> gColWidths;

    // Stored or default heights (300 body, 600 header), then the stored widths up to
    // the first column the grid lacks, or with useKept the kept widths up to the
    // narrower of array and grid. A database failure is answered (the grid is left as
    // far as it got).
    Status RowColInit(int number, const QString& category, print::GridAccess& grid, bool useKept);
    // Stores heights and, with saveWidths, every column's width, in one transaction. A body
    // height of 0 is never stored (300 instead). Errors stay unshown: the failure is answered.
    Status RowColSave(int number, const QString& category, const print::GridAccess& grid, bool saveWidths);
    // Asks the dialog for the heights and applies them; stores nothing. "没有数据不能设置行高！"
    // when the grid has no current row. The dialog's "保存列宽" choice is kept for RowColClose.
    void RowColSet(print::GridAccess& grid, const RowColDialog& dialog);
    // From a window's close: saves the layout with the widths unless the window used
    // RowColSet (counter not 0) and the last choice cleared "保存列宽".
    Status RowColClose(const print::GridAccess& grid, int counter, int number, const QString& category);
    // The grid's widths into the array; the default width (-1) is kept as 1000.
    static void ColWidthKeep(const print::GridAccess& grid, QList<int>& widths);

    bool isSaveColWidth() const { return m_isSaveColWidth; }

private:
    LayoutKey key(int number, const QString& category) const { return {category, m_userId(), number}; }

    LayoutStore& m_store;
    Notifier& m_notifier;
    std::function<QString()> m_userId;
    bool m_isSaveColWidth = true;
};

} // namespace wj::shell
