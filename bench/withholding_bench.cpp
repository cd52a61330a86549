// The withholding report of a month of 10,000 and 100,000 taxed persons:
// building and storing it from the payroll, and opening the stored month up
// to the cells of its first screen, on SQLite and, when WJ_TEST_PG names a
// server, on PostgreSQL; bare and analysed.
#include "bench/monthbenchmain.h"
#include "platform/db/suitedatabase.h"
#include "setup/seeding.h"
#include "tax/schema.h"
#include "tax/taxstore.h"
#include "tax/withholdingreport.h"
#include "tax/withholdingstore.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kScreenRows = 40;

// The lambda fills the month and returns an empty text when it has no failure to tell. Both
// benchmarks look at the month's error before they touch its database.
wj::test::BenchMonth& month(wj::db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 20).personCategory(1, u"工人"_s).persons(persons);
        if (!b.ok())
            return {};
        wj::db::SuiteDatabase& db = b.database();
        if (const wj::Status seeded = wj::tax::seedCategoryTax(db, u"001"_s, {}); !seeded.ok())
            return seeded.error().text();
        // Every person is marked as taxed, and F_3, the item params() asks for, runs from 1500 to
        // 31499: person 29999 gets 31499, person 30000 starts again at 1500. The cast is needed
        // because the remainder is taken of the person's number.
        if (!db.execute(u"UPDATE WA_psn SET bTaxBz = 1"_s) ||
            !db.execute(u"UPDATE WA_WjData SET F_3 = 1500 + CAST(cPsn_Num AS INTEGER) % 30000"_s))
            return db.lastError();
        return {};
    });
}

// Grade and month must stay those of the data: the tax set-up in month() is seeded for 001, and
// openStored looks for stored rows of 001 in month 3. With another month here, that look-up would
// ask about a different month from the one calc works on.
wj::tax::ReportContext context()
{
    wj::tax::ReportContext c;
    c.grade = u"001"_s;
    c.currencyText = u"人民币 RMB"_s;
    c.localCurName = u"人民币"_s;
    c.accYear = 2024;
    c.month = 3;
    c.period = 3;
    return c;
}

wj::tax::TaxReportParams params()
{
    wj::tax::TaxReportParams p;
    p.miItemId = 3;
    p.mcSDarticle = u"工资"_s;
    return p;
}

void buildAndStore(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    wj::test::BenchMonth& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    wj::tax::WithholdingStore store(m.db);
    wj::tax::TaxStore taxStore(m.db);
    for (auto _ : state) {
        // The stored rows go before every iteration, so that calc has to build the month again
        // instead of opening the one the last iteration stored. Deleting and preparing the form
        // happen with the clock stopped; only the report's own work is timed.
        state.PauseTiming();
        m.db.execute(u"DELETE FROM WA_SDS"_s);
        if (!wj::bench::prepareForm(state, form, {&m.db}))
            return;
        state.ResumeTiming();
        wj::tax::WithholdingReport report(store, taxStore, context(), false);
        const wj::tax::CalcResult r = report.calc(params(), {});
        if (r.message) {
            state.SkipWithError(r.message->text.toStdString().c_str());
            return;
        }
        state.counters["rows"] = static_cast<double>(r.rows.size());
    }
}

void openStored(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    wj::test::BenchMonth& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    wj::tax::WithholdingStore store(m.db);
    wj::tax::TaxStore taxStore(m.db);
    // Outside the timed loop: a month without stored rows is calculated once, so that the
    // iterations measure the opening. A failed look-up counts as no rows and leads to the same
    // calculation.
    if (!store.hasMonthRows(u"001"_s, 3).valueOr(false)) {
        wj::tax::WithholdingReport first(store, taxStore, context(), false);
        first.calc(params(), {});
    }
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        // A new report for each iteration, so that nothing a report object holds carries over to
        // the next; the two stores are shared by all iterations.
        wj::tax::WithholdingReport report(store, taxStore, context(), false);
        const wj::tax::CalcResult r = report.calc(params(), {});
        // What the window does: the totals over every row, then the raw values and
        // texts of the first screen's rows only (its grid makes a row when shown).
        const QList<wj::tax::ReportColumn> columns = report.columns({});
        const QStringList totals = report.totals(r.rows, columns);
        // The lengths are summed only to give the formatted texts a use: together with
        // DoNotOptimize this keeps the compiler from dropping the work being measured.
        qsizetype chars = totals.size();
        for (int row = 0; row < kScreenRows && row < r.rows.size(); ++row) {
            const QVariantList values = report.values(r.rows[row], columns);
            for (qsizetype c = 0; c < columns.size(); ++c)
                chars += report.format(columns[c].field, values[c]).size();
        }
        benchmark::DoNotOptimize(chars);
        state.counters["rows"] = static_cast<double>(r.rows.size());
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = backendName;
        wj::bench::inBothForms(name + "/buildAndStore", wj::bench::monthSizes, 3, buildAndStore, backend);
        wj::bench::inBothForms(name + "/openStored", wj::bench::monthSizes, 3, openStored, backend);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
