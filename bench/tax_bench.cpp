// One month's income-tax rule, loaded once, applied to every person of a month.
#include "bench/benchsize.h"
#include "items/schema.h"
#include "platform/db/suitedatabase.h"
#include "platform/money/decimal.h"
#include "setup/seeding.h"
#include "tax/schema.h"
#include "tax/taxrule.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;
using wj::money::Decimal;

namespace {

// Seeds category 001's tax tables in an in-memory database and prepares one amount per person
// outside the clock. Each iteration then loads the rule afresh and adds up the tax of every
// amount, so the figure covers one load plus all the computations.
void BM_TaxRuleMonth(benchmark::State& state)
{
    wj::db::SuiteDatabase db;
    // The order matters: the seeding needs the tables, and the first failure stops the chain.
    if (!db.open(u":memory:"_s) || !wj::items::createItemTables(db).ok() || !wj::tax::createTaxTables(db).ok()
        || !wj::tax::seedCategoryTax(db, u"001"_s, {}).ok()) {
        state.SkipWithError("no database");
        return;
    }
    const auto persons = static_cast<int>(state.range(0));
    // Amounts from 0 to 49,999.99 in steps that reach every bracket up to the fifth.
    std::vector<Decimal> amounts;
    amounts.reserve(static_cast<size_t>(persons));
    // The amounts depend on i alone, so runs are comparable: i = 1 gives 7919.37.
    for (int i = 0; i < persons; ++i)
        amounts.push_back(*Decimal::fromText(QString(QString::number((i * 7919) % 5000000) + u".37"_s)));
    for (auto _ : state) {
        wj::tax::TaxStore store(db);
        const auto loaded = wj::tax::TaxRule::load(store, {u"001"_s, 5, u"人民币 RMB"_s, u"人民币"_s, true});
        Decimal total;
        // One person in ten (0, 10, 20 …) is computed with the flag set.
        for (int i = 0; i < persons; ++i)
            total += loaded.rule->compute(amounts[static_cast<size_t>(i)], i % 10 == 0).tax;
        // Keeps the compiler from dropping the sums as unused.
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * persons);
}
BENCHMARK(BM_TaxRuleMonth)->Arg(wj::bench::sized(100000))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
