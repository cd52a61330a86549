// The allocation run by persons with detail: 100,000 (and 10,000) persons over
// twelve months, 60 items, 300 departments and three person categories; a type
// over 10 items composed for every department and person category, every
// department remembered. From the request to the model built and the first
// screen's cells formatted, on SQLite (WAL) and, when WJ_TEST_PG names a
// server, PostgreSQL; beside it the Part's own pattern in the same run: every
// subject found by scanning the subject rows from the first, and one count
// query per added row. The run and the month's gate bare and analysed, the
// Part's pattern analysed.
#include "bench/monthbenchmain.h"
#include "allocation/allocationgrid.h"
#include "allocation/allocationrun.h"
#include "allocation/allocationstore.h"
#include "allocation/schema.h"
#include "payroll/monthgate.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "bench/allocationyear.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using wj::allocation::AllocationGridModel;
using wj::allocation::AllocationRequest;
using wj::allocation::AllocationRun;
using wj::allocation::AllocationStore;
using wj::allocation::RunContext;
using wj::money::Decimal;

namespace {

using namespace wj::bench;

// What the first screen shows: every cell's text and colour of its rows.
qint64 firstScreen(const AllocationGridModel& model)
{
    qint64 characters = 0;
    for (int r = 0; r < std::min(kFirstScreenRows, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex i = model.index(r, c);
            characters += model.data(i).toString().size();
            characters += model.data(i, Qt::BackgroundRole).isValid() ? 1 : 0;
        }
    return characters;
}

void allocationRun(benchmark::State& state, Form form, wj::db::Backend backend)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = year(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    AllocationStore store(m.db);
    for (auto _ : state) {
        if (!runInForm(state, form, {&m.db}))
            return;
        AllocationGridModel model;
        AllocationRun run(store, context());
        if (run.run(request(), model) != AllocationRun::Outcome::Done) {
            state.SkipWithError(run.error().text().toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(firstScreen(model));
        state.counters["rows"] = model.rowCount();
    }
}

// The Part's pattern: the procedure's rows (every column of WA_WjData, DISTINCT),
// the subject rows scanned from the first for each row and item, and a count of
// the department's live allocation rows after each row added; every cell
// formatted into the row's text as it is added.
void naiveRun(benchmark::State& state, Form form, wj::db::Backend backend)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = year(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    wj::db::SuiteDatabase& db = m.db;
    AllocationStore store(db);
    const QList<wj::allocation::AllocationItem> items = store.typeItems(u"001"_s, 1).valueOr();
    const Decimal ratio = Decimal::fromInt(14);
    const Decimal hundred = Decimal::fromInt(100);
    for (auto _ : state) {
        if (!runInForm(state, form, {&db}))
            return;
        const wj::Result<wj::db::Rows> rows = db.rows(
            u"SELECT DISTINCT Department.cDepName, WA_grade.cPsnGrd, WA_WjData.* FROM WA_WjSUMCOMCFG "
            "JOIN WA_WjData ON WA_WjSUMCOMCFG.iPsnGrd_id = WA_WjData.iPsnGrd_id AND WA_WjSUMCOMCFG.cDepCode = "
            "WA_WjData.cDept_Num JOIN WA_FTInfo ON substr(WA_FTInfo.cFTInfo, 3) = WA_WjData.cDept_Num "
            "LEFT JOIN Department ON WA_WjData.cDept_Num = Department.cDepCode LEFT JOIN WA_grade ON "
            "WA_WjData.iPsnGrd_id = WA_grade.iPsnGrd_id WHERE WA_WjData.bDCBZ = 0 AND WA_WjData.bTFBZ = 0 AND "
            "WA_WjData.cWjGradeNum = '001' AND WA_WjData.iYear = 2024 AND WA_WjData.iMonth = 3 AND "
            "WA_FTInfo.cWjGradeNum = '001' AND WA_FTInfo.cFTInfo LIKE 'BM%'"_s);
        const wj::Result<wj::db::Rows> subjects =
            db.rows(u"SELECT iJT_id, cDepCode, iPsnGrd_id, iWjItem_id, cDebit, cCreditSide FROM WA_WjSUMCOMCFG "
                    "WHERE cWjGradeNum = '001'"_s);
        if (!rows.ok() || !subjects.ok()) {
            state.SkipWithError("the naive queries failed");
            return;
        }
        QStringList names;
        for (const auto& c : db.columns(u"WA_WjData"_s))
            names << c.name.toLower();
        const int deptCol = 2 + int(names.indexOf(u"cdept_num"_s));
        const int gradeCol = 2 + int(names.indexOf(u"ipsngrd_id"_s));
        QList<int> itemCols;
        for (const auto& item : items)
            itemCols << 2 + int(names.indexOf(wj::db::ident::itemColumn(item.id).toLower()));
        QStringList grid;
        int marked = 0;
        for (const QList<QVariant>& r : rows.value()) {
            QStringList cells{r[0].toString(), r[1].toString()};
            bool any = false;
            for (qsizetype j = 0; j < items.size(); ++j) {
                const wj::db::Rows& s = subjects.value();
                qsizetype found = -1;
                for (qsizetype k = 0; k < s.size(); ++k)
                    if (s[k][0].toInt() == 1 && s[k][1].toString() == r[deptCol].toString() &&
                        s[k][2].toInt() == r[gradeCol].toInt() && s[k][3].toInt() == items[j].id) {
                        found = k;
                        break;
                    }
                const Decimal value = Decimal::fromVariant(r[itemCols[j]]).value_or(Decimal());
                if (found < 0 || value.isZero()) {
                    cells << QString() << QString() << QString() << QString() << QString();
                    continue;
                }
                any = true;
                cells << wj::allocation::formatAmount(value) << wj::allocation::formatRatio(ratio)
                      << wj::allocation::formatAmount(value * ratio / hundred) << s[found][4].toString()
                      << s[found][5].toString();
            }
            if (!any)
                continue;
            grid << cells.join(u'\t');
            const int count = db.scalar(u"SELECT count(*) FROM WA_WjFT WHERE cWjGradeNum = '001' AND iJT_id = 1 "
                                        "AND iYear = 2024 AND iMonth = 3 AND cDept_Num = ? AND cRedFlag IS NULL"_s,
                                        {r[deptCol]})
                                  .valueOr()
                                  .toInt();
            marked += count > 0 ? 1 : 0;
        }
        state.counters["rows"] = double(grid.size());
        state.counters["marked"] = marked;
    }
}

// The month's gate as 工资分摊 asks it at its opening and again in 制单's
// transaction: the marks, and the record of the settings compared with the
// one the calculation kept.
void monthGate(benchmark::State& state, Form form, wj::db::Backend backend)
{
    wj::test::BenchMonth& m = year(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        if (!runInForm(state, form, {&m.db}))
            return;
        const wj::Result<wj::payroll::MonthVerdict> verdict = wj::payroll::monthVerdict(m.db, {u"001"_s, 3, 2024});
        if (!verdict.ok()) {
            state.SkipWithError(verdict.error().text().toStdString().c_str());
            return;
        }
        if (*verdict != wj::payroll::MonthVerdict::Vouched) {
            state.SkipWithError(wj::payroll::monthRefusalText(*verdict).toStdString().c_str());
            return;
        }
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : kBackends) {
        const std::string name = backendName;
        inBothForms(name + "/monthGate", largeSize, 5, monthGate, backend);
        inBothForms(name + "/allocationRun", monthSizes, 3, allocationRun, backend);
        // The baseline runs far beyond ten minutes at 100,000 persons: 10,000 only.
        inForm(name + "/allocationRun/naive", Form::Analysed, smallSize, 1, naiveRun, backend);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
