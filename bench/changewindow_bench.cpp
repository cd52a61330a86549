// The payroll-change window on large months, on SQLite and, when WJ_TEST_PG
// names a server, on PostgreSQL.
//
// firstScreen: 10,000 and 100,000 persons with 60 items, bare and analysed,
// from the command (reading the window's data, the ordered row keys and the
// first page) to the formatted cells of the first screen.
//
// calculate: 30,000 persons, the window shown offscreen: 计算 from its
// toolbar button to the grid reloaded and every row checked for negative pay,
// once with the grid as the window opened it and once after the clerk clicked
// the 姓名 of row 20. The clerk's click must not make the walk over the rows
// dearer. pageEditConfirm: the same month, 页编辑 opened on row 20, one value
// changed and 确认, then 取消; measured from the page's close to the grid
// read again and the month calculated, which must cost what 计算 costs.
#include "bench/monthbenchmain.h"
#include "payroll/changewindowdata.h"
#include "payroll/monthrows.h"
#include "payroll/payrollgridmodel.h"
#include "payroll/ui/frmdatainput.h"
#include "payroll/ui/frmmainwjbd_c.h"
#include "platform/db/suitedatabase.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageservice.h"
#include "shell/calcstate.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "testsupport/benchmonth.h"

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kItems = 60;
constexpr int kScreenRows = 40;

wj::test::BenchMonth& month(wj::db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 20).personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        b.numbers(kItems).persons(persons);
        return {};
    });
}

void firstScreen(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, const QString& order)
{
    wj::test::BenchMonth& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    m.db.execute(u"DELETE FROM WA_WjBOrderBy"_s);
    if (!order.isEmpty())
        m.db.execute(u"INSERT INTO WA_WjBOrderBy (cWjGradeNum, cName, cCaption, cValue) VALUES "
                     "('001', 'bWjBDOrderBy', '工资变动表排序', ?)"_s,
                     {order});
    wj::payroll::ChangeWindowContext c;
    c.category = u"001"_s;
    c.month = 3;
    c.accYear = 2024;
    c.lastMonth = 2;
    c.lastYear = 2024;
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        wj::payroll::ChangeWindowData data(m.db, c);
        wj::Status s = data.OpenWindowData();
        if (s.ok())
            s = data.CompleteMonthRows();
        if (!s.ok()) {
            state.SkipWithError(s.error().text().toStdString().c_str());
            return;
        }
        wj::payroll::PayrollGridModel model(m.db);
        if (const wj::Status read = model.open(data.gridQuery()); !read.ok()) {
            state.SkipWithError(read.error().text().toStdString().c_str());
            return;
        }
        qsizetype chars = 0;
        for (int r = 0; r < kScreenRows; ++r)
            for (int col = 0; col < model.columnCount(); ++col)
                chars += model.text(r, col).size();
        benchmark::DoNotOptimize(chars);
        state.counters["rows"] = model.rowCount();
    }
}

// --- the window -------------------------------------------------------------

// A month of its own, with its formulas: the smoke's first screen has its size.
const int kCalcPersons = wj::bench::smokeRun() ? wj::bench::kSmokeSize + 1 : 30000;
constexpr int kCalcItems = 10;
constexpr int kClickedRow = 20;

// 10 numbers; 应发合计 = 项目1 + 项目2 + 项目3, 扣款合计 = 项目4, 实发合计 their
// difference, none negative: the walk reads every row and tells nothing.
wj::test::BenchMonth& calcMonth(wj::db::Backend backend)
{
    return wj::test::benchMonth(backend, kCalcPersons, [](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 20).personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        b.numbers(kCalcItems).persons(kCalcPersons);
        if (!b.ok())
            return {};
        wj::db::SuiteDatabase& db = b.database();
        const QList<std::pair<int, QString>> formulas = {
            {1, u"项目1+项目2+项目3"_s}, {2, u"项目4"_s}, {3, u"应发合计-扣款合计"_s}};
        int order = 0;
        for (const auto& [item, text] : formulas)
            if (!db.execute(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) "
                            "VALUES ('001', ?, ?, ?)"_s,
                            {item, text, order++}))
                return db.lastError();
        if (const wj::Status seeded = wj::shell::seedCalcState(db, u"001"_s); !seeded.ok())
            return seeded.error().text();
        return {};
    });
}

// Stands in for the clerk: every message is answered as its box's safe
// button would be; 页编辑 gets a new value for 项目1 of its person, 确认, and 取消.
class Clerk final : public wj::ui::MessageService
{
public:
    Clerk() { setCurrent(this); }
    ~Clerk() override { setCurrent(nullptr); }

