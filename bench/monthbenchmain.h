#pragma once

// What the month benchmarks share: the sizes they measure, the two forms of
// statistics a case of a set-based path runs in, how such a case is
// registered and named, and the programs' main.
//
// A case of a set-based path runs twice at each size: "bare", on a database
// whose statistics are forgotten before each run (a month as the product
// leaves it before the server's upkeep comes, which a clerk meets), and
// "analysed", with the connection's own tables analysed before each run. Its
// plans must not depend on them: scripts/bench-check compares the two, and
// each form's full size with a tenth of it. A case is named
// "<backend>/<case>[/<variant>]/<form>/<persons>", the names the check reads.
#include "bench/benchsize.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/benchmonth.h"

#include <QCoreApplication>
#include <QString>

#include <benchmark/benchmark.h>

#include <array>
#include <initializer_list>
#include <string>
#include <utility>

namespace wj::bench {

// The backends a program's cases run on, by the name each case's leads with.
inline constexpr std::array<std::pair<const char*, db::Backend>, 2> kBackends{
    {{"sqlite", db::Backend::Sqlite}, {"postgres", db::Backend::Postgres}}};

using Form = test::StatisticsForm;
using Sizes = void (*)(benchmark::internal::Benchmark*);

inline const char* formName(Form form)
{
    return form == Form::Bare ? "bare" : "analysed";
}

// Inside a case's loop, the clock stopped: the databases the run reads put in
// the form (a null one is none). False, the case stopped with the reason,
// when one of them could not be.
inline bool prepareForm(benchmark::State& state, Form form, std::initializer_list<db::SuiteDatabase*> databases)
{
    for (db::SuiteDatabase* db : databases)
        if (const QString failed = db ? test::putInForm(*db, form) : QString(); !failed.isEmpty()) {
            state.SkipWithError((std::string("statistics not ") + formName(form) + ": " + failed.toStdString()).c_str());
            return false;
        }
    return true;
}

// Inside a case's loop, before its timed run: prepareForm with the clock
// stopped meanwhile.
inline bool runInForm(benchmark::State& state, Form form, std::initializer_list<db::SuiteDatabase*> databases)
{
    state.PauseTiming();
    if (!prepareForm(state, form, databases))
        return false;
    state.ResumeTiming();
    return true;
}

// fn(state, form, args...) registered as "<name>/<form>", `iterations` runs
// at each of the sizes, in milliseconds of real time.
template<typename Fn, typename... Args>
benchmark::internal::Benchmark* inForm(const std::string& name, Form form, Sizes sizes, int iterations, Fn fn,
                                        Args... args)
{
    return benchmark::RegisterBenchmark((name + '/' + formName(form)).c_str(), fn, form, args...)
        ->Apply(sizes)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->UseRealTime();
}

// A case of a set-based path, bare and analysed.
template<typename Fn, typename... Args>
std::array<benchmark::internal::Benchmark*, 2> inBothForms(const std::string& name, Sizes sizes, int iterations,
                                                           Fn fn, Args... args)
{
    return {inForm(name, Form::Bare, sizes, iterations, fn, args...),
            inForm(name, Form::Analysed, sizes, iterations, fn, args...)};
}

// The program's main: the cases registerAll adds, then the months closed
// before the application object goes, the program's own with release. App:
// QApplication for a program that paints windows.
template<typename App = QCoreApplication>
int runMonthBenchmarks(int argc, char** argv, void (*registerAll)(), void (*release)() = nullptr)
{
    App app(argc, argv);
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (release)
        release();
    test::releaseBenchMonths();
    return 0;
}

} // namespace wj::bench
