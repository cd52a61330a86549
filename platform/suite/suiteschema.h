#pragma once

#include "platform/core/result.h"
#include "platform/db/schema.h"

#include <QList>

namespace wj::db {
class SuiteDatabase;
}

// The suite's own tables of an account database that the payroll module reads
// or updates. In the suite they belong to other modules; here the account
// creator and the tests make them.
namespace wj::suite {

QList<db::TableDef> accountTables();

// The report dictionary: the report tree's folders (Rpt_FldDEF) and reports
// (Rpt_GlbDEF, 64-bit ids, each in a folder), the data sources of user reports
// with their columns (RPT_GrpDEF, RPT_ItmDEF) and the user reports' own
// definitions keyed by their report id (Rpt_UsrDEF, Rpt_UsrItm). Part of
// accountTables().
QList<db::TableDef> reportDictionaryTables();
// Creates the dictionary tables that are missing and brings an older report
// list up to date (its folder column, 64-bit ids). Safe to run again.
Status ensureReportDictionary(db::SuiteDatabase& db);

// Creates the suite tables (those missing) in an account database.
Status createAccountTables(db::SuiteDatabase& db);

} // namespace wj::suite
