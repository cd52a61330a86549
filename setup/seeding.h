#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// How a category starts: with income tax withheld, with small change carried.
struct SeedOptions
{
    bool withholdTax = false;
    bool carrySmallChange = false;
};

// Writes one subsystem's starting rows of a category: only the rows it lacks, so
// that running it again adds nothing. The failure keeps the driver's reason.
using CategorySeeder =
    std::function<Status(db::SuiteDatabase& db, const QString& grade, const SeedOptions& options)>;

// The subsystems above this one register their seeders at start-up; a name
// registered again replaces its seeder and keeps its place.
void registerCategorySeeder(const QString& name, CategorySeeder seeder);
void unregisterCategorySeeder(const QString& name);
QStringList categorySeederNames();

// Seeds a category: its calculation state, then every registered seeder in the
// order of registration, all in one transaction, so that a failure leaves none
// of the rows. Rows the category already has stay as they are.
Status SeedGrade(db::SuiteDatabase& db, const QString& grade, const SeedOptions& options);

// For seeders: inserts the rows whose first keyColumns values are not in the
// table yet. Table and column names come from the seeder's own fixed lists.
Status insertMissingRows(db::SuiteDatabase& db, const QString& table, const QStringList& columns,
                         int keyColumns, const QList<QVariantList>& rows);

} // namespace wj::setup
