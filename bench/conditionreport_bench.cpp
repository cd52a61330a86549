// The condition reports' 确认 over a year of 10,000 and 100,000 persons (60
// number items, 300 departments, twelve months), on SQLite and, when
// WJ_TEST_PG names a server, PostgreSQL: from the click to the grid of the
// business month (12), with a department and an amount condition (and the
// summary without any: every row kept). Beside each report the naive pattern:
// both result tables with every month and every item column, the filter pasted
// in, and the grid filled cell by cell. The reports bare and analysed, the
// naive pattern analysed.
#include "bench/monthbenchmain.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "reports/analysis/conditionreport.h"
#include "reports/analysis/conditionreportstore.h"
#include "reports/manager/schema.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/worktable.h"
#include "shell/texthelpers.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::reports;

namespace {

// The builder writes its work table under this name and the condition reports get the same name
// through their context, so both sides have to use this one constant.
const QString kWork = u"tbl_WjBcondA1"_s;
// The last of the twelve months that year() builds. The module gets it in its context and for its
// grid, while the naive way applies it only after both result tables are filled with every month.
constexpr int kMonth = 12;

wj::test::BenchMonth& year(db::Backend backend, int persons)
{
    // The builder callback hands back an error text, and an empty string means that the data is
    // complete.
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 300);
        b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s).numbers(60);
        // The order matters: January gets its persons first, the copies then spread it to month
        // 12, and the sums over months 1 to 12 need those copies.
        b.month(2024, 1).persons(persons).copyMonths(12).sumMonths(1, 12);
        if (!b.ok())
            return b.error();
        db::SuiteDatabase& db = b.database();
        // The report tables have to exist before the definitions of category 001 can be seeded;
        // conditionReport() later reads its columns from these definitions.
        if (const Status made = createReportTables(db); !made.ok())
            return made.error().text();
        if (const auto seeded = TableDefinitions(db).initialise(u"001"_s); !seeded.ok())
            return seeded.error().text();
        return {};
    });
}

// Which report a benchmark runs. Detail has no naive counterpart.
enum class Report
{
    Summary,
    Statistics,
    Detail,
};

ConditionReportKind kindOf(Report r)
{
    return r == Report::Summary ? ConditionReportKind::Summary
                                : r == Report::Statistics ? ConditionReportKind::Statistics : ConditionReportKind::Detail;
}

// 部门 = 部门1 (code 01) and 项目1 > 100.
ConditionRows conditions()
{
    ConditionRows rows;
    // The first row has no connector because nothing precedes it. Its last field carries the
    // department code, which naive() writes into its filter as LIKE '01%'.
    rows[0] = {{}, u"部门"_s, u"="_s, u"部门1"_s, u"01"_s};
    rows[1] = {u"且"_s, u"项目1"_s, u">"_s, u"100"_s, {}};
    return rows;
}

// The Part's statements as written: every month and item, the filter as text,
// then the month's groups and a grid made cell by cell.
qsizetype naive(db::SuiteDatabase& db, Report report, const ConditionColumns& columns)
{
    // The sort by iOrder is relied on below, where the filtered item is picked by its position in
    // this list.
    const db::Rows items =
        db.rows(u"SELECT WA_WjtblSet.iWjItem_id, cSetWjItemName FROM WA_WjItem INNER JOIN WA_WjtblSet ON "
                "WA_WjItem.iWjItem_id = WA_WjtblSet.iWjItem_id WHERE WA_WjItem.cWjGradeNum = '001' ORDER BY iOrder"_s)
            .valueOr();
    // The aliases give the columns plain names, so that the statements on N1 and N2 can use them
    // without a table prefix.
    QString select = u"WA_WjData.cPsn_Num AS cPsn_Num, WA_WjData.cPsn_Name AS cPsn_Name, Department.cDepName AS "
                     "cDepName, WA_grade.cPsnGrd AS cPsnGrd, WA_WjData.cDept_Num AS cDept_Num"_s;
    for (const QList<QVariant>& i : items)
        select += u", WA_WjData."_s + db::ident::itemColumn(i[0].toInt());
    select += u", WA_WjData.iMonth AS iMonth"_s;
    // Both tables are still there from the previous iteration on this connection. On the first
    // pass there is nothing to drop, hence the ignored errors.
    db.executeIgnoringErrors(u"DROP TABLE N1"_s);
    db.executeIgnoringErrors(u"DROP TABLE N2"_s);
    // No month condition here: 10,000 persons over twelve months can put 120,000 rows into N1. The
    // left joins keep rows without a department, whereas the inner joins drop those without a
    // person or grade record.
    db.execute(u"CREATE TEMPORARY TABLE N1 AS SELECT "_s + select
               + u" FROM WA_WjData LEFT JOIN WA_Dept ON WA_WjData.cWjGradeNum = WA_Dept.cWjGradeNum AND "
                 "WA_Dept.cDept_Num = WA_WjData.cDept_Num LEFT JOIN Department ON WA_Dept.cDept_Num = "
                 "Department.cDepCode INNER JOIN WA_psn ON WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND "
                 "WA_WjData.cPsn_Num = WA_psn.cPsn_Num AND WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum INNER JOIN "
                 "WA_grade ON WA_psn.iPsnGrd_id = WA_grade.iPsnGrd_id WHERE WA_WjData.cWjGradeNum = '001' AND "
                 "WA_WjData.bTFBZ = 0 AND WA_WjData.bDCBZ = 0 ORDER BY Department.cDepCode, WA_psn.cPsn_Num"_s);
    const QString item = db::ident::itemColumn(items.value(6).value(0).toInt()); // 项目1
    // A null amount fails "> 100" with or without COALESCE, since 0 is not above 100 either. Both
    // forms keep the same rows and differ only in the work per row.
    const QString value = report == Report::Statistics ? u"COALESCE("_s + item + u",0)"_s : item;
    db.execute(u"CREATE TEMPORARY TABLE N2 AS SELECT * FROM N1 WHERE cDept_Num LIKE '01%' AND "_s + value + u">100"_s);
    QString groups = u"SELECT cDepName, cPsnGrd"_s;
    // Each chosen column adds exactly one expression, so the result keeps the grid's width. For
    // example, a count, a sum and a column of another kind give COUNT(*), SUM of the first term's
    // item, and NULL after the two group columns.
    for (const ConditionColumn& c : columns.chosen)
        groups += c.aggregate == ConditionColumn::Aggregate::Count ? u", COUNT(*)"_s
                  : c.aggregate == ConditionColumn::Aggregate::Sum
                      ? u", SUM("_s + db::ident::itemColumn(c.terms[0].itemId) + u')'
                      : u", NULL"_s;
    // Only now are the other eleven months left out. The result has one row per pair of department
    // name and grade.
    const db::Rows rows =
        db.rows(groups + u" FROM N2 WHERE iMonth = "_s + QString::number(kMonth) + u" GROUP BY cDepName, cPsnGrd"_s)
            .valueOr();
    QList<QStringList> grid;
    for (const QList<QVariant>& r : rows) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << shell::FormatAmount(v, 2).toString();
        grid << cells;
    }
    // The row count goes back to the caller, which feeds it to DoNotOptimize and the "rows"
    // counter.
    return grid.size();
}

