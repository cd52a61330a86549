// The longer run of the test that generates formulas and stores each through
// 数据替换 and through the month's calculation (wj::test::FormulaMonth): 2,000
// formulas a case on SQLite and (when WJ_TEST_PG names a server) PostgreSQL,
// from the seed in WJ_FORMULA_SEED (default 1; each case adds its own). A
// difference stops the case with an error that names the formula and the row.
// The figures: the time of the formulas, both ways included, and how many of
// them both ways refused.
#include "bench/benchsize.h"
#include "testsupport/dbfixture.h"
#include "testsupport/formuladifferential.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void agreement(benchmark::State& state, wj::db::Backend backend)
{
    wj::test::ScratchDatabase scratch(backend);
    if (!scratch.unavailable().isEmpty()) {
        state.SkipWithError(scratch.unavailable().toStdString().c_str());
        return;
    }
    wj::db::SuiteDatabase db;
    if (!scratch.open(db)) {
        state.SkipWithError(db.lastError().toStdString().c_str());
        return;
    }
    wj::test::FormulaMonth month(db);
    if (!month.error().isEmpty()) {
        state.SkipWithError(month.error().toStdString().c_str());
        return;
    }
    const quint32 seed = quint32(qEnvironmentVariableIntValue("WJ_FORMULA_SEED")) + quint32(state.range(1));
    wj::test::FormulaGenerator generate(seed == 0 ? 1 : seed);
    const int formulas = wj::bench::smokeRun() ? 5 : int(state.range(0));
    int refused = 0;
    for (auto _ : state) {
        for (int i = 0; i < formulas; ++i) {
            const QString formula = generate.next();
            if (const std::optional<QString> difference = month.difference(formula)) {
                state.SkipWithError(difference->toStdString().c_str());
                return;
            }
            refused += month.lastRefused() ? 1 : 0;
        }
    }
    state.counters["formulas"] = formulas;
    state.counters["refused"] = refused;
}

} // namespace

BENCHMARK_CAPTURE(agreement, sqlite, wj::db::Backend::Sqlite)
    ->Args({2000, 0})
    ->Args({2000, 1000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(agreement, postgres, wj::db::Backend::Postgres)
    ->Args({2000, 0})
    ->Args({2000, 1000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
