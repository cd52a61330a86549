#pragma once

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::tax {

// Lets the month's calculation build the income-tax rule of a category and
// month wherever it runs (windows or the calculation program); once.
void registerCalculationRule();

// The account tables and category seeders the calculation reads, and the rule,
// for a program or test that calculates without the module's windows.
void registerCalculationSchema(shell::ModuleRegistries& registries);

} // namespace wj::tax
