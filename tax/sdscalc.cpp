#include "tax/sdscalc.h"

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
    const bool foreign = store.foreignFlag(input.grade, input.month, person);
    return {{}, loaded.rule->compute(amount, foreign).tax};
}

} // namespace wj::tax
