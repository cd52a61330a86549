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

// GL_accvouch: the saved vouchers' entries, one row each, numbered by period,
// sign, voucher number and line.
db::TableDef ledgerTable();

// The voucher staging table: lines waiting to become vouchers, one voucher per
// coutno_id of a system. A TEMP table of the connection that stages them, so a
// run never sees, clears or saves another connection's lines.
inline QString voucherStageName() { return QStringLiteral("VoucherStaging"); }
db::TableDef voucherStagingTable();
// Creates the connection's staging table when it has none yet.
Status ensureVoucherStaging(db::SuiteDatabase& db);

// Creates the suite tables (those missing) in an account database.
Status createAccountTables(db::SuiteDatabase& db);

// The migration of an account whose ledger table predates the voucher columns:
// adds what GL_accvouch lacks with its indexes, and dsign with the suite's four
// signs when it has none.
Status upgradeLedger(db::SuiteDatabase& db);
// The signs 记, 收, 付 and 转, in that order, in an account that has none.
Status seedVoucherSigns(db::SuiteDatabase& db);

} // namespace wj::suite
