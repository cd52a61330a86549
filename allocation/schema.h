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

namespace wj::allocation {

// WA_FT_Sum: the fund composition of a category, the payroll items added
// (iPlusMinus 1) or taken off (0) for each allocation type, in this column order.
QList<db::TableDef> allocationTables();

// WA_WjFT: the allocation rows made into vouchers, linked by cPZid; iId, the
// row's own key, keeps the rows of one voucher in the order they were written.
db::TableDef allocationRowsTable();

// WA_FTLinkSeq, the one counter of link ids (voucher making and the red
// reversal), and WA_FTPending, the links a voucher run has written and not
// yet seen saved or removed, with the run that wrote them.
QList<db::TableDef> voucherLinkTables();
// Makes the link tables when missing; a new counter starts from the highest
// numeric link id of the rows and of the ledger's payroll vouchers.
Status createLinkCounter(db::SuiteDatabase& db);
// The step that gives an account's allocation rows their key and indexes and
// makes the link tables.
Status addVoucherLinks(db::SuiteDatabase& db);

// WA_FTName (the allocation types of a category), WA_WjSUMCOMCFG (their
// composition: one row per department, person category and item, with the
// debit and credit subjects) and WA_FTInfo (the coded choices remembered per
// category: the allocation dialog's "LX", "BM", "Opt", "MX", month-end's "WI", "SE")
// and WA_WjFTItem and WA_WjFTMade.
QList<db::TableDef> allocationTypeTables();

// WA_WjFTItem: the items a voucher's rows without item (made without item
// detail) stand for, as its type's composition held them when it was made;
// rights judge those rows by them, not by the composition as it stands.
db::TableDef voucherItemsTable();

// How each voucher's rows were made (WA_WjFTMade, one row per link): to
// persons or departments, by item or not, and the month's generation whose
// figures they are. A voucher of a month whose generation moved since is
// compared with the month again.
db::TableDef voucherMadeTable();

// WA_FTInfo alone, for the month-end's scenario tables.
db::TableDef codedSettingsTable();

// WA_FT_KM (the payable subjects per category) and WA_FTDept.
QList<db::TableDef> fundAccrualTables();

// A new category's fund types 1 to 4 each add up the net pay (item 3); only
// the rows the category lacks are written.
Status seedCategoryFunds(db::SuiteDatabase& db, const QString& grade, const shell::SeedOptions& options);

// Adds these tables to the module's account schema.
void registerSchema(shell::ModuleRegistries& registries);

// Puts seedCategoryFunds among the seeders of a new category.
void registerSeeders(shell::ModuleRegistries& registries);

} // namespace wj::allocation
