#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace wj::db {

// What a list shows of its number columns beside its rows, read with the
// statement that counts or sums them: the totals row's sums, and the least and
// the greatest value, between which every figure of the column lies (a grid
// sizes the column by them without reading every row). Per column of the list;
// Null in the others and where no row has a value.
struct ColumnFigures
{
    QVariantList sums;
    QVariantList lows;
    QVariantList highs;
};

// The select list "SUM(e), MIN(e), MAX(e), …" of the expressions, in order;
// `summed` gives, where it differs, what SUM adds for each of them.
QString figuresSelect(const QStringList& expressions, const QStringList& summed = {});
// The figures from a row read with that list, its first value at `from`: list
// column i is the next expression where numbers[i] is set.
ColumnFigures figuresOf(const QList<QVariant>& row, qsizetype from, const QList<bool>& numbers);

} // namespace wj::db
