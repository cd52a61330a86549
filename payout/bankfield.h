#pragma once

#include "payout/banklayout.h"

#include <QString>

#include <optional>

namespace wj::payout {

// How the cells of a pay-out list become the texts a bank file carries: plain
// rules for a dBase method or a bank without a method, the method's rules
// otherwise. Works on Currency and GBK byte counts, never on doubles.
class FieldRules
{
public:
    FieldRules() = default; // plain rules
    FieldRules(const std::optional<BankMethod>& method, int iBw);

    bool plain() const { return !m_method; }
    const std::optional<BankMethod>& method() const { return m_method; }

    struct Cell
    {
        QString text;
        // False when the value cannot be carried in the column's width without
        // changing it: the text then shows the whole value and output refuses.
        bool fits = true;
    };
    // A person's cell, or the total row's (never cut, never refused).
    Cell format(const BankColumn& column, const RawCell& value, bool totalRow = false) const;

private:
    std::optional<BankMethod> m_method;
    int m_iBw = 0;
};

// value rounded half away from zero to `decimals` places, the point always
// written, the integer part at least minInt digits (0: "0.5" gives ".5" and a
// zero integer part vanishes), with thousands commas when grouping.
QString fixedText(money::Currency value, int decimals, bool grouping, int minInt = 1);

} // namespace wj::payout
