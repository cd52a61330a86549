#pragma once

#include "platform/money/decimal.h"

#include <QString>
#include <QStringView>
#include <QVariant>

// How the payroll-table views turn values into the texts of their grids.
namespace wj::reports {

// The number a text starts with, as the old Val() read it: blanks, a sign,
// digits with an optional point; "1,234.50" is 1 and a text without digits 0.
// Exact: nothing passes through a double.
money::Decimal leadingNumber(QStringView text);

// A value as SetGridValue writes it: Null is no text; under a 人数 caption
// (countColumn) the value as a whole number; decimals 2 or 100 "#,##0.00";
// otherwise FormatAmount with the decimals. Outside a 人数 column a text whose
// leading number is 0 is no text: zero amounts are empty cells.
QString gridValueText(const QVariant& value, int decimals, bool countColumn = false);

} // namespace wj::reports
