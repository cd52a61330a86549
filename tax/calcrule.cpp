/*
 * Hands the payroll calculation a factory that loads the tax rule of a requested category and
 * month and wraps it as a plain function of amount and foreign flag. The schema registration
 * installs that factory as its last step.
 */
#include "tax/calcrule.h"

#include "items/categoryseed.h"
#include "items/schema.h"
#include "payroll/calcengine.h"
#include "payroll/schema.h"
#include "setup/schema.h"
#include "shell/accountschema.h"
#include "tax/schema.h"
#include "tax/taxrule.h"
#include "tax/taxstore.h"

#include <memory>

namespace wj::tax {

void registerCalculationRule()
{
    payroll::setTaxRuleFactory([](db::SuiteDatabase& db, const payroll::TaxRuleRequest& r) -> shell::MonthTaxRule {
        TaxStore store(db);
        TaxRule::Loaded loaded = TaxRule::loadForMonth(store, r.category, r.month);
        if (!loaded.rule)
            return {loaded.refusal, {}};
        // The returned function outlives this call, so it shares ownership of the rule; a shared
        // pointer also keeps the closure copyable, which std::function requires.
        auto rule = std::make_shared<const TaxRule>(std::move(*loaded.rule));
        return {{}, [rule](const money::Decimal& amount, bool foreign) { return rule->compute(amount, foreign).tax; }};
    });
}

void registerCalculationSchema(shell::ModuleRegistries& registries)
{
    shell::registerShellSchema(registries);
    setup::registerSchema(registries);
    items::registerSchema(registries);
    payroll::registerSchema(registries);
    registerSchema(registries);
    items::registerSeeders(registries);
    registerSeeders(registries);
    registerCalculationRule();
}

} // namespace wj::tax
