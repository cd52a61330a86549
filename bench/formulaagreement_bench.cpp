// The longer run of the test that generates formulas, computes each on exact
// fractions and stores it through the month's calculation and both ways of
// 数据替换 (wj::test::FormulaMonth::differenceFromReference): 2,000 formulas a
// case on SQLite and (when WJ_TEST_PG names a server) PostgreSQL, from the
// seed in WJ_FORMULA_SEED plus the case's own (1 when both are 0). A way that
// stores another figure than the exact one, or refuses apart, stops the case
// with an error that names the formula, the rows and every way's figures.
// The figures: the time of the formulas, every way included, how many the
// reference refused and how many depend on a value that is not exact.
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
    int inexact = 0;
    for (auto _ : state) {
        for (int i = 0; i < formulas; ++i) {
            const wj::test::FormulaNode formula = generate.next();
            if (const std::optional<QString> difference = month.differenceFromReference(formula)) {
                state.SkipWithError(difference->toStdString().c_str());
                return;
            }
            refused += month.lastExpected() == wj::test::ReferenceFigure::Kind::Refused ? 1 : 0;
            inexact += month.lastExpected() == wj::test::ReferenceFigure::Kind::Inexact ? 1 : 0;
        }
    }
    state.counters["formulas"] = formulas;
    state.counters["refused"] = refused;
    state.counters["inexact"] = inexact;
}

} // namespace

// Formulas and seed of each case; the smoke runs the first alone.
void seeds(benchmark::internal::Benchmark* b)
{
    b->Args({2000, 0});
    if (wj::bench::smokeRun())
        return;
    for (const int seed : {37, 43, 101, 1000, 4242})
        b->Args({2000, seed});
}

BENCHMARK_CAPTURE(agreement, sqlite, wj::db::Backend::Sqlite)
    ->Apply(seeds)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(agreement, postgres, wj::db::Backend::Postgres)
    ->Apply(seeds)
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
