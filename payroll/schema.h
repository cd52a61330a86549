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

namespace wj::payroll {

// The tables the payroll-change window reads when it opens: the remembered
// sort order WA_WjBOrderBy and the named item filters WA_FilterName and
// WA_FilterExpList. The filters are read "in stored order", so both carry a
// sequence column that their writers fill and every reader orders by.
QList<db::TableDef> payrollTables();

Status createPayrollTables(db::SuiteDatabase& db);

// Adds these tables to the module's account schema.
void registerSchema(shell::ModuleRegistries& registries);

} // namespace wj::payroll
