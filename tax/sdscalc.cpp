#include "tax/sdscalc.h"

#include "platform/core/log.h"

namespace wj::tax {

PersonTax Sds_CalcPsn(TaxStore& store, const TaxRuleInput& input, const QString& person,
                      const money::Decimal& amount, const std::function<void()>& askRate)
{
    TaxRule::Loaded loaded = TaxRule::load(store, input);
    if (!loaded.rule && loaded.refusal == kNoRateText && askRate) {
        askRate();
        loaded = TaxRule::load(store, input);
    }
    if (!loaded.rule)
        return {loaded.refusal, {}};
    // A flag that cannot be read counts as not set, as a person without a row does.
    const Result<bool> foreign = store.foreignFlag(input.grade, input.month, person);
    if (!foreign.ok())
        logged(lcTax(), foreign.error(), QStringLiteral("reading a person's foreign flag"));
    return {{}, loaded.rule->compute(amount, foreign.valueOr(false)).tax};
}

} // namespace wj::tax