    Answer message(const QString& text, Icon, const QString&, Buttons buttons, int, bool) override
    {
        told << text;
        return safeAnswer(buttons);
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString existingDirectory(const QString&, const QString&) override { return {}; }
    int exec(QDialog& dialog) override
    {
        auto* page = qobject_cast<wj::payroll::frmDataInput*>(&dialog);
        if (!page)
            return QDialog::Rejected;
        const QTableWidget* lines = page->SgrdInput();
        for (int r = 0; r < lines->rowCount(); ++r)
            if (lines->item(r, 0)->text() == u"项目1"_s)
                page->enterValue(r, QString::number(100 + ++entries));
        page->okClicked();
        closed = std::chrono::steady_clock::now();
        return QDialog::Rejected; // 取消 after 确认
    }

    QStringList told;
    int entries = 0;
    std::chrono::steady_clock::time_point closed;
};

struct ChangeWindow
{
    wj::shell::LoginContext login;
    wj::shell::Grade grade;
    std::unique_ptr<wj::payroll::frmMainWjBD_c> window;

    explicit ChangeWindow(wj::db::SuiteDatabase& db)
    {
        grade.cWjGradeNum = u"001"_s;
        grade.cWjGradeName = u"在职人员"_s;
        grade.cMoney = u"人民币"_s;
        grade.iLastMonth = 2;
        grade.iLastYear = 2024;
        login.giAccYear = 2024;
        login.giMonth = 3;
        login.giBizMonth = 3;
        login.gcLocalCurName = u"人民币"_s;
        wj::payroll::frmMainWjBD_c::Services s;
        s.db = &db;
        s.grade = &grade;
        s.login = &login;
        window = std::make_unique<wj::payroll::frmMainWjBD_c>(std::move(s));
        window->resize(1000, 600);
    }

    bool open()
    {
        if (!window->load())
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // The clerk's click on the row's 姓名, a column that stays in place while
    // the items scroll, in the active window.
    bool click(int row)
    {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        QTableView& names = *window->wjbFlex()->frozenView();
        const QModelIndex cell = names.model()->index(row - 1, 1);
        names.scrollTo(cell);
        QTest::mouseClick(names.viewport(), Qt::LeftButton, {}, names.visualRect(cell).center());
        return window->wjbFlex()->currentIndex() == cell;
    }

    QAction* calculateButton() const
    {
        return window->findChild<QToolBar*>(u"Toolbar1"_s)->findChild<QAction*>(u"calculate"_s);
    }
};

void calculate(benchmark::State& state, wj::db::Backend backend, bool clicked)
{
    wj::test::BenchMonth& m = calcMonth(backend);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    Clerk clerk;
    ChangeWindow w(m.db);
    if (!w.open()) {
        state.SkipWithError("the window did not open");
        return;
    }
    // The month's first calculation writes every row; those measured find them as they stay.
    w.calculateButton()->trigger();
    for (auto _ : state) {
        state.PauseTiming();
        if (clicked && !w.click(kClickedRow)) {
            state.SkipWithError("the click did not reach the grid");
            return;
        }
        state.ResumeTiming();
        w.calculateButton()->trigger();
        if (!w.window->calculated() || !clerk.told.isEmpty()) {
            state.SkipWithError(clerk.told.isEmpty() ? "not calculated" : clerk.told.first().toStdString().c_str());
            return;
        }
    }
    state.counters["rows"] = w.window->gridModel().rowCount();
}

void pageEditConfirm(benchmark::State& state, wj::db::Backend backend)
{
    wj::test::BenchMonth& m = calcMonth(backend);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    Clerk clerk;
    ChangeWindow w(m.db);
    if (!w.open()) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!w.click(kClickedRow)) {
            state.SkipWithError("the click did not reach the grid");
            return;
        }
        const int entries = clerk.entries;
        state.ResumeTiming();
        w.window->ShowPageEdit(kClickedRow);
        const auto done = std::chrono::steady_clock::now();
        if (clerk.entries != entries + 1 || !w.window->calculated() || !clerk.told.isEmpty()) {
            state.SkipWithError(clerk.told.isEmpty() ? "no page saved and calculated"
                                                     : clerk.told.first().toStdString().c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(done - clerk.closed).count());
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = std::string(backendName) + "/firstScreen";
        wj::bench::inBothForms(name + "/by_number", wj::bench::monthSizes, 5, firstScreen, backend, QString());
        wj::bench::inBothForms(name + "/by_name", wj::bench::monthSizes, 5, firstScreen, backend,
                               u"ORDER BY 姓名 Desc"_s);
        const std::string b(backendName);
        benchmark::RegisterBenchmark((b + "/calculate/as_opened").c_str(), calculate, backend, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((b + "/calculate/after_a_click").c_str(), calculate, backend, true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((b + "/pageEditConfirm").c_str(), pageEditConfirm, backend)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseManualTime();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks<QApplication>(argc, argv, registerAll);
}
