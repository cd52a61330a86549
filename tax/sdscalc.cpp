#include "tax/sdscalc.h"

#include "platform/core/log.h"

namespace wj::tax {

PersonTax Sds_CalcPsn(TaxStore& store, const QString& grade, int month, const QString& person,
                      const money::Decimal& amount, const std::function<void()>& askRate)
{
    TaxRule::Loaded loaded = TaxRule::loadForMonth(store, grade, month);
    if (!loaded.rule && loaded.refusal == kNoRateText && askRate) {
        askRate();
        loaded = TaxRule::loadForMonth(store, grade, month);
    }
    if (!loaded.rule)
        return {loaded.refusal, {}};
    // A flag that cannot be read counts as not set, as a person without a row does.
    const Result<bool> foreign = store.foreignFlag(grade, month, person);
    if (!foreign.ok())
        logged(lcTax(), foreign.error(), QStringLiteral("reading a person's foreign flag"));
    return {{}, loaded.rule->compute(amount, foreign.valueOr(false)).tax};
}

} // namespace wj::tax
