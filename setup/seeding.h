#pragma once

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
// that running it again adds nothing. False, with the reason, when it failed.
using CategorySeeder = std::function<bool(db::SuiteDatabase& db, const QString& grade,
                                          const SeedOptions& options, QString* error)>;

// The subsystems above this one register their seeders at start-up; a name
// registered again replaces its seeder and keeps its place.
void registerCategorySeeder(const QString& name, CategorySeeder seeder);
void unregisterCategorySeeder(const QString& name);
QStringList categorySeederNames();

// Seeds a category: its calculation state, then every registered seeder in the
// order of registration, all in one transaction, so that a failure leaves none
// of the rows. Rows the category already has stay as they are.
bool SeedGrade(db::SuiteDatabase& db, const QString& grade, const SeedOptions& options,
               QString* error = nullptr);

// For seeders: inserts the rows whose first keyColumns values are not in the
// table yet. Table and column names come from the seeder's own fixed lists.
bool insertMissingRows(db::SuiteDatabase& db, const QString& table, const QStringList& columns,
                       int keyColumns, const QList<QVariantList>& rows, QString* error = nullptr);

} // namespace wj::setup
