#include "reports/tables/ui/sheetmodel.h"

#include "platform/core/pagedrows.h"
#include "platform/ui/flexgrid.h"
#include "reports/manager/gridtext.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows read at a time while the grid scrolls; a page costs one statement.
constexpr qsizetype kPageRows = 500;

// How a number column shows its values; texts written into it (the total
// row's caption, page subtotals) show as they are.
ui::GridModel::Formatter numberFormatter(int decimals, bool countColumn)
{
    return [decimals, countColumn](const QVariant& v) {
        return v.typeId() == QMetaType::QString ? v.toString() : gridValueText(v, decimals, countColumn);
    };
}

// A text column: a text "0" is not written.
QString textCell(const QVariant& v)
{
    const QString t = v.toString();
    return t == u"0"_s ? QString() : t;
}

} // namespace

void setSheetModel(ui::GridModel& model, const QList<SheetColumn>& columns, const SheetFill& fill, bool readAll)
{
    const int cols = int(columns.size());
    model.setRows(0, 0, {});
    model.setColumnCount(cols);
    QStringList titles;
    for (int c = 0; c < cols; ++c) {
        const SheetColumn& col = columns[c];
        titles << col.title;
        if (col.number) {
            model.setColumnFormatter(c, numberFormatter(col.decimals, col.title == u"人数"_s));
            model.setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            model.setColumnFormatter(c, textCell);
            model.setColumnAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    model.setHeaderLabels(titles);
    if (fill.count == 0)
        return;
    const std::shared_ptr<SheetRows> reader = fill.rows;
    const PagedRows<QVariantList> rows(
        fill.count, [reader](qsizetype first, qsizetype n) { return reader->page(first, n).valueOr(); },
        readAll ? fill.count : kPageRows);
    const int count = int(fill.count);
    const QVariantList totals = fill.totals;
    model.setRows(count + (fill.hasTotals ? 1 : 0), cols,
                  [rows, totals, count](int r) { return r < count ? rows.at(r) : totals; });
}

} // namespace wj::reports