// Everything before the loop is set up once and stays untimed. The filtered flag affects the
// module's way only, because naive() has its conditions written into the SQL.
void conditionReport(benchmark::State& state, bench::Form form, db::Backend backend, Report report, bool naiveWay,
                     bool filtered)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = year(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    db::SuiteDatabase& db = m.db;
    // The opener's work table is there before step 1.
    WjbRun run;
    // Has to be set before the build below, which receives the run and with it the name of the
    // table.
    run.gcWjbTempTable = kWork;
    const ConditionReportKind kind = kindOf(report);
    BuildRequest build;
    // Statistics shares the Summary build; only Detail needs a work table of its own kind.
    build.kind = kind == ConditionReportKind::Detail ? BuildKind::Detail : BuildKind::Summary;
    build.columns = TableDefinitions(db).columns(u"001"_s, conditionTableId(kind)).valueOr();
    if (!WorkTableBuilder(db, run, {u"001"_s, 2024}).build(build).ok()) {
        state.SkipWithError(db.lastError().toStdString().c_str());
        return;
    }
    ConditionReportStore store(db, u"001"_s);
    const ConditionSource source = store.source(kind, run, shell::AuthList::all()).valueOr();
    ConditionColumnChoice choice(source);
    // Every available column is chosen, and the naive way gets the same choice, so both work for
    // equally wide reports.
    choice.moveAllRight();
    const ConditionColumns columns = choice.confirm();
    qsizetype rows = 0;
    for (auto _ : state) {
        if (!bench::runInForm(state, form, {&db}))
            return;
        // Detail takes the module's branch even when the naive way is asked for, as naive() can
        // only group.
        if (naiveWay && kind != ConditionReportKind::Detail) {
            rows = naive(db, report, columns);
        } else {
            ConditionReport logic(store, source);
            const ConditionReport::Context context{kMonth, shell::AuthList::all(), kWork};
            // Empty condition rows stand for no filter. The confirmation names the result tables
            // that the grids below read and that are dropped at the end of the iteration.
            const ConditionReport::Confirmed c =
                logic.confirm(columns, filtered ? conditions() : ConditionRows{}, context);
            if (c.outcome != ConditionReport::Outcome::Ready) {
                state.SkipWithError("the conditions found nothing");
                return;
            }
            // Summary and statistics read the second result table, while the detail grid is made
            // from the condition and the context instead.
            const Result<ConditionGrid> g =
                kind == ConditionReportKind::Summary      ? logic.summaryGrid(columns, c.tables.second, kMonth)
                : kind == ConditionReportKind::Statistics ? logic.statisticsGrid(columns, c.tables.second, kMonth)
                                                          : logic.detailGrid(columns, c.condition, context,
                                                                             run.gbWjbHasPsnNum, kMonth);
            if (!g.ok()) {
                state.SkipWithError(g.error().text().toStdString().c_str());
                return;
            }
            rows = g->cells.size();
            // Dropping belongs to the measured time here, just as naive() drops its two tables
            // within its own.
            store.dropResultTables(c.tables);
        }
        benchmark::DoNotOptimize(rows);
    }
    // Holds the grid rows of the last iteration; the data and conditions are the same in each.
    state.counters["rows"] = double(rows);
}

void registerAll()
{
    const std::pair<const char*, Report> reports[] = {
        {"summary", Report::Summary}, {"statistics", Report::Statistics}, {"detail", Report::Detail}};
    for (const auto& [backendName, backend] : bench::kBackends) {
        const std::string name = backendName;
        for (const auto& [reportName, report] : reports) {
            bench::inBothForms(name + "/" + reportName + "/module", bench::monthSizes, 1, conditionReport, backend,
                               report, false, true);
            // Without this test a detail run would be listed as naive but measure the module.
            if (report != Report::Detail)
                bench::inForm(name + "/" + reportName + "/naive", bench::Form::Analysed, bench::monthSizes, 1,
                              conditionReport, backend, report, true, true);
        }
        // Summary again with filtered set to false, so that the cost of keeping every row can be
        // read beside the filtered run.
        bench::inBothForms(name + "/summary/unfiltered", bench::monthSizes, 1, conditionReport, backend,
                           Report::Summary, false, false);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
