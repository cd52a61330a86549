#include "reports/tables/pagesubtotals.h"

#include "platform/money/decimal.h"
#include "reports/manager/gridtext.h"
#include "shell/texthelpers.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

Decimal numberOf(QString text)
{
    text.remove(u',');
    return leadingNumber(text);
}

// The subtotal of one number column over the person rows first … last.
QString columnSubtotal(const std::function<QString(int, int)>& text, int col, int first, int last, int decimals)
{
    // The running text is reread at every row as the cell it was written to:
    // separators dropped, digits kept exactly.
    QString sum;
    for (int r = first; r <= last; ++r)
        sum = (numberOf(sum) + numberOf(text(r, col))).toString();
    if (numberOf(sum).isZero())
        return {};
    // A sum that came out whole keeps its plain digits, as the cell always showed it.
    return sum.contains(u'.') ? shell::FormatAmount(sum, decimals).toString() : sum;
}

} // namespace

QList<PageSubtotal> InsertPageSubtotals(const std::function<QString(int, int)>& text, int rows,
                                        const QList<SubtotalColumn>& columns, int rowsPerPage, bool hasTotalRow)
{
    const int p = rowsPerPage;
    const int d = rows - 2; // person rows: the caption and the total row excluded
    if (p < 2 || !hasTotalRow || d < 1)
        return {};
    const int cols = int(columns.size());
    // A subtotal row at grid row `at` over the persons first … last (their rows before any insertion).
    const auto subtotal = [&](int at, int first, int last) {
        PageSubtotal s{at, QStringList(cols)};
        if (cols > 0)
            s.texts[0] = kPageSubtotalText;
        for (int c = 2; c < cols; ++c)
            if (columns[c].number)
                s.texts[c] = columnSubtotal(text, c, first, last, columns[c].decimals);
        return s;
    };

    const int perPage = p - 1;
    const int q = d / perPage;
    const int m = d % perPage;
    QList<PageSubtotal> out;
    // Page i holds persons (i − 1)(P − 1) + 1 … i(P − 1), the last of them at row
    // iP − 1 once the i − 1 subtotal rows above are in: its subtotal is row iP.
    for (int i = 1; i <= q; ++i)
        out << subtotal(p * i, perPage * (i - 1) + 1, perPage * i);
    // The rest, or every person when they fill no page, before the total row.
    if (q == 0 || m != 0)
        out << subtotal(d + q + 1, perPage * q + 1, d);
    return out;
}

} // namespace wj::reports
