// 数据替换 over a month of 10,000 and 100,000 persons with 60 items, on
// SQLite and (when WJ_TEST_PG names a server) PostgreSQL: a constant, a row
// expression and a day's pay times the days, truncated (its quotients
// fractions), into a number item, and a row expression into a text item, each
// read in one statement, evaluated here and written in one; beside them, in
// the same run,
// the same replaces one row at a time through the expression server, as the
// replace was done before (at 10,000 only: at 100,000 it takes minutes).
// The set-based replace is measured bare and analysed: its plan must not
// depend on the statistics. Last, the replace's read of the month as its
// write reads it, with the month held and with nothing held, side by side:
// the hold must not cost the read its plan.
#include "bench/monthbenchmain.h"
#include "payroll/changewindowdata.h"
#include "payroll/datareplace.h"
#include "payroll/datareplacestore.h"
#include "platform/db/transaction.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/monthwrite.h"
#include "testsupport/benchmonth.h"
#include "testsupport/rowbyrowreplace.h"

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
void measure(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, const Replace& r, Run run)
{
    const int persons = int(state.range(0));
    Window* opened = openedWindow(state, backend);
    if (!opened)
        return;
    Window& w = *opened;
    wj::db::SuiteDatabase& db = wj::test::benchMonth(backend, persons, {}).db;
    const DataReplace::Request request{
        QString::fromUtf16(r.target), QString::fromUtf16(r.expression), {}, false};
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&db}))
            return;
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

void setBased(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, const Replace& r)
{
    measure(state, form, backend, r, [](wj::db::SuiteDatabase& db, Window& w, const DataReplace::Request& request) {
        DataReplace replace(db, w.grade, w.login, *w.data);
        return replace.replace(request, [](const QString&) { return true; });
    });
}

// The read of kRowExpression's operands over the whole month in a
// transaction of its own, the month held first or not.
void monthRead(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, bool held)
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
        if (!wj::bench::runInForm(state, form, {&db}))
            return;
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

void rowByRow(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, const Replace& r)
{
    measure(state, form, backend, r, [](wj::db::SuiteDatabase& db, Window& w, const DataReplace::Request& request) {
        return wj::test::replaceRowByRow(db, w.grade, w.login, *w.data, request);
    });
}

void registerAll()
{
    const std::pair<const char*, Replace> replaces[] = {
        {"constant", kConstant}, {"row_expression", kRowExpression}, {"quotient", kQuotient}, {"text", kText}};
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = backendName;
        for (const auto& [replaceName, r] : replaces) {
            wj::bench::inBothForms(name + "/" + replaceName, wj::bench::monthSizes, 1, setBased, backend, r);
            wj::bench::inForm(name + "/" + replaceName + "/row_by_row", wj::bench::Form::Analysed,
                              wj::bench::smallSize, 1, rowByRow, backend, r);
        }
        wj::bench::inBothForms(name + "/read/month_held", wj::bench::monthSizes, 3, monthRead, backend, true);
        wj::bench::inBothForms(name + "/read/nothing_held", wj::bench::monthSizes, 3, monthRead, backend, false);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll, [] { windows.clear(); });
}
