// 数据替换 over a month of 10,000 and 100,000 persons with 60 items, on
// SQLite and (when WJ_TEST_PG names a server) PostgreSQL: a constant, a row
// expression and a day's pay times the days, truncated (its quotients
// fractions), into a number item, and a row expression into a text item, each
// read in one statement, evaluated here and written in one; beside them, in
// the same run,
// the same replaces one row at a time through the expression server, as the
// replace was done before (at 10,000 only: at 100,000 it takes minutes).
// The set-based replace is measured on the month as the product leaves it
// (the statistics the change window's opening gathers), with none of the
// month and the person file, and with every table analysed: its plan must
// not depend on them. Last, the replace's read of the month as its write
// reads it, with the month held and with nothing held, side by side: the
// hold must not cost the read its plan.
#include "bench/benchsize.h"
#include "payroll/changewindowdata.h"
#include "payroll/datareplace.h"
#include "payroll/datareplacestore.h"
#include "platform/db/transaction.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/monthwrite.h"
#include "testsupport/benchmonth.h"
#include "testsupport/rowbyrowreplace.h"
#include "testsupport/tablestatistics.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using wj::payroll::DataReplace;

namespace {

constexpr int kItems = 60;

struct Replace
{
    const char16_t* target;
    const char16_t* expression;
};
const Replace kConstant{u"项目1", u"3000"};
const Replace kRowExpression{u"项目2", u"项目3*0.25+项目4"};
const Replace kQuotient{u"项目5", u"int(项目3/21.75*项目4)"};
const Replace kText{u"备注", u"str(项目3)"};

// The open change window of the month: its data read once, as the replace finds it.
struct Window
{
    wj::shell::Grade grade;
    wj::shell::LoginContext login;
    std::unique_ptr<wj::payroll::ChangeWindowData> data;
    QString error;
};

std::map<std::pair<wj::db::Backend, int>, Window> windows;

Window& window(wj::db::Backend backend, int persons)
{
    Window& w = windows[{backend, persons}];
    if (w.data || !w.error.isEmpty())
        return w;
    wj::test::BenchMonth& m =
        wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) {
            wj::test::numberedDepartments(b, 20).personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
            b.numbers(kItems).text(u"备注"_s).persons(persons);
            return QString();
        });
    if (!m.error.isEmpty()) {
        w.error = m.error;
        return w;
    }
    w.grade.cWjGradeNum = u"001"_s;
    w.grade.iLastMonth = 2;
    w.grade.iLastYear = 2024;
    w.login.giAccYear = 2024;
    w.login.giMonth = 3;
    w.data = std::make_unique<wj::payroll::ChangeWindowData>(
        m.db, wj::payroll::ChangeWindowContext::of(w.grade, w.login));
    if (const wj::Status opened = w.data->OpenWindowData(); !opened.ok()) {
        w.error = opened.error().text();
        w.data.reset();
    }
    return w;
}

// The statistics the month has when the replace runs.
enum class Form
{
    AsLeft,   // what the product gathered (opening the change window)
    Bare,     // none of the month's and the person file's
    Analysed, // every table analysed
};

// The case's month with its window open, or nothing when it could not be made (the case skipped).
Window* openedWindow(benchmark::State& state, wj::db::Backend backend)
{
    Window& w = window(backend, int(state.range(0)));
    if (w.error.isEmpty())
        return &w;
    state.SkipWithError(w.error.toStdString().c_str());
    return nullptr;
}

template<typename Run>
void measure(benchmark::State& state, wj::db::Backend backend, const Replace& r, Run run, Form form = Form::AsLeft)
{
    const int persons = int(state.range(0));
    Window* opened = openedWindow(state, backend);
    if (!opened)
        return;
    Window& w = *opened;
    wj::db::SuiteDatabase& db = wj::test::benchMonth(backend, persons, {}).db;
    if (form == Form::Bare && !wj::test::forgetStatistics(db, {u"WA_WjData"_s, u"WA_psn"_s})) {
        state.SkipWithError(db.lastError().toStdString().c_str());
        return;
    }
    if (form == Form::Analysed && !wj::test::analyseOwnTables(db)) {
        state.SkipWithError(db.lastError().toStdString().c_str());
        return;
    }
    const DataReplace::Request request{
        QString::fromUtf16(r.target), QString::fromUtf16(r.expression), {}, false};
    for (auto _ : state) {
        const DataReplace::Outcome out = run(db, w, request);
        if (out.SelState != 1 || out.iReplCount != persons) {
            state.SkipWithError(
                QString(u"replaced "_s + QString::number(out.iReplCount) + u": "_s + out.message)
                    .toStdString()
                    .c_str());
            return;
        }
    }
    state.counters["rows"] = persons;
}

void setBased(benchmark::State& state, wj::db::Backend backend, const Replace& r, Form form = Form::AsLeft)
{
    measure(
        state, backend, r,
        [](wj::db::SuiteDatabase& db, Window& w, const DataReplace::Request& request) {
            DataReplace replace(db, w.grade, w.login, *w.data);
            return replace.replace(request, [](const QString&) { return true; });
        },
        form);
}

