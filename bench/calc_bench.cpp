// The month's recalculation: 10,000 and 100,000 persons, 60 formula items
// (arithmetic, divisions, self-reference, iff over 人员类别 and 部门, chains of
// items reading the ones before), every person taxed and small change in yuan,
// on SQLite and (when WJ_TEST_PG names a server) PostgreSQL. Then one
// person's calculation in the 100,000-row month, the cost of the dynamic
// calculation. Each bare and analysed.
#include "bench/monthbenchmain.h"
#include "bench/calcformulas.h"
#include "payroll/calcengine.h"
#include "payroll/calcrecord.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "setup/seeding.h"
#include "tax/calcrule.h"
#include "tax/schema.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using wj::money::Decimal;

namespace {

using wj::bench::kFormulaItems;
using wj::bench::kInputs;
using wj::bench::formulaOf;
// The month every part works on: the builder opens it with the month before as the last closed
// one, and the engine and the record are asked for it.
constexpr int kMonth = 3;

// Members are destroyed from the last to the first, so db goes before the scratch database it was
// opened on. Keep that order of declaration.
struct Month
{
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    wj::db::SuiteDatabase db;
    // Empty when the month is ready to use. Each benchmark looks here first and skips with this
    // text.
    QString error;
    QList<std::pair<int, QString>> formulas; // item, text
};

// Keyed by backend and number of persons, so the benchmarks of one size share one database.
std::map<std::pair<wj::db::Backend, int>, std::unique_ptr<Month>> months;

QString item(int n)
{
    return wj::bench::calcItem(n);
}

// Builds a month at the first request and returns the stored one afterwards. A build that failed
// is stored too, so later callers get its error at once instead of building again.
Month& month(wj::db::Backend backend, int persons)
{
    // operator[] puts a null pointer in for a new key, and m refers to that slot, which is filled
    // below.
    auto& m = months[{backend, persons}];
    if (m)
        return *m;
    m = std::make_unique<Month>();
    m->scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
    // A reason in unavailable() ends the test before open() is called; the next line then takes
    // that reason, or the database's own error when it was open() that failed.
    if (!m->scratch->unavailable().isEmpty() || !m->scratch->open(m->db)) {
        m->error = m->scratch->unavailable().isEmpty() ? m->db.lastError() : m->scratch->unavailable();
        return *m;
    }
    wj::test::PayrollMonthBuilder b(m->db);
    b.category(u"001"_s).month(2024, kMonth).lastClosed(2024, kMonth - 1).withholdsTax().carriesSmallChange();
    // Codes run from 01 to 20 while the names carry the bare number, so the formulas' test for 部门3
    // meets the department with code 03.
    for (int d = 1; d <= 20; ++d)
        b.department(QString::number(d).rightJustified(2, u'0'), u"部门"_s + QString::number(d));
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
    for (int n = 1; n <= kInputs + kFormulaItems; ++n)
        b.number(item(n), 2, n <= kInputs ? 10 : 16);
    b.persons(persons);
    if (!b.ok()) {
        m->error = b.error();
        return *m;
    }
    if (const wj::Status seeded = wj::tax::seedCategoryTax(m->db, u"001"_s, {true, true}); !seeded.ok()) {
        m->error = seeded.error().text();
        return *m;
    }
    // Without a WHERE the update reaches every row of WA_psn, so no person drops out of the tax
    // part of the calculation.
    if (!m->db.execute(u"UPDATE WA_psn SET bTaxBz = 1, bForeign = 0"_s)) {
        m->error = m->db.lastError();
        return *m;
    }
    // Items 11 to 70. Item 11 has j = 1 and gets 项目11*1.01+项目2; item 16 has j = 6 and gets
    // 项目15/3+项目7.
    for (int n = kInputs + 1; n <= kInputs + kFormulaItems; ++n)
        m->formulas.append({b.itemId(item(n)), formulaOf(n)});
    // The totals go last because they read computed items, and 实发合计 reads the two totals before
    // it.
    m->formulas.append(wj::bench::totalFormulas());
    int order = 0;
    // The position in the list becomes iFormulaNum: 0 to 59 for the items, 60 to 62 for the
    // totals.
    for (const auto& [id, text] : m->formulas)
        m->db.execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
                      "VALUES ('001', ?, ?, ?)"_s,
                      {id, text, order++});
    // Every benchmark gets its month before it calls engine(), so the rule is registered by the
    // time taxRuleFor is asked.
    wj::tax::registerCalculationRule();
    return *m;
}

// Called inside the timed loops, so looking up the tax rule and setting up the engine count
// towards each calculation.
wj::payroll::CalcEngine engine(Month& m)
{
    wj::payroll::CalcEngine::Settings s;
    s.category = u"001"_s;
    s.month = kMonth;
    s.taxRule = wj::payroll::taxRuleFor(m.db, {u"001"_s, kMonth});
    return wj::payroll::CalcEngine(m.db, s);
}

void engineMonth(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    // The first call for a size builds the whole database. It stands before the loop, so that time
    // is not measured.
    Month& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        const wj::payroll::CalcResult r = engine(m).CalculateByFormulas();
        if (!r) {
            state.SkipWithError(r.message ? r.message->text.toStdString().c_str() : "failed");
            return;
        }
    }
}

void onePerson(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    const int persons = int(state.range(0));
    Month& m = month(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    int n = 0;
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        // Steps through the persons instead of taking neighbours: of 100,000 the first are 000001,
        // 007920 and 015839. 7919 shares no factor with 100,000, so no person would come twice
        // before all had their turn.
        const QString person = QString::number(1 + (n++ * 7919) % persons).rightJustified(6, u'0');
        if (!engine(m).CalculateByFormulas(person)) {
            state.SkipWithError("one person failed");
            return;
        }
    }
}

// What the record of the month's calculation costs it: the digest of the
// settings it calculates with, which the run keeps with its calculated mark.
void calcRecord(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    Month& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        const wj::Result<QString> record = wj::payroll::calculationRecord(m.db, u"001"_s, kMonth);
        if (!record.ok()) {
            state.SkipWithError(record.error().text().toStdString().c_str());
            return;
        }
    }
}

void registerAll()
{
    using namespace wj::bench;
    // The backend's name leads each benchmark's name. Only the whole month's calculation runs at
    // all the month sizes; the record and the single person run at the large size.
    for (const auto& [backendName, backend] : kBackends) {
        const std::string name = backendName;
        inBothForms(name + "/calcRecord", largeSize, 5, calcRecord, backend);
        inBothForms(name + "/engineMonth", monthSizes, 1, engineMonth, backend);
        inBothForms(name + "/onePerson", largeSize, 10, onePerson, backend);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // months is static and would hold its databases until after main returns; the callback gives
    // the runner the means to drop them earlier.
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll, [] { months.clear(); });
}
