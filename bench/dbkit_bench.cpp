// A month's set-based UPDATE of one payroll item on a payroll table with many
// amount columns, at 10,000 and 100,000 rows: the cost of storing amounts
// rounded to their declared decimals on SQLite.
#include "bench/benchsize.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::db;

namespace {

constexpr int kItems = 60;

// amounts: numeric(18,2) columns, rounded on every write; otherwise plain doubles (the floor).
void fill(SuiteDatabase& db, int rows, bool amounts)
{
    // Rows carry the person number, the month 5 and F_1; the other items keep their default of 0.
    // One month for the whole table means the timed UPDATE touches every row.
    TableDef t(u"WA_WjData"_s);
    t.col(ColumnDef::text(u"cPsn_Num"_s, 20)).col(ColumnDef::of(u"iMonth"_s, ColumnType::Int));
    for (int i = 1; i <= kItems; ++i)
        t.col((amounts ? ColumnDef::amount(ident::itemColumn(i), 2) : ColumnDef::of(ident::itemColumn(i), ColumnType::Double))
                  .withDefault(0));
    db.createTable(t);
    // One transaction holds all the inserts, since a commit for each of 100,000 rows would make
    // the setup very slow. F_1 starts at 1000.125, a third decimal that a two-decimal column has
    // to round.
    const wj::Status filled = withTransaction(db, [&]() -> wj::Status {
        for (int r = 0; r < rows; ++r)
            if (const ExecResult e =
                    db.execute(u"INSERT INTO WA_WjData (cPsn_Num, iMonth, F_1) VALUES (?, 5, ?)"_s,
                               {QString::number(r), 1000.0 + r % 997 + 0.125});
                !e)
                return e;
        return {};
    });
    // A table half filled would give a false figure, so the whole process stops here.
    if (!filled.ok())
        qFatal("filling the bench table failed: %s", qPrintable(filled.error().text()));
}

void updateOneItem(benchmark::State& state, bool amounts)
{
    // Declared before the database, the directory is destroyed after it, once the file is closed.
    QTemporaryDir dir;
    SuiteDatabase db;
    db.open(dir.filePath(u"bench.db"_s));
    fill(db, static_cast<int>(state.range(0)), amounts);
    double factor = 0.1;
    for (auto _ : state) {
        // The factor moves on every pass so that each UPDATE writes new figures. The first pass
        // uses 0.101: 1000.125 * 0.101 = 101.012625, which the amount column stores as 101.01.
        factor += 0.001;
        const ExecResult r =
            db.execute(u"UPDATE WA_WjData SET F_7 = coalesce(F_1, 0) * ? WHERE iMonth = 5"_s, {factor});
        if (!r.ok)
            state.SkipWithError(r.error.toUtf8().constData());
    }
    // Reported as rows per second, which makes the two sizes comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
void UpdateOneItem(benchmark::State& state)
{
    updateOneItem(state, true);
}
void UpdateOneItemDoubles(benchmark::State& state)
{
    updateOneItem(state, false);
}
BENCHMARK(UpdateOneItem)->Apply(wj::bench::monthSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateOneItemDoubles)->Apply(wj::bench::monthSizes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
