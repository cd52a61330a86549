#pragma once

// How many persons (or rows) a benchmark case measures.
//
// scripts/bench measures the heavy paths at 10,000 and 100,000 persons. The
// test command runs every program once more as a smoke, with WJ_BENCH_SMOKE
// set: each case then builds and runs at kSmokeSize, so that a case that
// stops with an error, or crashes, fails the test run within seconds instead
// of going unseen; its figures mean nothing.
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace wj::bench {

inline constexpr int kSmokeSize = 500;

inline bool smokeRun()
{
    return qEnvironmentVariableIsSet("WJ_BENCH_SMOKE");
}

// n, or the smoke's size.
inline int sized(int n)
{
    return smokeRun() ? kSmokeSize : n;
}

// A case's two sizes, 10,000 and 100,000, or the smoke's alone:
// ->Apply(wj::bench::monthSizes).
inline void monthSizes(benchmark::internal::Benchmark* b)
{
    if (smokeRun())
        b->Arg(kSmokeSize);
    else
        b->Arg(10000)->Arg(100000);
}

// monthSizes, or the one size WJ_BENCH_PERSONS names: a smaller category
// for a run under a profiler.
inline void personSizes(benchmark::internal::Benchmark* b)
{
    if (qEnvironmentVariableIsSet("WJ_BENCH_PERSONS"))
        b->Arg(qEnvironmentVariableIntValue("WJ_BENCH_PERSONS"));
    else
        monthSizes(b);
}

// The smaller size alone (a baseline that would run for many minutes at
// 100,000), or the smoke's: ->Apply(wj::bench::smallSize).
inline void smallSize(benchmark::internal::Benchmark* b)
{
    b->Arg(sized(10000));
}

// The larger size alone (a cost asked at 100,000), or the smoke's:
// ->Apply(wj::bench::largeSize).
inline void largeSize(benchmark::internal::Benchmark* b)
{
    b->Arg(sized(100000));
}

} // namespace wj::bench
