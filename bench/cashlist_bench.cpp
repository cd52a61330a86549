// The cash distribution list of a month of 100,000 persons in 500 departments
// on three levels (rule 222): the computation with the three lists at the
// deepest level, and beside it a level change and the department tree, on
// SQLite and, when WJ_TEST_PG names a server, on PostgreSQL.
#include "bench/benchsize.h"
#include "payout/cashlist.h"
#include "payout/schema.h"
#include "platform/db/suitedatabase.h"
#include "setup/seeding.h"
#include "testsupport/benchmonth.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::payout;

namespace {

const int kPersons = wj::bench::sized(100000);

QString two(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

wj::test::BenchMonth& month(wj::db::Backend backend)
{
    return wj::test::benchMonth(backend, [](wj::test::PayrollMonthBuilder& b) -> QString {
        // 5 + 45 + 450 departments.
        QList<std::pair<QString, int>> levels;
        for (int a = 1; a <= 5; ++a) {
            levels.append({two(a), 1});
            for (int c = 1; c <= 9; ++c) {
                levels.append({two(a) + two(c), 2});
                for (int e = 1; e <= 10; ++e)
                    levels.append({two(a) + two(c) + two(e), 3});
            }
        }
        for (const auto& [code, level] : levels)
            b.department(code, u"部门"_s + code);
        b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        b.persons(kPersons);
        wj::db::SuiteDatabase& db = b.database();
        for (const auto& [code, level] : levels)
            if (level > 1)
                db.execute(u"UPDATE Department SET iDepGrade = ? WHERE cDepCode = ?"_s, {level, code});
        db.execute(u"UPDATE WA_WjData SET F_3 = 1234.56 + iPsnGrd_id * 98.71"_s);
        if (!b.ok())
            return {};
        const wj::Status s = seedCategoryDenominations(db, u"001"_s, wj::setup::SeedOptions{});
        return s.ok() ? QString() : s.error().text();
    });
}

CashContext context()
{
    CashContext c;
    c.grade = u"001"_s;
    c.gradeName = u"类别001"_s;
    c.giMonth = 3;
    c.iLastMonth = 2;
    c.cDepLevel = u"222  "_s;
    return c;
}

enum class Part
{
    ComputeAndLists,
    LevelOne,
    Tree
};

void cashList(benchmark::State& state, wj::db::Backend backend, Part part)
{
    wj::test::BenchMonth& m = month(backend);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    CashStore store(m.db);
    CashState cash;
    CashList list(store, cash, context());
    const auto compute = [&] {
        list.LoadStr_Grid();
        return list.Wj_Calculte({}) == CashList::Outcome::Found;
    };
    if (part != Part::ComputeAndLists && !compute()) {
        state.SkipWithError(list.lastError().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        qsizetype rows = 0;
        switch (part) {
        case Part::ComputeAndLists:
            if (!compute()) {
                state.SkipWithError(list.lastError().toStdString().c_str());
                return;
            }
            rows = list.sheet().rows.size() + list.personList().rows.size() +
                   list.departmentList(list.iDeptMaxLevel()).rows.size();
            break;
        case Part::LevelOne:
            rows = list.departmentList(1).rows.size();
            break;
        case Part::Tree:
            rows = list.departmentTree().rows.size();
            break;
        }
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = static_cast<double>(rows);
    }
}

} // namespace

BENCHMARK_CAPTURE(cashList, sqlite_compute_and_lists, wj::db::Backend::Sqlite, Part::ComputeAndLists)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cashList, sqlite_level_1, wj::db::Backend::Sqlite, Part::LevelOne)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cashList, sqlite_tree, wj::db::Backend::Sqlite, Part::Tree)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cashList, postgres_compute_and_lists, wj::db::Backend::Postgres, Part::ComputeAndLists)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cashList, postgres_level_1, wj::db::Backend::Postgres, Part::LevelOne)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cashList, postgres_tree, wj::db::Backend::Postgres, Part::Tree)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wj::test::releaseBenchMonths();
    return 0;
}
