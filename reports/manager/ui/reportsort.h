#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QObject;

namespace wj::ui {
class FlexGrid;
}

namespace wj::reports {

struct WjbRun;

// What the report sort works with.
struct ReportSortEnv
{
    // The window in front (getActiveForm); nullptr when there is none.
    std::function<QObject*()> activeForm;
    // gColTypes and gColDecimals of the run's payroll-table views.
    WjbRun* run = nullptr;
    // The decimals GetItemInfo gives for an item name (100 for a name that is no item).
    std::function<int(const QString&)> itemDecimals;
};

// A report window whose rows move in groups sorts its own grid; the report
// sort hands it the command as it came.
class SortableReport
{
public:
    virtual ~SortableReport() = default;
    virtual void sortReport(int order, int column) = 0;
};

// The report sort pop-up's six commands: order 1 ascending, 2 descending;
// column 0 or 1 sorts by that column with the columns after it breaking ties,
// -1 by the grid's selected columns. Only the signature sheet, the pay slips,
// the department summary, the two condition results and a SortableReport are
// sorted; in front of anything else it does nothing.
void SortReportGrid(const ReportSortEnv& env, int order, int column = -1);

// The grid's rows firstRow … lastRow (grid rows, below the fixed ones) ordered
// by the key columns in turn, stably. A number column compares cells by their
// value (a Null or empty cell as 0); any other column compares two cells that
// both read as numbers by value and the rest as text.
void sortGridRows(ui::FlexGrid& grid, int firstRow, int lastRow, const QList<int>& keys, bool ascending,
                  const QList<bool>& numberKeys);

// The value a number cell sorts by: the raw number, or a text's leading number
// (thousands commas allowed); nothing for an empty cell or a text without one.
std::optional<double> leadingNumber(const QVariant& value);

} // namespace wj::reports
