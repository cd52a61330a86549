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

namespace wj::payout {

// WA_SelectMoney: per category, which of the thirteen denominations (iMoney 1,
// 100 yuan, to 13, 1 fen) take part in the cash split (bSave 1).
QList<db::TableDef> payoutTables();

// The bank file format of each category and bank (WA_Bank, WA_Bank_Set,
// WA_BankPar, WA_BankTop), keyed by category and WA_BankName.i_id.
QList<db::TableDef> bankFormatTables();
// A new category uses all thirteen denominations; only the rows it lacks are written.
Status seedCategoryDenominations(db::SuiteDatabase& db, const QString& grade,
                                 const shell::SeedOptions& options);

// Adds these tables to the module's account schema.
void registerSchema(shell::ModuleRegistries& registries);

// Puts seedCategoryDenominations among the seeders of a new category.
void registerSeeders(shell::ModuleRegistries& registries);

} // namespace wj::payout
