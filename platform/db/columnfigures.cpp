/*
 * Writes three aggregates per expression into a select list and sorts the values read back by list
 * column.
 */
#include "platform/db/columnfigures.h"

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

QString figuresSelect(const QStringList& expressions, const QStringList& summed)
{
    QStringList out;
    for (qsizetype i = 0; i < expressions.size(); ++i) {
        const QString& e = expressions[i];
        out << u"SUM("_s + summed.value(i, e) + u"), MIN("_s + e + u"), MAX("_s + e + u')';
    }
    return out.join(u", "_s);
}

ColumnFigures figuresOf(const QList<QVariant>& row, qsizetype from, const QList<bool>& numbers)
{
    ColumnFigures f;
    f.sums = f.lows = f.highs = QVariantList(numbers.size());
    // k moves only for number columns: from 1 with {false, true, true}, column 1 takes values 1 to
    // 3 and column 2 takes 4 to 6.
    qsizetype k = from;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (!numbers[i])
            continue;
        f.sums[i] = row.value(k++);
        f.lows[i] = row.value(k++);
        f.highs[i] = row.value(k++);
    }
    return f;
}

} // namespace wj::db
