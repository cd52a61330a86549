#pragma once

#include <QString>
#include <array>
#include <string_view>

// Shared by Currency and formatDecimalText: a double seen as the decimal it was
// meant to be, so that rounding works on digits rather than on binary noise.
namespace wj::money::detail {

__extension__ using Int128 = __int128;

struct SignificantDigits
{
    static constexpr int Count = 15;
    bool negative = false;
    bool zero = true;
    std::array<char, Count> digits{}; // '0'..'9'; digits[0] != '0' unless zero
    int pointPos = 0;                 // how many of the digits stand before the decimal point
};

// False for NaN and infinities.
bool significantDigits(double value, SignificantDigits& out);

// Joins an unsigned digit run (the value times 10^decimals, no leading zeros
// beyond one) into "[-]int[.frac]" with optional thousands commas.
QString composeNumber(bool negative, std::string_view unscaledDigits, int decimals, bool thousands);

} // namespace wj::money::detail
