#pragma once

#include <QString>

namespace wj::money {

// value rounded half away from zero to `decimals` places (negative counts as 0)
// and shown as "[-]d[,ddd].ddd". The rounding works on the value's
// 15-significant-digit decimal form, so 1.005 shows as "1.01" with 2 places.
// A minus appears only when the shown value is not zero. Empty for NaN and
// infinities.
QString formatDecimalText(double value, int decimals, bool thousands);

} // namespace wj::money
