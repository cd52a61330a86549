#pragma once

#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <QString>

#include <functional>
#include <memory>

namespace wj::test {

// The month a benchmark program measures, one per backend, built on first use
// and kept for every run of the program: category "001" with March 2024 open
// and February closed, in a scratch database of its own.
struct BenchMonth
{
    std::unique_ptr<ScratchDatabase> scratch;
    db::SuiteDatabase db;
    QString error; // why the month is not there; the runs skip with it
};

// The backend's month. `fill` runs once, on a builder set to the category and
// month: it adds departments, categories, items and persons and may finish the
// database itself; a non-empty answer is its failure.
BenchMonth& benchMonth(db::Backend backend, const std::function<QString(PayrollMonthBuilder&)>& fill);
// The same for a program that measures several sizes: one month per backend and size.
BenchMonth& benchMonth(db::Backend backend, int size, const std::function<QString(PayrollMonthBuilder&)>& fill);
// Another database of the program, `name`d (last year's account beside the
// month, say), one per backend and size, built by `fill` on first use and
// kept with the months.
BenchMonth& benchDatabase(db::Backend backend, const QString& name, int size,
                          const std::function<QString(db::SuiteDatabase&)>& fill);
// Closes every month's and database's connection; before the application object goes.
void releaseBenchMonths();

// The planner's statistics a benchmark case runs on.
enum class StatisticsForm
{
    // Never analysed: every table's statistics forgotten, as the product
    // leaves a month before the server's upkeep has come.
    Bare,
    // Every table of the connection's own schema (SQLite: of the file) analysed.
    Analysed,
};
// Puts the database in the form; the failure's text, empty on success.
QString putInForm(db::SuiteDatabase& db, StatisticsForm form);

// Copies the payroll rows of the built month into the other eleven months of
// its year, in one statement; the failure's text, empty on success.
QString copyToTheYear(db::SuiteDatabase& db, int builtMonth);

// Departments "01" … n named "部门1" … "部门n".
PayrollMonthBuilder& numberedDepartments(PayrollMonthBuilder& b, int n);

} // namespace wj::test
