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
}

namespace wj::reports {

// The payroll-table definitions of every category: WA_WjBName (the tables),
// WA_WjBItemTitle (their columns), WA_WjBItemDept and WA_WjBItemGrd (the
// departments and person categories each workstation chose). Each carries the
// columns the module names, in that order, then the surrogate key iKey: the
// columns of a table are its rows in key order.
QList<db::TableDef> definitionTables();

// WATmp_FFBGNKZB: which workstation holds which payroll table of a category,
// and in which state; each row carries the run tag of the run that wrote it.
db::TableDef tableUseTable();

// Creates those of the tables that are missing, and gives a choice table of an
// older schema its cMachine column. Safe to run again.
Status createReportTables(db::SuiteDatabase& db);

// The choice tables of an older schema lack cMachine; each adds
// "cMachine varchar(30)" to its table when it is missing.
Status EnsureItemDeptMachine(db::SuiteDatabase& db);
Status EnsureItemGrdMachine(db::SuiteDatabase& db);

// Adds the tables to the module's account schema.
void registerSchema(shell::ModuleRegistries& registries);

} // namespace wj::reports
