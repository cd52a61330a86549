#pragma once

#include "platform/core/result.h"
#include "platform/db/schema.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
class Migrator;
}

namespace wj::shell {
class ModuleRegistries;
}

namespace wj::items {

// An item the account holds from its start; the module itself never inserts
// another item with an id of 6 or less.
struct FixedItem
{
    int id;
    QString name;
    int prop; // 0 addition, 1 deduction, 2 other
};

// 应发合计 … 代扣税 with ids 1 to 6.
const QList<FixedItem>& fixedItems();

// The payroll tables the items stand on: the master list WA_WjtblSet, the
// category items WA_WjItem, the formulas WA_Formula, the suggested names
// WA_WjNameList, the payroll data WA_WjData with its fixed columns and those
// of items 1 to 6, the monthly summary WA_WjHZB, the personnel file WA_psn and
// the person categories WA_grade.
QList<db::TableDef> itemTables();

// Creates the missing tables and seeds what is missing of the fixed items and
// the suggested names, all in one transaction. Safe to run again.
Status createItemTables(db::SuiteDatabase& db);

// Adds the item tables to the module's account schema.
void registerSchema(shell::ModuleRegistries& registries);

// The same as an ordered schema step of the component "items".
db::Migrator itemsMigrator();

} // namespace wj::items
