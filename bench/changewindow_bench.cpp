// The payroll-change window's first screen on a month of 10,000 and 100,000
// persons with 60 items: from the command (reading the window's data, the
// ordered row keys and the first page) to the formatted cells of the first
// screen, on SQLite and, when WJ_TEST_PG names a server, on PostgreSQL; bare
// and analysed.
#include "bench/monthbenchmain.h"
#include "payroll/changewindowdata.h"
#include "payroll/payrollgridmodel.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kItems = 60;
constexpr int kScreenRows = 40;

wj::test::BenchMonth& month(wj::db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 20).personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        b.numbers(kItems).persons(persons);
        return {};
    });
}

void firstScreen(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, const QString& order)
{
    wj::test::BenchMonth& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    m.db.execute(u"DELETE FROM WA_WjBOrderBy"_s);
    if (!order.isEmpty())
        m.db.execute(u"INSERT INTO WA_WjBOrderBy (cWjGradeNum, cName, cCaption, cValue) VALUES "
                     "('001', 'bWjBDOrderBy', '工资变动表排序', ?)"_s,
                     {order});
    wj::payroll::ChangeWindowContext c;
    c.category = u"001"_s;
    c.month = 3;
    c.accYear = 2024;
    c.lastMonth = 2;
    c.lastYear = 2024;
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        wj::payroll::ChangeWindowData data(m.db, c);
        wj::Status s = data.OpenWindowData();
        if (s.ok())
            s = data.CompleteMonthRows();
        if (!s.ok()) {
            state.SkipWithError(s.error().text().toStdString().c_str());
            return;
        }
        wj::payroll::PayrollGridModel model(m.db);
        if (const wj::Status read = model.open(data.gridQuery()); !read.ok()) {
            state.SkipWithError(read.error().text().toStdString().c_str());
            return;
        }
        qsizetype chars = 0;
        for (int r = 0; r < kScreenRows; ++r)
            for (int col = 0; col < model.columnCount(); ++col)
                chars += model.text(r, col).size();
        benchmark::DoNotOptimize(chars);
        state.counters["rows"] = model.rowCount();
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = std::string(backendName) + "/firstScreen";
        wj::bench::inBothForms(name + "/by_number", wj::bench::monthSizes, 5, firstScreen, backend, QString());
        wj::bench::inBothForms(name + "/by_name", wj::bench::monthSizes, 5, firstScreen, backend,
                               u"ORDER BY 姓名 Desc"_s);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
