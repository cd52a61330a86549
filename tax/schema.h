#pragma once

#include "platform/core/result.h"
#include "platform/db/schema.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {
class ModuleRegistries;
struct SeedOptions;
} // namespace wj::shell

namespace wj::tax {

// The income-tax tables of a category: the parameters WA_SDS_p (one row) and
// the progressive brackets WA_SDS_SL, whose columns stand in the order the
// rate-table dialog inserts them by position.
// WA_SDS, the stored withholding report, is the third.
QList<db::TableDef> taxTables();
db::TableDef withholdingTable();
// The tax exports' mapping of declaration items to fields, one for every category.
db::TableDef personTaxSetTable();
// The income declaration's columns, one list for the whole account.
db::TableDef ratePayItemsTable();

// The declaration's column list and its five options with the rows a new account
// starts with; rows already there stay as they are.
Status addDeclarationConfig(db::SuiteDatabase& db);

// Decimals of a stored exchange rate (WA_currency.iFlat, WA_SDS.iRate_WB).
inline constexpr int kRateDecimals = 6;

Status createTaxTables(db::SuiteDatabase& db);

// A new category's tax parameters ("工资" on item 3, deductions 2000 and 2800)
// and its nine brackets; only what the category lacks.
Status seedCategoryTax(db::SuiteDatabase& db, const QString& grade, const shell::SeedOptions& options);

// Adds these tables to the module's account schema.
void registerSchema(shell::ModuleRegistries& registries);

// Puts seedCategoryTax among the seeders of a new category.
void registerSeeders(shell::ModuleRegistries& registries);

} // namespace wj::tax