// The read of kRowExpression's operands over the whole month in a
// transaction of its own, the month held first or not.
void monthRead(benchmark::State& state, wj::db::Backend backend, bool held)
{
    const int persons = int(state.range(0));
    Window* opened = openedWindow(state, backend);
    if (!opened)
        return;
    Window& w = *opened;
    wj::db::SuiteDatabase& db = wj::test::benchMonth(backend, persons, {}).db;
    QList<int> operands;
    for (const wj::payroll::ChangeItem& item : w.data->items())
        if (item.name == u"项目3"_s || item.name == u"项目4"_s)
            operands << item.id;
    const wj::payroll::DataReplaceStore store(db, u"001"_s, 3, w.data->gridQuery());
    for (auto _ : state) {
        wj::db::Transaction transaction(db);
        if (held)
            if (const wj::Status s = wj::shell::holdMonth(db, u"001"_s, 3); !s.ok()) {
                state.SkipWithError(s.error().text().toStdString().c_str());
                return;
            }
        qint64 rows = 0;
        const wj::Status read = store.readRows(operands, std::nullopt,
                                               [&](wj::payroll::ReplaceRowKey&&, wj::formula::PayrollRow&&) { ++rows; });
        if (!read.ok() || rows != persons) {
            state.SkipWithError(read.ok() ? "not every row read" : read.error().text().toStdString().c_str());
            return;
        }
    }
    state.counters["rows"] = persons;
}

void rowByRow(benchmark::State& state, wj::db::Backend backend, const Replace& r)
{
    measure(state, backend, r, [](wj::db::SuiteDatabase& db, Window& w, const DataReplace::Request& request) {
        return wj::test::replaceRowByRow(db, w.grade, w.login, *w.data, request);
    });
}

} // namespace

#define WJ_REPLACE_CASES(backendName, backend)                                                               \
    BENCHMARK_CAPTURE(setBased, backendName##_constant, backend, kConstant)                                  \
        ->Apply(wj::bench::monthSizes)                                                                       \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1);                                                                                     \
    BENCHMARK_CAPTURE(rowByRow, backendName##_constant, backend, kConstant)                                  \
        ->Apply(wj::bench::smallSize)                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1);                                                                                     \
    BENCHMARK_CAPTURE(setBased, backendName##_row_expression, backend, kRowExpression)                       \
        ->Apply(wj::bench::monthSizes)                                                                       \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1);                                                                                     \
    BENCHMARK_CAPTURE(rowByRow, backendName##_row_expression, backend, kRowExpression)                       \
        ->Apply(wj::bench::smallSize)                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1);                                                                                     \
    BENCHMARK_CAPTURE(setBased, backendName##_quotient, backend, kQuotient)                                  \
        ->Apply(wj::bench::monthSizes)                                                                       \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1);                                                                                     \
    BENCHMARK_CAPTURE(rowByRow, backendName##_quotient, backend, kQuotient)                                  \
        ->Apply(wj::bench::smallSize)                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1);                                                                                     \
    BENCHMARK_CAPTURE(setBased, backendName##_text, backend, kText)                                          \
        ->Apply(wj::bench::monthSizes)                                                                       \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1);                                                                                     \
    BENCHMARK_CAPTURE(rowByRow, backendName##_text, backend, kText)                                          \
        ->Apply(wj::bench::smallSize)                                                                        \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)

WJ_REPLACE_CASES(sqlite, wj::db::Backend::Sqlite);
WJ_REPLACE_CASES(postgres, wj::db::Backend::Postgres);

#define WJ_REPLACE_FORM(name, backend, form)                                                                 \
    BENCHMARK_CAPTURE(setBased, name, backend, kRowExpression, form)                                         \
        ->Apply(wj::bench::monthSizes)                                                                       \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->Iterations(1)

WJ_REPLACE_FORM(sqlite_row_expression_bare, wj::db::Backend::Sqlite, Form::Bare);
WJ_REPLACE_FORM(sqlite_row_expression_analysed, wj::db::Backend::Sqlite, Form::Analysed);
WJ_REPLACE_FORM(postgres_row_expression_bare, wj::db::Backend::Postgres, Form::Bare);
WJ_REPLACE_FORM(postgres_row_expression_analysed, wj::db::Backend::Postgres, Form::Analysed);

#define WJ_MONTH_READ(name, backend, held)                                                                   \
    BENCHMARK_CAPTURE(monthRead, name, backend, held)->Apply(wj::bench::monthSizes)->Unit(benchmark::kMillisecond)

WJ_MONTH_READ(sqlite_read_month_held, wj::db::Backend::Sqlite, true);
WJ_MONTH_READ(sqlite_read_nothing_held, wj::db::Backend::Sqlite, false);
WJ_MONTH_READ(postgres_read_month_held, wj::db::Backend::Postgres, true);
WJ_MONTH_READ(postgres_read_nothing_held, wj::db::Backend::Postgres, false);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows.clear();
    wj::test::releaseBenchMonths();
    return 0;
}
