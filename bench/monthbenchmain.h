#pragma once

// What the month benchmarks that register their cases at run time share: the
// two sizes they measure and their main.
#include "bench/benchsize.h"
#include "testsupport/benchmonth.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace wj::bench {

// One run of each case at 10,000 and 100,000 persons (or the smoke's size),
// in milliseconds of real time: a case builds or reads a whole month, so one
// run is its figure.
inline benchmark::internal::Benchmark* atMonthSizes(benchmark::internal::Benchmark* b)
{
    b->Apply(monthSizes);
    return b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
}

// The program's main: the cases registerAll adds, then the months closed
// before the application object goes.
inline int runMonthBenchmarks(int argc, char** argv, void (*registerAll)())
{
    QCoreApplication app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wj::test::releaseBenchMonths();
    return 0;
}

} // namespace wj::bench
