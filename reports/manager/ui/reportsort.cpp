/*
 * Sorts the rows of the front window's report grid and writes them back in the new order.
 * SortReportGrid picks the grid by the window's object name, turns the command into key columns
 * and a row range, and calls sortGridRows. That builds one key per cell, stable-sorts a list of
 * row offsets and lets placeRows move the cell contents. A totals row that lands on top then goes
 * back to the bottom. The run's gColTypes and gColDecimals decide whether a column counts as
 * numbers and how it is shown afterwards.
 */
#include "reports/manager/ui/reportsort.h"

#include "platform/ui/flexgrid.h"
#include "reports/manager/wjbrun.h"
#include "shell/texthelpers.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTotalsRow = u" 合 计"_s;

bool isTextType(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QString;
}

// A text that is a number as a whole, as the grid's generic sort reads it.
std::optional<double> wholeNumber(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double n = isTextType(value) ? QLocale::c().toDouble(value.toString().trimmed(), &ok) : value.toDouble(&ok);
    // Texts such as inf or nan do convert, so the finite test drops them; a NaN key would compare
    // as equal to every number and break the ordering.
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    return n;
}

// The grid's model row of a grid row: with fixed rows, row 0 is the header.
int modelRow(const ui::FlexGrid& grid, int row)
{
    return grid.fixedRows() > 0 ? row - 1 : row;
}

// A cell as the sort reads it: the raw value where the model keeps one, else what it shows.
QVariant cellValue(const ui::FlexGrid& grid, int row, int col)
{
    const QAbstractItemModel* m = grid.dataModel();
    const QModelIndex i = m->index(modelRow(grid, row), col);
    // An invalid variant falls through to the next role; a valid but null one is taken as the
    // cell's value.
    if (const QVariant raw = m->data(i, Qt::UserRole); raw.isValid())
        return raw;
    if (const QVariant edit = m->data(i, Qt::EditRole); edit.isValid())
        return edit;
    return m->data(i, Qt::DisplayRole);
}

// One key cell: empty ones first, then numbers by value, then texts by collation.
struct SortKey
{
    int rank = 0; // 0 empty, 1 number, 2 text
    double number = 0;
    QCollatorSortKey text;
};

// Negative, zero or positive. Rank decides first, so an empty cell comes before -5 and a text
// after 1000; two empty cells are equal.
int compareKeys(const SortKey& a, const SortKey& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank ? -1 : 1;
    if (a.rank == 1)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    if (a.rank == 2)
        return a.text.compare(b.text);
    return 0;
}

// Rewrites rows in the given order: values, and with the grid's own model the cells' looks too.
void placeRows(ui::FlexGrid& grid, int firstRow, const std::vector<int>& order)
{
    // order[i] is the old offset, counted from firstRow, of the row that goes to offset i: {2, 0,
    // 1} puts the third row first and the first row second.
    QAbstractItemModel* m = grid.dataModel();
    const int cols = m->columnCount();
    const int count = static_cast<int>(order.size());
    const auto index = [&](int i, int c) { return m->index(modelRow(grid, firstRow + i), c); };
    if (grid.usesOwnModel()) {
        ui::GridModel& g = grid.gridModel();
        struct Cell
        {
            QVariant value;
            QColor fore;
            QColor back;
            Qt::Alignment alignment;
        };
        // All rows are copied out before the first write, since a row being overwritten may still
        // be the source for a later one.
        std::vector<std::vector<Cell>> cells(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < cols; ++c) {
                const int r = modelRow(grid, firstRow + i);
                cells[static_cast<size_t>(i)].push_back(
                    {g.value(r, c), g.foreColor(r, c), g.backColor(r, c), g.alignment(r, c)});
            }
        for (int i = 0; i < count; ++i) {
            const int r = modelRow(grid, firstRow + i);
            const std::vector<Cell>& from = cells[static_cast<size_t>(order[static_cast<size_t>(i)])];
            for (int c = 0; c < cols; ++c) {
                const Cell& cell = from[static_cast<size_t>(c)];
                g.setValue(r, c, cell.value);
                g.setForeColor(r, c, cell.fore);
                g.setBackColor(r, c, cell.back);
                g.setAlignment(r, c, cell.alignment);
            }
        }
        return;
    }
    // A window's own model: its edit values, and the raw values it keeps apart.
    std::vector<std::vector<std::pair<QVariant, QVariant>>> cells(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < cols; ++c)
            cells[static_cast<size_t>(i)].emplace_back(m->data(index(i, c), Qt::EditRole),
                                                       m->data(index(i, c), Qt::UserRole));
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < cols; ++c) {
            const auto& [edit, raw] = cells[static_cast<size_t>(order[static_cast<size_t>(i)])][static_cast<size_t>(c)];
            m->setData(index(i, c), edit, Qt::EditRole);
            if (raw.isValid() && raw != edit)
                m->setData(index(i, c), raw, Qt::UserRole);
        }
}

