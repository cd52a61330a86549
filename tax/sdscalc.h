#pragma once

#include "platform/money/decimal.h"
#include "tax/taxrule.h"

#include <functional>

namespace wj::tax {

struct PersonTax
{
    QString refusal; // empty when the tax was computed
    money::Decimal tax;
};

// Sds_CalcPsn: one person's tax of the month in the category's currency,
// rounded once to 代扣税's decimals, by the month's rule as the calculation
// builds it. The foreign flag comes from the person's active row of the month
// (none: not set). When a foreign-currency category has no rate for the
// month, askRate (the rate dialog, shown modally) runs once and the rule is
// loaded again; still none refuses.
PersonTax Sds_CalcPsn(TaxStore& store, const QString& grade, int month, const QString& person,
                      const money::Decimal& amount, const std::function<void()>& askRate);

} // namespace wj::tax
