#include "wj/accountmodules.h"

#include "allocation/schema.h"
#include "closing/schema.h"
#include "items/categoryseed.h"
#include "items/optionitems.h"
#include "items/schema.h"
#include "payout/schema.h"
#include "payroll/calcrecord.h"
#include "payroll/schema.h"
#include "personnel/schema.h"
#include "reports/analysis/schema.h"
#include "reports/manager/schema.h"
#include "setup/schema.h"
#include "shell/accountschema.h"
#include "shell/moduleregistries.h"
#include "tax/schema.h"

namespace wj {

void registerAccountModules(shell::ModuleRegistries& registries)
{
    // Tables of the account database, in the order of the subsystems.
    shell::registerShellSchema(registries);
    setup::registerSchema(registries);
    items::registerSchema(registries);
    personnel::registerSchema(registries);
    payroll::registerSchema(registries);
    tax::registerSchema(registries);
    payout::registerSchema(registries);
    allocation::registerSchema(registries);
    reports::registerSchema(registries);
    reports::registerAnalysisSchema(registries);
    closing::registerSchema(registries);

    // What a new category is seeded with.
    items::registerSeeders(registries);
    tax::registerSeeders(registries);
    payout::registerSeeders(registries);
    allocation::registerSeeders(registries);

    // What the options need of the payroll items and the calculation.
    items::registerOptionHooks(registries);
    registries.optionItems().calculationRecord = payroll::calculationRecord;
}

} // namespace wj
