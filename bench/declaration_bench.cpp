// The income declaration over twelve months of 10,000 and 100,000 taxed
// persons: the month check, the options, the one statement and every cell's
// text, on SQLite and, when WJ_TEST_PG names a server, on PostgreSQL; bare and
// analysed.
#include "bench/monthbenchmain.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"
#include "tax/declarationreport.h"
#include "tax/schema.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBuiltMonth = 3; // the month the builder fills; the others are copies of it

// Returns the failure's text, empty on success. The tax rows are selected from WA_WjData without a
// month filter, so the copying must come first: done the other way round, only the built month
// would have them.
QString copyToTheYear(wj::db::SuiteDatabase& db)
{
    if (const QString copied = wj::test::copyToTheYear(db, kBuiltMonth); !copied.isEmpty())
        return copied;
    // A tax row per person and month, the taxable amount the net pay.
    if (!db.execute(
            u"INSERT INTO WA_SDS (cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iSD_month, iAccMonth, "
            "cSD_article, yIncom_sum, yOutlay, yIncomForTax, iRate_tax, ySSKCS, yTax) "
            "SELECT cWjGradeNum, cPsn_Num, cPsn_Name, iYear, iMonth, iMonth, '工资', F_3 + 2000, 2000, F_3, "
            "CASE WHEN F_3 > 20000 THEN 25 ELSE 20 END, 375, F_3 * 0.2 - 375 FROM WA_WjData"_s))
        return db.lastError();
    return {};
}

wj::test::BenchMonth& year(wj::db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 20).personCategory(1, u"工人"_s).numbers(1).persons(persons);
        // The builder's own failure is returned before any SQL runs on its database.
        if (!b.ok())
            return b.error();
        wj::db::SuiteDatabase& db = b.database();
        for (const wj::db::TableDef& t : wj::suite::accountTables())
            if (t.name == u"AccInformation"_s && !db.createTable(t))
                return db.lastError();
        if (const wj::Status s = wj::tax::addDeclarationConfig(db); !s.ok())
            return s.error().text();
        // Net pay follows from the person number and repeats every 30,000: number 12 gets 1512,
        // number 30001 gets 1501. Above 20000 the tax row takes the rate 25, otherwise 20, so
        // number 25000 with 26500 gets 25.
        if (!db.execute(u"UPDATE WA_psn SET bTaxBz = 1, cMemo = '备注'"_s) ||
            !db.execute(u"UPDATE WA_WjData SET F_3 = 1500 + CAST(cPsn_Num AS INTEGER) % 30000"_s))
            return db.lastError();
        // The item's column is built from the id the builder gave it, so the option row below
        // follows that id instead of fixing a column name.
        const QString item = u"F_"_s + QString::number(b.itemId(u"项目1"_s));
        // Four options, each reading another table: department, tax row, pay row and person. The
        // declaration thus has to bring all four together, with text and summed number columns
        // mixed.
        if (!db.execute(
                u"INSERT INTO WA_RatePayItems (RateID, RateName, RateTable, RateField, RateIsSum, RateAlign, "
                "RateDefault, RateCheck) VALUES (6, '部门名称', 'department', 'cdepname', '', '1', '0', "
                "'1'), "
                "(7, '税率', 'wa_sds', 'iRate_tax', '√', '7', '0', '1'), "
                "(8, '项目1', 'WA_WjData', ?, '√', '7', '0', '1'), "
                "(9, '备注', 'wa_psn', 'cMemo', '', '1', '0', '1')"_s,
                {item}))
            return db.lastError();
        // Last, because the copies and the tax rows take over the F_3 set above.
        return copyToTheYear(db);
    });
}

void declaration(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    wj::test::BenchMonth& m = year(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    // The store serves all passes, while the report is built anew in each, so its construction is
    // timed too.
    wj::tax::DeclarationStore store(m.db);
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        wj::tax::DeclarationReport report(store, {u"001"_s, kBuiltMonth});
        const wj::tax::DeclarationBuild b = report.Sds_Calc();
        // A message means that the declaration was not built; the case stops rather than time a
        // refusal.
        if (b.message) {
            state.SkipWithError(b.message->text.toStdString().c_str());
            return;
        }
        // Overwritten on each pass, so the last grid's size is the one shown.
        state.counters["persons"] = static_cast<double>(b.grid.persons.size());
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends)
        for (benchmark::internal::Benchmark* b :
             wj::bench::inBothForms(std::string(backendName) + "/declaration", wj::bench::monthSizes, 3, declaration,
                                    backend))
            b->MeasureProcessCPUTime();
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
