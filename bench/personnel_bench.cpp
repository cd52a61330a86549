// The personnel list on a category of 10,000 and 100,000 persons with 10
// additional fields: from the list command (the window's load: its queries,
// RS_Psn and the grid) to its first screen of rows painted offscreen; and the
// list read again after one card save. On SQLite and, when WJ_TEST_PG names a
// server, on PostgreSQL; bare and analysed.
#include "bench/monthbenchmain.h"
#include "personnel/personcard.h"
#include "personnel/schema.h"
#include "personnel/ui/frmpsnrecord.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "testsupport/benchmonth.h"

#include <QApplication>
#include <QLabel>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Times the personnel list in two ways on one prepared category. firstScreen goes through the real
// window, from its construction to a painted image, while saveAndReopen works without a window on
// the list and card classes that share one store. Run supplies the login and grade both need, set
// to the month the category was built for. The save case alters one person's memo and leaves the
// number of persons as it was, so the cases can share the category.
constexpr int kFields = 10;

wj::test::BenchMonth& category(wj::db::Backend backend, int persons)
{
    // The size is captured by value, as the set-up needs it to create the persons.
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 20).personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        b.numbers(10).persons(persons);
        if (!b.ok())
            return {};
        wj::db::SuiteDatabase& db = b.database();
        QString error;
        // A failure is kept while the remaining statements still run, and is reported at the end.
        if (const wj::Status indexed = wj::personnel::createPersonnelIndexes(db); !indexed.ok())
            error = indexed.error().text();
        for (int n = 1; n <= kFields; ++n) {
            db.execute(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (?, ?, ?)"_s,
                       {n, QString(u"附加"_s + QString::number(n)), n});
            // Gives each person a value of their own in the additional field, so the list has text
            // to read and paint in those columns. Each pass updates the whole table.
            db.execute(u"UPDATE WA_psn SET "_s + wj::db::ident::extraFieldColumn(n) + u" = cPsn_Num"_s);
        }
        db.execute(u"UPDATE WA_psn SET cAccount = cPsn_Num, bTaxBz = 1"_s);
        return error;
    });
}

// services() hands out pointers into this object, so it must outlive the window that receives
// them; firstScreen therefore declares it before the loop.
struct Run
{
    wj::shell::LoginContext login;
    wj::shell::Grade grade;
    Run()
    {
        login.giBizYear = 2024;
        login.giBizMonth = 3;
        login.giBizDay = 20;
        login.giAccYear = 2024;
        login.giPeriod = 3;
        login.giMonth = 3;
        grade.cWjGradeNum = u"001"_s;
        grade.cWjGradeName = u"正式工"_s;
        grade.iPsn_len = 6;
        // One less than month 3 of the login, which leaves March as the month being worked on.
        grade.iLastMonth = 2;
    }
    wj::personnel::frmPsnrecord::Services services(wj::db::SuiteDatabase& db)
    {
        wj::personnel::frmPsnrecord::Services s;
        s.db = &db;
        s.grade = &grade;
        s.login = &login;
        return s;
    }
};

void firstScreen(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& c = category(backend, persons);
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toStdString().c_str());
        return;
    }
    Run run;
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&c.db}))
            return;
        // Built inside the loop, so construction and destruction of the window count in the time
        // as well.
        wj::personnel::frmPsnrecord list(run.services(c.db));
        list.resize(1000, 700);
        if (!list.load()) {
            state.SkipWithError("load");
            return;
        }
        // grab() paints the widget without showing it, and reading the pixels below keeps the
        // compiler from dropping the result.
        const QImage screen = list.grab().toImage();
        benchmark::DoNotOptimize(screen.constBits());
        // Guards against timing a list that loaded short: at 10,000 persons the label must read
        // 总人数：10000. The text found serves as the error.
        if (list.Label2()->text() != u"总人数："_s + QString::number(persons)) {
            state.SkipWithError(list.Label2()->text().toStdString().c_str());
            return;
        }
    }
}

// One edit-mode save of the card and the list read again (step 7 of the save).
void saveAndReopen(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& c = category(backend, persons);
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toStdString().c_str());
        return;
    }
    Run run;
    wj::personnel::PersonStore store(c.db);
    wj::personnel::PersonList list(store, wj::personnel::ListContext::of(run.login, run.grade));
    wj::personnel::PersonCard card(store, wj::personnel::CardContext::of(run.login, run.grade),
                                   wj::personnel::CardMode::Edit);
    // Each step runs only if the one before succeeded, so ready ends up holding the first error.
    wj::Status ready = list.prepare();
    if (ready.ok())
        ready = list.open();
    if (ready.ok())
        ready = card.open();
    if (!ready.ok()) {
        state.SkipWithError(ready.error().text().toStdString().c_str());
        return;
    }
    // Grants the lock at once, so the time holds no waiting for other users.
    struct NoLock final : wj::personnel::SaveLock
    {
        bool take() override { return true; }
        void release() override {}
    } lock;
    wj::personnel::CardEntry e;
    // The person in the middle of the list.
    e.number = QString::number(persons / 2).rightJustified(6, u'0');
    // The name carries the number without padding: of 10,000 persons this is 005000 with the name
    // 员工5000.
    e.name = u"员工"_s + QString::number(persons / 2);
    e.deptCode = u"01"_s;
    e.gradeId = 1;
    int k = 0;
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&c.db}))
            return;
        // A new memo in each iteration, so that a save has a change to write.
        e.memo = QString::number(++k);
        // The list is read again only after a successful save.
        if (!card.save(e, lock, e.number, e.name).saved || !list.open().ok()) {
            state.SkipWithError("save");
            return;
        }
        state.counters["rows"] = list.count();
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = backendName;
        wj::bench::inBothForms(name + "/firstScreen", wj::bench::monthSizes, 5, firstScreen, backend);
        wj::bench::inBothForms(name + "/saveAndReopen", wj::bench::monthSizes, 5, saveAndReopen, backend);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before runMonthBenchmarks constructs the QApplication, because Qt chooses its
    // platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return wj::bench::runMonthBenchmarks<QApplication>(argc, argv, registerAll);
}
