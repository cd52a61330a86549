// The payroll-change window's first screen on a month of 100,000 persons with
// 60 items: from the command (reading the window's data, the ordered row keys
// and the first page) to the formatted cells of the first screen, on SQLite
// and, when WJ_TEST_PG names a server, on PostgreSQL.
#include "payroll/changewindowdata.h"
#include "payroll/payrollgridmodel.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPersons = 100000;
constexpr int kItems = 60;
constexpr int kScreenRows = 40;

struct Month
{
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    wj::db::SuiteDatabase db;
    QString error;
};

// One month per backend, built once for every run of the program; gone
// before the application object, which the connections need.
std::map<wj::db::Backend, std::unique_ptr<Month>> months;

Month& month(wj::db::Backend backend)
{
    auto& m = months[backend];
    if (m)
        return *m;
    m = std::make_unique<Month>();
    m->scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
    if (!m->scratch->unavailable().isEmpty() || !m->scratch->open(m->db)) {
        m->error = m->scratch->unavailable().isEmpty() ? m->db.lastError() : m->scratch->unavailable();
        return *m;
    }
    wj::test::PayrollMonthBuilder b(m->db);
    b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
    for (int d = 1; d <= 20; ++d)
        b.department(QString::number(d).rightJustified(2, u'0'), u"部门"_s + QString::number(d));
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
    b.numbers(kItems).persons(kPersons);
    if (!b.ok())
        m->error = b.error();
    return *m;
}

void firstScreen(benchmark::State& state, wj::db::Backend backend, const QString& order)
{
    Month& m = month(backend);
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
        wj::payroll::ChangeWindowData data(m.db, c);
        QString error;
        if (!data.OpenWindowData(&error) || !data.CompleteMonthRows(&error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        wj::payroll::PayrollGridModel model(m.db);
        if (!model.open(data.gridQuery(), &error)) {
            state.SkipWithError(error.toStdString().c_str());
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

} // namespace

BENCHMARK_CAPTURE(firstScreen, sqlite_by_number, wj::db::Backend::Sqlite, QString())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstScreen, sqlite_by_name, wj::db::Backend::Sqlite, u"ORDER BY 姓名 Desc"_s)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstScreen, postgres_by_number, wj::db::Backend::Postgres, QString())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstScreen, postgres_by_name, wj::db::Backend::Postgres, u"ORDER BY 姓名 Desc"_s)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    months.clear();
    return 0;
}