// Row 1 back to the bottom when the sort brought the totals there.
void totalsLast(ui::FlexGrid& grid)
{
    const int last = grid.rows() - 1;
    const int first = grid.fixedRows();
    if (last <= first || grid.textMatrix(first, 0) != kTotalsRow)
        return;
    // A rotation by one: with three data rows the order becomes {1, 2, 0}, so the others move up
    // and keep their sequence.
    std::vector<int> order(static_cast<size_t>(last - first + 1));
    std::iota(order.begin(), order.end() - 1, 1);
    order.back() = 0;
    placeRows(grid, first, order);
}

ui::FlexGrid* gridOf(QObject* window, const QString& name)
{
    return window ? window->findChild<ui::FlexGrid*>(name) : nullptr;
}

} // namespace

// Collects sign, digits and one decimal point until the first character that does not fit, then
// converts what it has: "1,234.5元" gives 1234.5 and "-12abc" gives -12. A value that is not text
// goes through wholeNumber instead.
std::optional<double> leadingNumber(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (!isTextType(value))
        return wholeNumber(value);
    const QString text = value.toString().trimmed();
    QString digits;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        digits += text[i++];
    bool seen = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isDigit() && ch.unicode() < 128) {
            digits += ch;
            seen = true;
        } else if (ch == u',' && seen && !point) {
            continue;
        } else if (ch == u'.' && !point) {
            digits += ch;
            point = true;
        } else {
            break;
        }
    }
    if (!seen)
        return std::nullopt;
    bool ok = false;
    const double n = digits.toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

void sortGridRows(ui::FlexGrid& grid, int firstRow, int lastRow, const QList<int>& keys, bool ascending,
                  const QList<bool>& numberKeys)
{
    if (lastRow <= firstRow || keys.isEmpty())
        return;
    const int count = lastRow - firstRow + 1;
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::vector<std::vector<SortKey>> rowKeys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        for (qsizetype k = 0; k < keys.size(); ++k) {
            const QVariant v = cellValue(grid, firstRow + i, keys[k]);
            SortKey key{0, 0, collator.sortKey(QString())};
            // Past the end of numberKeys value() gives false, so an empty list means no number
            // columns. In a number column an empty cell, or a text without a number, becomes 0 and
            // sorts between -1 and 1 instead of ahead of the numbers.
            if (numberKeys.value(k)) {
                key.rank = 1;
                key.number = leadingNumber(v).value_or(0);
            } else if (const std::optional<double> n = wholeNumber(v)) {
                key.rank = 1;
                key.number = *n;
            } else if (const QString t = v.toString(); !t.isEmpty()) {
                key.rank = 2;
                key.text = collator.sortKey(t);
            }
            rowKeys[static_cast<size_t>(i)].push_back(std::move(key));
        }
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // The first key that differs decides. Descending flips the whole comparison, ranks included,
    // so empty cells go last there; rows equal in every key keep their old sequence in both
    // directions.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto& x = rowKeys[static_cast<size_t>(a)];
        const auto& y = rowKeys[static_cast<size_t>(b)];
        for (size_t k = 0; k < x.size(); ++k)
            if (const int c = compareKeys(x[k], y[k]); c != 0)
                return ascending ? c < 0 : c > 0;
        return false;
    });
    placeRows(grid, firstRow, order);
}

