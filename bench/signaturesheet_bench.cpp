// The signature sheet of a year of 10,000 and 100,000 persons (60 number
// items, 300 departments, twelve months, a sheet of 14 columns), on SQLite and,
// when WJ_TEST_PG names a server, PostgreSQL: from the month choice to the
// first screen as the window fills (the month's work table, the entry of every
// chosen department, count, totals and the first page through the grid's
// model), beside the naive fill of the old pattern (every month's work table,
// every row read and every cell written to the grid before it shows). Also a
// department's fill for continuous printing with its page subtotals, and the
// pay slips of every person picked. The module's fills bare and analysed, the
// naive fill analysed.
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/ui/flexgrid.h"
#include "reports/manager/gridtext.h"
#include "reports/manager/schema.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/worktable.h"
#include "reports/tables/pagesubtotals.h"
#include "reports/tables/payrollsheet.h"
#include "reports/tables/sheetstore.h"
#include "reports/tables/ui/sheetmodel.h"
#include "setup/datarights.h"
#include "bench/monthbenchmain.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::reports;

namespace {

constexpr int kDepartments = 300;
constexpr int kMonth = 3;
// What a maximised sheet shows of its rows, and the rows a page of continuous printing holds.
constexpr int kScreenRows = 40;
constexpr int kRowsPerPage = 30;

// 人员编号, 姓名, 项目1 … 项目10, 实发合计, 签名.
QStringList sheetTitles()
{
    QStringList out{u"人员编号"_s, u"姓名"_s};
    for (int i = 1; i <= 10; ++i)
        out << u"项目"_s + QString::number(i);
    return out << u"实发合计"_s << u"签名"_s;
}

wj::test::BenchMonth& year(db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, kDepartments);
        b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s).numbers(60);
        b.month(2024, 1).persons(persons);
        if (!b.ok())
            return {};
        db::SuiteDatabase& db = b.database();
        // Net pay from the first item, some of it 0 so the option has rows to hide.
        const QString first = db::ident::itemColumn(b.itemId(u"项目1"_s));
        db.execute(u"UPDATE WA_WjData SET F_3 = CASE WHEN "_s + first + u" < 100 THEN 0 ELSE "_s + first + u" END"_s);
        b.copyMonths(12);
        if (!b.ok())
            return {};
        if (const Status made = createReportTables(db); !made.ok())
            return made.error().text();
        if (const auto seeded = TableDefinitions(db).initialise(u"001"_s); !seeded.ok())
            return seeded.error().text();
        db.execute(u"DELETE FROM WA_WjBItemTitle WHERE cWjGradeNum = '001' AND iWjBName_id IN (1, 2)"_s);
        for (int table : {1, 2})
            for (const QString& t : sheetTitles())
                db.execute(u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, "
                           "iWjItemWidth) VALUES ('001', ?, ?, ?, 8)"_s,
                           {table, t, t == u"签名"_s ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t)});
        // An operator with rights to every department and item, row by row: the
        // rights are lists, not "All".
        db.execute(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('001', 'clerk', 0)"_s);
        db.execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) SELECT '001', 'clerk', 0, "
                   "cDept_Num FROM WA_Dept WHERE cWjGradeNum = '001'"_s);
        db.execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) SELECT '001', 'clerk', 1, "
                   "CAST(iWjItem_id AS varchar(20)) FROM WA_WjItem WHERE cWjGradeNum = '001'"_s);
        return {};
    });
}

