// The month's calculation right after its rows were loaded: a new database
// filled through the scenario loader (what wjcalc, wjclose and wjvoucher
// load), 10,000 and 100,000 persons with calc_bench's 60 formula items,
// every person taxed and small change in yuan, then the whole month
// calculated at once. Only the calculation is timed; the load, a database of
// its own for every run, is not (its time is the "load_ms" counter). Beside
// calc_bench's engineMonth, which calculates rows that have lived in their
// database, this shows that the calculation does not wait for the server to
// gather statistics of what it just took in.
// Beside it, next_month: the month after, written as a month-end writes it
// (the loaded month's rows copied, nothing analysed) and calculated: the
// calculation gathers the statistics that miss the new month before it
// plans on them. Each bare (what the load gathered forgotten) and analysed.
#include "bench/calcformulas.h"
#include "bench/monthbenchmain.h"
#include "payroll/calcengine.h"
#include "payroll/calcscenario.h"
#include "platform/db/suitedatabase.h"
#include "shell/moduleregistries.h"
#include "tax/calcrule.h"
#include "testsupport/dbfixture.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using wj::bench::calcItem;
using wj::bench::kFormulaItems;
using wj::bench::kInputs;
using wj::payroll::CalcScenario;

namespace {

constexpr int kDepartments = 20;

CalcScenario scenario(int persons)
{
    CalcScenario s;
    s.year = 2024;
    s.month = 3;
    s.taxWithheld = true;
    s.smallChange = true;
    s.smallChangeUnit = 2;
    for (int d = 1; d <= kDepartments; ++d)
        s.departments.append({QString::number(d).rightJustified(2, u'0'), u"部门"_s + QString::number(d)});
    s.personCategories = {{1, u"工人"_s}, {2, u"干部"_s}};
    for (int n = 1; n <= kInputs + kFormulaItems; ++n)
        s.items.append({6 + n, calcItem(n), true, n <= kInputs ? 10 : 16, 2, n <= kInputs ? 2 : 0});
    for (int n = kInputs + 1; n <= kInputs + kFormulaItems; ++n)
        s.formulas.append({6 + n, wj::bench::formulaOf(n)});
    for (const auto& [id, text] : wj::bench::totalFormulas())
        s.formulas.append({id, text});
    s.persons.reserve(persons);
    for (int i = 1; i <= persons; ++i) {
        CalcScenario::Person p;
        p.number = QString::number(i).rightJustified(6, u'0');
        p.name = u"员工"_s + QString::number(i);
        p.dept = s.departments[i % kDepartments].first;
        p.category = 1 + i % 2;
        for (int k = 1; k <= kInputs; ++k)
            p.values.append({calcItem(k), QString::number((i * 37 + k * 11) % 100000 / 10.0, 'f', 1)});
        s.persons.append(std::move(p));
    }
    return s;
}

// The loaded month's rows as the next month's, the loaded month closed: a
// month-end's new month; the failure's text, empty on success.
QString writeNextMonth(wj::db::SuiteDatabase& db, const CalcScenario& s)
{
    QStringList columns;
    QStringList select;
    for (const wj::db::ColumnInfo& c : db.columns(u"WA_WjData"_s)) {
        columns << c.name;
        const QString lower = c.name.toLower();
        select << (lower == u"imonth"_s || lower == u"iaccmonth"_s ? u"?"_s : c.name);
    }
    if (!db.execute(u"INSERT INTO WA_WjData ("_s + columns.join(u", "_s) + u") SELECT "_s + select.join(u", "_s)
                        + u" FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ?"_s,
                    {s.month + 1, s.month + 1, s.category, s.month})
        || !db.execute(u"UPDATE WA_account SET iLastMonth = ?, iLastYear = ? WHERE cWjGradeNum = ?"_s,
                       {s.month, s.year, s.category}))
        return db.lastError();
    return {};
}

// next: the month after the loaded one is calculated (see writeNextMonth).
void freshMonth(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, bool next)
{
    const CalcScenario s = scenario(int(state.range(0)));
    wj::shell::ModuleRegistries registries;
    wj::tax::registerCalculationSchema(registries);
    double loadMs = 0;
    // Each run's database goes at the start of the next, or after the last, untimed.
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    std::unique_ptr<wj::db::SuiteDatabase> db;
    for (auto _ : state) {
        state.PauseTiming();
        db.reset();
        scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
        db = std::make_unique<wj::db::SuiteDatabase>();
        if (!scratch->unavailable().isEmpty() || !scratch->open(*db)) {
            state.SkipWithError((scratch->unavailable().isEmpty() ? db->lastError() : scratch->unavailable())
                                    .toStdString()
                                    .c_str());
            return;
        }
        QElapsedTimer loading;
        loading.start();
        if (const wj::Status loaded = wj::payroll::loadScenario(*db, registries, s); !loaded.ok()) {
            state.SkipWithError(loaded.error().text().toStdString().c_str());
            return;
        }
        if (next) {
            if (const QString failed = writeNextMonth(*db, s); !failed.isEmpty()) {
                state.SkipWithError(failed.toStdString().c_str());
                return;
            }
        }
        loadMs += double(loading.nsecsElapsed()) / 1e6;
        if (const QString failed = wj::test::putInForm(*db, form); !failed.isEmpty()) {
            state.SkipWithError(failed.toStdString().c_str());
            return;
        }
        wj::payroll::CalcEngine::Settings settings;
        settings.category = s.category;
        settings.month = s.month + (next ? 1 : 0);
        settings.taxRule = wj::payroll::taxRuleFor(*db, {s.category, settings.month});
        wj::payroll::CalcEngine engine(*db, settings);
        state.ResumeTiming();
        const wj::payroll::CalcResult r = engine.CalculateByFormulas();
        if (!r) {
            state.SkipWithError(r.message ? r.message->text.toStdString().c_str() : "failed");
            return;
        }
    }
    state.counters["load_ms"] = loadMs / double(state.iterations());
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = backendName;
        wj::bench::inBothForms(name + "/fresh_month", wj::bench::monthSizes, 1, freshMonth, backend, false);
        wj::bench::inBothForms(name + "/next_month", wj::bench::monthSizes, 1, freshMonth, backend, true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
