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

namespace wj::setup {

// WA_Dept: the departments of each category, one row per category and department.
db::TableDef waDeptTable();

// WA_Auth (category administrators) and WA_Authority (department and item
// rights of an operator in a category).
db::TableDef waAuthTable();
db::TableDef waAuthorityTable();

// The account-wide settings: WA_PsnMsg (additional personnel fields), WA_BankName
// (banks) and WA_currency (monthly exchange rates of a category).
QList<db::TableDef> settingsTables();

// WA_currency: the exchange rate of a category's currency, one row per category
// and month ("YYYY.MM"); a rate of 0 means none was entered.
db::TableDef waCurrencyTable();

// The tables of the payroll account and its categories: WA_account, WA_Dept,
// WA_State, the two rights tables and the settings tables.
QList<db::TableDef> setupTables();

// Creates those of them that are missing. Safe to run again.
Status createSetupTables(db::SuiteDatabase& db);
// Creates the tables that are missing, each as declared; used by every seeder for its own tables.
Status ensureTables(db::SuiteDatabase& db, const QList<db::TableDef>& tables);
// ensureTables in a transaction of its own: all of them or none.
Status createTables(db::SuiteDatabase& db, const QList<db::TableDef>& tables);

// Adds the category and rights tables to the module's account schema.
void registerSchema(shell::ModuleRegistries& registries);

} // namespace wj::setup