// The opener's request: the clerk's rights and every department picked.
TableWindowRequest request(db::SuiteDatabase& db, SheetKind kind)
{
    setup::DataRights rights(db, u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    TableWindowRequest r;
    r.id = kind == SheetKind::SignatureSheet ? 1 : 2;
    r.index = r.id - 1;
    r.name = kind == SheetKind::SignatureSheet ? u"工资发放签名表"_s : u"工资发放条"_s;
    r.FieldItem = rights.GetAuthList(false);
    r.FieldDept = rights.GetAuthList(true);
    for (const QList<QVariant>& d :
         db.rows(u"SELECT cDepName, cDepCode FROM Department ORDER BY cDepCode"_s).valueOr())
        r.departments.gSelDepts.append({d.value(0).toString(), 1, d.value(1).toString()});
    r.departments.gbOptCancel = false;
    if (kind == SheetKind::PaySlips)
        for (const QList<QVariant>& p :
             db.rows(u"SELECT cPsn_Num FROM WA_psn WHERE cWjGradeNum = '001' ORDER BY cPsn_Num"_s).valueOr())
            r.persons << p.value(0).toString();
    return r;
}

// What the first screen shows: every cell of its rows as text.
qsizetype readScreen(const ui::GridModel& model, int rows)
{
    qsizetype chars = 0;
    for (int r = 0; r < std::min(rows, model.rowCount()); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.text(r, c).size();
    return chars;
}

// The old fill: the work table of every month, then every row of the month
// within a condition that grows with the departments, each cell written to the
// grid, and the totals in a statement of their own.
bool naiveFill(db::SuiteDatabase& db, WjbRun& run, const TableWindowRequest& r, const QList<WjbColumn>& definitions,
               ui::GridModel& model, qsizetype& shown)
{
    BuildRequest build;
    build.kind = BuildKind::Detail;
    build.columns = definitions;
    build.items = r.FieldItem;
    build.departments = r.FieldDept;
    if (!WorkTableBuilder(db, run, {u"001"_s, 2024}).build(build).ok())
        return false;
    QStringList ors;
    QVariantList params{kMonth};
    for (const shell::SelDept& d : r.departments.gSelDepts) {
        ors << u"cDept_Num LIKE ?"_s;
        params << QString(d.code + u'%');
    }
    const QString where = u" WHERE iMonth = ? AND ("_s + ors.join(u" OR "_s) + u')';
    const db::Rows rows =
        db.rows(u"SELECT * FROM "_s + run.gcWjbTempTable + where + u" ORDER BY C_0"_s, params).valueOr();
    QStringList sums;
    for (qsizetype k = 2; k < definitions.size() - 1; ++k)
        sums << u"SUM(C_"_s + QString::number(k) + u')';
    const db::Rows totals =
        db.rows(u"SELECT "_s + sums.join(u", "_s) + u" FROM "_s + run.gcWjbTempTable + where, params).valueOr();
    // The work table's C_n follow its leading columns.
    const qsizetype lead = rows.isEmpty() ? 0 : rows[0].size() - definitions.size();
    model.setRows(0, 0, {});
    model.setColumnCount(int(definitions.size()));
    model.setRowCount(int(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i)
        for (int c = 0; c < definitions.size(); ++c) {
            const QVariant v = rows[i].value(lead + c);
            model.setValue(i, c, c >= 2 && c < definitions.size() - 1 ? QVariant(gridValueText(v, 2)) : v);
        }
    for (int c = 0; c < sums.size(); ++c)
        model.setValue(int(rows.size()), c + 2, gridValueText(totals.value(0).value(c), 2));
    shown = rows.size();
    return !totals.isEmpty();
}

enum class Case
{
    FirstScreen,     // the sheet, entry 全部 with every department chosen
    ContinuousPrint, // one department's fill, every row read, page subtotals at 30 rows
    PaySlips,        // the pay slips, entry 全部 with every person picked
};

void sheet(benchmark::State& state, bench::Form form, db::Backend backend, Case what, bool naive)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = year(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    db::SuiteDatabase& db = m.db;
    const SheetKind kind = what == Case::PaySlips ? SheetKind::PaySlips : SheetKind::SignatureSheet;
    const TableWindowRequest r = request(db, kind);
    WjbRun run;
    run.gcWjbTempTable = u"tbl_WjBbenchS1"_s;
    // The previous case's table goes before the clock runs: its size is not this case's work.
    DropTable(db, run.gcWjbTempTable);
    SheetStore store(db);
    PayrollSheet payroll({&db, &store, &run, u"001"_s, 2024, nullptr, nullptr}, kind, r);
    if (const Status loaded = payroll.load(); !loaded.ok()) {
        state.SkipWithError(loaded.error().text().toStdString().c_str());
        return;
    }
    const QList<SheetEntry> entries = payroll.entries();
    const SheetEntry& entry = what == Case::ContinuousPrint ? entries.value(1) : entries.value(0);
    ui::GridModel model;
    qsizetype shown = 0;
    qsizetype subtotals = 0;
    for (auto _ : state) {
        if (!bench::runInForm(state, form, {&db}))
            return;
        if (naive) {
            if (!naiveFill(db, run, r, payroll.RecSetA(), model, shown)) {
                state.SkipWithError(db.lastError().toStdString().c_str());
                return;
            }
            benchmark::DoNotOptimize(readScreen(model, kScreenRows));
            continue;
        }
        const SheetFill f = payroll.fill(entry, kMonth, false);
        if (!f.rows) {
            state.SkipWithError(db.lastError().toStdString().c_str());
            return;
        }
        const QList<SheetColumn> columns = payroll.columns();
        setSheetModel(model, columns, f, what == Case::ContinuousPrint);
        shown = f.count;
        if (what == Case::ContinuousPrint) {
            QList<SubtotalColumn> sub;
            for (const SheetColumn& c : columns)
                sub.append({c.number, c.captionDecimals});
            const auto text = [&model](int row, int col) {
                return row == 0 ? model.headerLabel(col) : model.text(row - 1, col);
            };
            subtotals = InsertPageSubtotals(text, int(f.count) + 2, sub, kRowsPerPage, f.hasTotals).size();
        } else {
            benchmark::DoNotOptimize(readScreen(model, kScreenRows));
        }
    }
    state.counters["rows"] = double(shown);
    if (what == Case::ContinuousPrint)
        state.counters["subtotals"] = double(subtotals);
}

void registerAll()
{
    const struct
    {
        const char* name;
        Case what;
        bool naive;
    } cases[] = {
        {"first_screen/module", Case::FirstScreen, false},
        {"first_screen/naive", Case::FirstScreen, true},
        {"continuous_print_department/module", Case::ContinuousPrint, false},
        {"pay_slips_all/module", Case::PaySlips, false},
    };
    for (const auto& [backendName, backend] : bench::kBackends)
        for (const auto& c : cases) {
            const std::string name = std::string(backendName) + "/" + c.name;
            if (c.naive)
                bench::inForm(name, bench::Form::Analysed, bench::monthSizes, 1, sheet, backend, c.what, c.naive);
            else
                bench::inBothForms(name, bench::monthSizes, 1, sheet, backend, c.what, c.naive);
        }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
