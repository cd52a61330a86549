#pragma once

#include "platform/core/result.h"
#include "platform/db/schema.h"

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class ModuleRegistries;
}

namespace wj::reports {

// WA_WjFXBItemTitle: the column widths of an analysis table per category and
// kind, one row per grid column (its trimmed caption twice, the width in
// twips), then the surrogate key iKey: the rows of a kind in key order.
db::TableDef analysisWidthTable();

// Adds the table to the module's account schema.
void registerAnalysisSchema(shell::ModuleRegistries& registries);

} // namespace wj::reports
