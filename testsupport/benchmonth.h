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
// The same for one of several sizes a program measures: one month per backend and size.
BenchMonth& benchMonth(db::Backend backend, int size, const std::function<QString(PayrollMonthBuilder&)>& fill);
// Closes every month's connection; before the application object goes.
void releaseBenchMonths();

// Departments "01" … n named "部门1" … "部门n".
PayrollMonthBuilder& numberedDepartments(PayrollMonthBuilder& b, int n);

} // namespace wj::test
