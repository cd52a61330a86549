// The cash distribution list of a month of 10,000 and 100,000 persons in 500
// departments on three levels (rule 222): the computation with the three
// lists at the deepest level, bare and analysed, and beside it a level change
// and the department tree of the computed list, on SQLite and, when
// WJ_TEST_PG names a server, on PostgreSQL.
#include "bench/monthbenchmain.h"
#include "payout/cashlist.h"
#include "payout/schema.h"
#include "platform/db/suitedatabase.h"
#include "setup/seeding.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::payout;

namespace {

// Pads to two digits, 7 to 07. The fixed width lets a department's code begin with its parent's:
// 01, 0103, 010310.
QString two(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// The function handed to benchMonth fills the database and returns an error text, empty when all
// went well.
wj::test::BenchMonth& month(wj::db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        // 5 + 45 + 450 departments.
        QList<std::pair<QString, int>> levels;
        // Each parent is appended before its children, so the list, and the departments created
        // from it, run from the top down: 01, 0101, 010101 to 010110, then 0102.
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
        b.persons(persons);
        wj::db::SuiteDatabase& db = b.database();
        // Only levels 2 and 3 are written; the top departments keep the grade the builder gave
        // them.
        for (const auto& [code, level] : levels)
            if (level > 1)
                db.execute(u"UPDATE Department SET iDepGrade = ? WHERE cDepCode = ?"_s, {level, code});
        // Pay is set directly, with no formula calculated. It depends on iPsnGrd_id alone and has
        // odd fen: 1 gives 1333.27, 2 gives 1431.98.
        db.execute(u"UPDATE WA_WjData SET F_3 = 1234.56 + iPsnGrd_id * 98.71"_s);
        if (!b.ok())
            return {};
        // Reached only when the builder reports no error, after the departments, the persons and
        // the amounts are in place.
        const wj::Status s = seedCategoryDenominations(db, u"001"_s, wj::setup::SeedOptions{});
        return s.ok() ? QString() : s.error().text();
    });
}

// cDepLevel describes the codes built above, three levels of two digits each, and carries two
// trailing spaces. Change it together with two() and the loops in month().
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

// The computation and its three lists at the deepest level.
void cashList(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    wj::test::BenchMonth& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    // The store and the state are declared before the list that is given them, so they outlive it.
    // All three serve every iteration, which computes anew on the same objects.
    CashStore store(m.db);
    CashState cash;
    CashList list(store, cash, context());
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        list.LoadStr_Grid();
        // Any outcome but Found ends the benchmark, so a run that produced no list is never
        // reported as a time.
        if (list.Wj_Calculte({}) != CashList::Outcome::Found) {
            state.SkipWithError(list.lastError().toStdString().c_str());
            return;
        }
        // Asking for the three lists is part of the measured work. Their row counts are added up
        // and handed to DoNotOptimize so that the result counts as used.
        const qsizetype rows = list.sheet().rows.size() + list.personList().rows.size()
                               + list.departmentList(list.iDeptMaxLevel()).rows.size();
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = static_cast<double>(rows);
    }
}

// A view of the computed list, made from what the computation holds.
enum class View
{
    LevelOne,
    Tree
};

// Computes the list once, before the loop, so the time is that of making one view from it. There
// is no bare or analysed form here, since the loop only asks the computed list for its views.
void cashListView(benchmark::State& state, wj::db::Backend backend, View view)
{
    wj::test::BenchMonth& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    CashStore store(m.db);
    CashState cash;
    CashList list(store, cash, context());
    list.LoadStr_Grid();
    if (list.Wj_Calculte({}) != CashList::Outcome::Found) {
        state.SkipWithError(list.lastError().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        // Only the view asked for is made in an iteration: the departments of the first level, or
        // the tree.
        const qsizetype rows =
            view == View::LevelOne ? list.departmentList(1).rows.size() : list.departmentTree().rows.size();
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = static_cast<double>(rows);
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = backendName;
        wj::bench::inBothForms(name + "/compute_and_lists", wj::bench::monthSizes, 3, cashList, backend);
        // Each view name brings its own slash and is appended to the backend's name. std::pair
        // turns both literals into const char*, so names of different length fit in one list.
        for (const auto& [viewName, view] : {std::pair{"/level_1", View::LevelOne}, std::pair{"/tree", View::Tree}})
            benchmark::RegisterBenchmark((name + viewName).c_str(), cashListView, backend, view)
                ->Apply(wj::bench::monthSizes)
                ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // No clean-up is passed: this file holds no months itself, only references from benchMonth.
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
