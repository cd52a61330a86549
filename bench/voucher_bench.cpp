// Voucher making of the allocation benchmark's type, by persons with detail
// (10 items: about a million rows at 100,000 persons), on SQLite (WAL) and,
// when WJ_TEST_PG names a server, PostgreSQL. Each phase of the round trip is
// a counter: 制单 to the dialog ready (T1 and the first page), the save (T2)
// and the close (T3); the merged entries of the same rows beside. The Part's
// own pattern runs in the same program: per row and item the name lookups and
// one insert, the staging lines one by one in autocommit, the rows copied
// aside and written again after the dialog. The round trips bare and
// analysed, the Part's pattern analysed.
#include "bench/monthbenchmain.h"
#include "allocation/allocationgrid.h"
#include "allocation/allocationstore.h"
#include "allocation/mergedentries.h"
#include "allocation/vouchermaking.h"
#include "allocation/voucherstore.h"
#include "bench/allocationyear.h"
#include "platform/suite/suiteschema.h"
#include "platform/voucher/voucherservice.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::bench;
using allocation::VoucherMaking;

namespace {

// The process's CPU time (user and system, every thread) in milliseconds.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Silent final : shell::Notifier
{
    void notify(const QString& text, Icon, const QString&) override { told = text; }
    QString told;
};

// The chart of accounts the type's subjects need, and the voucher tables.
QString ledger(db::SuiteDatabase& db)
{
    if (const Status made = suite::createAccountTables(db); !made.ok())
        return made.error().text();
    if (const Status made = suite::upgradeLedger(db); !made.ok())
        return made.error().text();
    if (const Status made = allocation::addVoucherLinks(db); !made.ok())
        return made.error().text();
    const db::ExecResult r =
        db.execute(u"INSERT INTO Code (ccode, ccode_name, bend, bdept, bperson) VALUES ('660201', '工资', 1, 1, 0), "
                   "('500101', '直接人工', 1, 1, 0), ('221102', '应付福利费', 1, 1, 1)"_s);
    return r ? QString() : r.error;
}

test::BenchMonth& month(db::Backend backend, int persons)
{
    return year(backend, persons, ledger);
}

allocation::MakingContext making()
{
    allocation::MakingContext c;
    c.grade = u"001"_s;
    c.accYear = 2024;
    c.businessMonth = kBuiltMonth;
    c.lastMonth = kBuiltMonth - 1;
    c.period = kBuiltMonth;
    c.datePeriod = kBuiltMonth;
    c.businessDate = QDate(2024, kBuiltMonth, 31);
    c.operatorName = u"会计"_s;
    c.money = u"人民币 RMB"_s;
    c.localCurrency = u"人民币"_s;
    c.mainCaption = u"工资管理"_s;
    return c;
}

// What a run leaves when its voucher is saved, taken away between iterations.
bool forget(db::SuiteDatabase& db)
{
    if (!db.execute(u"DELETE FROM WA_WjFT WHERE cPZid <> '1'"_s) || !db.execute(u"DELETE FROM GL_accvouch"_s))
        return false;
    // A million dead rows left to the next run would make it measure their
    // cleanup, which a ledger that only grows never meets.
    return db.backend() != db::Backend::Postgres || db.execute(u"VACUUM WA_WjFT, GL_accvouch"_s);
}

// The form is taken before the first of the round trips only: the second
// voucher is made after the first, on the statistics the first left, as a
// clerk's second voucher is.
void roundTrip(benchmark::State& state, Form form, db::Backend backend, bool merge)
{
    test::BenchMonth& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    allocation::AllocationStore store(m.db);
    allocation::AllocationGridModel model;
    allocation::AllocationRun run(store, context());
    if (run.run(request(), model) != allocation::AllocationRun::Outcome::Done) {
        state.SkipWithError(run.error().text().toStdString().c_str());
        return;
    }
    allocation::VoucherHandOver h;
    h.grid = &model;
    h.typeId = 1;
    h.typeName = u"福利费"_s;
    h.ratio = money::Decimal::fromInt(14);
    h.month = kBuiltMonth;
    h.style = 1;
    h.detail = true;
    h.merge = merge;
    allocation::VoucherRunState self;
    self.self.id = u"bench"_s;
    double ready = 0, save = 0, close = 0, lines = 0;
    double readyCpu = 0, saveCpu = 0, closeCpu = 0;
    bool first = true;
    for (auto _ : state) {
        if (first && !runInForm(state, form, {&m.db}))
            return;
        first = false;
        Silent notifier;
        QElapsedTimer clock;
        double cpu = 0;
        allocation::VoucherMaking::Hooks hooks;
        hooks.showVouchers = [&](voucher::VoucherService& service) {
            benchmark::DoNotOptimize(service.lines(0).at(0).digest.size());
            ready = double(clock.nsecsElapsed()) / 1e6;
            readyCpu = cpuMs() - cpu;
            lines = service.head(0).lines;
            clock.restart();
            cpu = cpuMs();
            if (service.save(0).result != voucher::VoucherService::Saved::Done)
                notifier.told = u"not saved"_s;
            save = double(clock.nsecsElapsed()) / 1e6;
            saveCpu = cpuMs() - cpu;
            clock.restart();
            cpu = cpuMs();
        };
        VoucherMaking making(store, ::making(), self, notifier, hooks);
        clock.start();
        cpu = cpuMs();
        const VoucherMaking::Outcome out = making.make(h);
        close = double(clock.nsecsElapsed()) / 1e6;
        closeCpu = cpuMs() - cpu;
        if (out != VoucherMaking::Outcome::Shown || !notifier.told.isEmpty()) {
            state.SkipWithError(notifier.told.toStdString().c_str());
            return;
        }
        state.PauseTiming();
        if (!forget(m.db)) {
            state.SkipWithError(m.db.lastError().toStdString().c_str());
            return;
        }
        state.ResumeTiming();
    }
    state.counters["ready_ms"] = ready;
    state.counters["save_ms"] = save;
    state.counters["close_ms"] = close;
    state.counters["ready_cpu_ms"] = readyCpu;
    state.counters["save_cpu_ms"] = saveCpu;
    state.counters["close_cpu_ms"] = closeCpu;
    state.counters["lines"] = lines;
}

// The Part's pattern over the same grid: each row's department and person
// name looked up and the row inserted on its own; the entries read back and
// each staging line inserted in autocommit; the rows copied aside, deleted and
// written again from the copy after the dialog; the ledger rows one by one.
void naiveRoundTrip(benchmark::State& state, Form form, db::Backend backend)
{
    test::BenchMonth& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    db::SuiteDatabase& db = m.db;
    allocation::AllocationStore store(db);
    allocation::AllocationGridModel model;
    allocation::AllocationRun run(store, context());
    if (run.run(request(), model) != allocation::AllocationRun::Outcome::Done) {
        state.SkipWithError(run.error().text().toStdString().c_str());
        return;
    }
    if (!suite::ensureVoucherStaging(db).ok()) {
        state.SkipWithError("no staging table");
        return;
    }
    const allocation::AllocationGrid& grid = model.grid();
    for (auto _ : state) {
        if (!runInForm(state, form, {&db}))
            return;
        int written = 0;
        for (const allocation::GridRow& row : grid.rows())
            for (qsizetype j = 0; j < row.groups.size(); ++j) {
                const allocation::GroupCells& g = row.groups[j];
                if (!g.present || g.amount.isZero())
                    continue;
                // The pattern's lookups: it asks for both and uses neither answer.
                (void)db.scalar(u"SELECT cDepName FROM Department WHERE cDepName = ?"_s, {row.departmentName});
                (void)db.scalar(u"SELECT cPsn_Num FROM WA_psn WHERE cPsn_Name = ? AND cDept_num = ?"_s,
                               {row.personName, row.department});
                db.execute(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cPsn_Num, cDept_Num, iPsnGrd_id, iJT_id, iYear, "
                           "iMonth, iAccMonth, yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName, cWjItem_id) "
                           "VALUES ('001', '2', ?, ?, ?, 1, 2024, 3, 3, ?, 0.14, ?, ?, ?, ?)"_s,
                           {row.person, row.department, row.personGrade, g.base.toString(2), g.amount.toString(2),
                            g.debit, g.credit, grid.groups()[j].item.value_or(0)});
                ++written;
            }
        const Result<db::Rows> entries = db.rows(
            u"SELECT cDept_Num, cPsn_Num, yJT_money, cD_codeName, cC_codeName FROM WA_WjFT WHERE cPZid = '2'"_s);
        int inid = 0;
        for (const QList<QVariant>& e : entries.valueOr())
            for (int side : {1, 2})
                db.execute(u"INSERT INTO VoucherStaging (coutsysname, coutno_id, inid, ioutperiod, cSign, cdigest, "
                           "md, mc, cCode, cDept_ID, cPerson_ID) VALUES ('WA', '2', ?, 3, '记', '福利费', ?, ?, ?, ?, ?)"_s,
                           {++inid, side == 1 ? e[2] : QVariant(), side == 2 ? e[2] : QVariant(),
                            side == 1 ? e[3] : e[4], e[0], e[1]});
        db.execute(u"DROP TABLE IF EXISTS WA_WjFT_copy"_s);
        db.execute(u"CREATE TABLE WA_WjFT_copy AS SELECT * FROM WA_WjFT WHERE cPZid = '2'"_s);
        // The dialog's save: the ledger rows one by one.
        const Result<db::Rows> staged =
            db.rows(u"SELECT inid, cCode, md, mc, cdigest FROM VoucherStaging WHERE coutno_id = '2'"_s);
        for (const QList<QVariant>& s : staged.valueOr())
            db.execute(u"INSERT INTO GL_accvouch (iperiod, csign, ino_id, inid, coutsysname, coutno_id, ccode, md, mc, "
                       "cdigest) VALUES (3, '记', 1, ?, 'WA', '2', ?, ?, ?, ?)"_s,
                       {s[0], s[1], s[2], s[3], s[4]});
        // After the dialog: the rows written again from the copy.
        db.execute(u"DELETE FROM WA_WjFT WHERE cPZid = '2'"_s);
        db.execute(u"INSERT INTO WA_WjFT SELECT * FROM WA_WjFT_copy"_s);
        db.execute(u"DELETE FROM VoucherStaging"_s);
        state.counters["rows"] = written;
        state.PauseTiming();
        db.execute(u"DROP TABLE WA_WjFT_copy"_s);
        forget(db);
        state.ResumeTiming();
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : kBackends) {
        const std::string name = backendName;
        inBothForms(name + "/roundTrip", monthSizes, 2, roundTrip, backend, false);
        inBothForms(name + "/roundTrip/merged", monthSizes, 2, roundTrip, backend, true);
        // The baseline runs far beyond ten minutes at 100,000 persons: 10,000 only.
        inForm(name + "/roundTrip/naive", Form::Analysed, smallSize, 1, naiveRoundTrip, backend);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return runMonthBenchmarks(argc, argv, registerAll);
}