void SortReportGrid(const ReportSortEnv& env, int order, int column)
{
    QObject* window = env.activeForm ? env.activeForm() : nullptr;
    if (auto* own = dynamic_cast<SortableReport*>(window)) {
        own->sortReport(order, column);
        return;
    }
    if (!window || !env.run)
        return;
    const QString name = window->objectName();
    WjbRun& run = *env.run;
    ui::FlexGrid* grid = nullptr;
    if (name == u"frmWjFFB3"_s || name == u"frmWjFFT3"_s) {
        grid = gridOf(window, u"dbgd"_s);
    } else if (name == u"frmTJMXB3"_s || name == u"frmTJHZB3"_s) {
        grid = gridOf(window, u"MSFlexGrid1"_s);
        if (grid) {
            // At least two entries, as columns 0 and 1 keep 0 decimals without a lookup; from
            // column 2 on the header text is taken as the item name. The list stays in the run
            // after the sort.
            run.gColDecimals = QList<int>(std::max(grid->cols(), 2), 0);
            for (int c = 2; c < grid->cols(); ++c)
                run.gColDecimals[c] = env.itemDecimals ? env.itemDecimals(grid->textMatrix(0, c)) : 100;
        }
    } else if (name == u"frmBMWjHZB3"_s) {
        grid = gridOf(window, u"dbgd"_s);
        // With the current cell in column 0 or 1 the request is replaced by column 1, even one
        // that asked for the selected columns (-1).
        if (grid && (grid->col() == 0 || grid->col() == 1))
            column = 1;
    }
    if (!grid || grid->rows() <= grid->fixedRows())
        return;
    grid->setHighLight(ui::FlexGrid::HighLight::Never);
    const bool ascending = order != 2;
    const int first = grid->fixedRows();
    const int last = grid->rows() - 1;

    if (column >= 0) {
        grid->setCol(grid->cols() - 1);
        grid->setColSel(column);
        QList<int> keys;
        for (int c = column; c < grid->cols(); ++c)
            keys << c;
        sortGridRows(*grid, first, last, keys, ascending, {});
    } else {
        const int current = grid->col();
        // The selection may have been drawn upwards, hence min and max. A single selected row
        // means the whole grid; with rows 3 to 7 selected, those are sorted among themselves.
        const int fromRow = std::min(grid->row(), grid->rowSel());
        const int toRow = std::max(grid->row(), grid->rowSel());
        const bool wholeGrid = fromRow == toRow;
        QList<int> keys;
        QList<bool> numbers;
        // A column without an entry in gColTypes gets 10 and so does not count as a number column.
        const bool numberColumn = run.gColTypes.value(current, 10) == 7;
        for (int c = std::min(current, grid->colSel()); c <= std::max(current, grid->colSel()); ++c) {
            keys << c;
            numbers << (numberColumn && c == current);
        }
        sortGridRows(*grid, wholeGrid ? first : fromRow, wholeGrid ? last : toRow, keys, ascending, numbers);
        if (numberColumn) {
            // Every value shown in the column's format, an empty cell as zero.
            const int decimals = run.gColDecimals.value(current, 0);
            // Covers every data row even if the sort was limited to the selected ones, so the
            // column has one format throughout.
            for (int r = first; r <= last; ++r) {
                const double n = leadingNumber(cellValue(*grid, r, current)).value_or(0);
                grid->setTextMatrix(r, current, shell::FormatAmount(n, decimals).toString());
            }
        }
    }
    // Comes last because a totals row in the sorted range is sorted like the others; it is moved
    // when it ends up in the first data row.
    totalsLast(*grid);
}

} // namespace wj::reports
