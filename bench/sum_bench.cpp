// Summing a month into WA_WjHZB: 100,000 persons with 60 number items over 20
// departments and two person categories, on SQLite and (when WJ_TEST_PG names a
// server) PostgreSQL. Each iteration replaces the month's summary rows; bare and analysed.
#include "bench/monthbenchmain.h"
#include "payroll/changewindowdata.h"
#include "payroll/monthsummary.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one payroll month per backend and size, then times summing it. month() creates a scratch
// database and fills it on first request and keeps it in a shared map, so later cases with the
// same key reuse the data. summing() opens the window data once before the clock loop, and every
// iteration sums the same items with a new MonthSummary.
struct Month
{
    // Declared before db so that it is destroyed after it: the connection closes before its
    // scratch database goes.
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    wj::db::SuiteDatabase db;
    QString error;
};

std::map<std::pair<wj::db::Backend, int>, std::unique_ptr<Month>> months;

Month& month(wj::db::Backend backend, int persons)
{
    auto& m = months[{backend, persons}];
    if (m)
        return *m;
    // Stored before the setup runs, so a failed setup is kept too and later calls return the same
    // error without a new attempt.
    m = std::make_unique<Month>();
    m->scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
    if (!m->scratch->unavailable().isEmpty() || !m->scratch->open(m->db)) {
        m->error = m->scratch->unavailable().isEmpty() ? m->db.lastError() : m->scratch->unavailable();
        return *m;
    }
    wj::test::PayrollMonthBuilder b(m->db);
    b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
    // Codes are padded to two digits, 01 to 20.
    for (int d = 1; d <= 20; ++d)
        b.department(QString::number(d).rightJustified(2, u'0'), u"部门"_s + QString::number(d));
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
    b.numbers(60);
    b.persons(persons);
    if (!b.ok())
        m->error = b.error();
    return *m;
}

// Must agree with the month built above: March 2024 open, February 2024 the last closed.
wj::payroll::ChangeWindowContext context()
{
    wj::payroll::ChangeWindowContext c;
    c.category = u"001"_s;
    c.month = 3;
    c.accYear = 2024;
    c.lastMonth = 2;
    c.lastYear = 2024;
    return c;
}

void summing(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    Month& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    wj::payroll::ChangeWindowData data(m.db, context());
    if (const wj::Status opened = data.OpenWindowData(); !opened.ok()) {
        state.SkipWithError(opened.error().text().toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        wj::payroll::MonthSummary sum(m.db, context(), nullptr);
        if (sum.DoSum(data.items()) != wj::payroll::MonthSummary::Outcome::Summed) {
            state.SkipWithError(sum.error().toStdString().c_str());
            return;
        }
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends)
        wj::bench::inBothForms(std::string(backendName) + "/summing", wj::bench::monthSizes, 3, summing, backend);
}

} // namespace

int main(int argc, char** argv)
{
    // The callback destroys the cached databases, which the map would otherwise hold until static
    // destruction.
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll, [] { months.clear(); });
}
