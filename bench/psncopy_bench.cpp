// 人员信息复制 of 10,000 and 100,000 persons from category 002 into the open
// category 001 (March 2024 open), 20 number items, 10 additional fields and a
// bank account each, on SQLite and (when WJ_TEST_PG names a server)
// PostgreSQL, bare and analysed:
// - copyNew: into an empty 001, every person added;
// - copyOver: into a 001 that holds every one of them, each overwritten after
//   one question answered 全部.
// From the command to the last row written, the checks of every person included.
// WJ_BENCH_PERSONS makes the category smaller, for a run under a profiler.
#include "bench/monthbenchmain.h"
#include "personnel/psncopy.h"
#include "personnel/schema.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using wj::personnel::CopyFormat;
using wj::personnel::PsnCopy;

namespace {

constexpr int kFields = 10;

wj::test::BenchMonth& account(wj::db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        // 001, the open category, with its departments and items; 002 the source.
        wj::test::numberedDepartments(b, 20).personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        b.numbers(20);
        b.category(u"002"_s, u"临时工"_s).lastClosed(2024, 2);
        wj::test::numberedDepartments(b, 20);
        wj::db::SuiteDatabase& db = b.database();
        if (!db.execute(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) SELECT '002', iWjItem_id, iOrder"
                        " FROM WA_WjItem WHERE cWjGradeNum = '001' AND iWjItem_id > 6"_s))
            return db.lastError();
        b.persons(persons);
        if (!b.ok())
            return {};
        if (const wj::Status indexed = wj::personnel::createPersonnelIndexes(db); !indexed.ok())
            return indexed.error().text();
        QStringList extras;
        for (int n = 1; n <= kFields; ++n) {
            if (!db.execute(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (?, ?, ?)"_s,
                            {n, QString(u"附加"_s + QString::number(n)), n}))
                return db.lastError();
            extras << wj::db::ident::extraFieldColumn(n) + u" = cPsn_Num"_s;
        }
        if (!db.execute(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 19)"_s)
            || !db.execute(u"UPDATE WA_psn SET i_id = 1, cAccount = '6222' || cPsn_Num, bTaxBz = 1, dInTime = ?, "_s
                               + extras.join(u", "_s),
                           {QDate(2020, 1, 1)}))
            return db.lastError();
        return {};
    });
}

PsnCopy::Outcome copyAll(wj::db::SuiteDatabase& db, int& questions)
{
    wj::personnel::PsnCopyStore store(db);
    PsnCopy copy(store, wj::personnel::CopyContext{u"001"_s, 3, wj::shell::AuthList::all(),
                                                    wj::shell::AuthList::all(), 2024});
    return copy.run(
        wj::personnel::CopyCondition{u"002"_s, {}, false}, false,
        [&](const wj::personnel::CopyQuestion&) {
            ++questions;
            return CopyFormat::All;
        },
        [](const QString&) {});
}

bool emptyOpenCategory(wj::db::SuiteDatabase& db)
{
    return db.execute(u"DELETE FROM WA_WjData WHERE cWjGradeNum = '001'"_s)
           && db.execute(u"DELETE FROM WA_psn WHERE cWjGradeNum = '001'"_s);
}

// over: 001 holds every person already (copied untimed before the first run).
void copy(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, bool over)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = account(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    int questions = 0;
    if (over) {
        const int held = m.db.scalar(u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = '001'"_s).valueOr().toInt();
        if (held != persons && (!emptyOpenCategory(m.db) || copyAll(m.db, questions).copied != persons)) {
            state.SkipWithError("the open category could not be filled");
            return;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!over && !emptyOpenCategory(m.db)) {
            state.SkipWithError(m.db.lastError().toStdString().c_str());
            return;
        }
        questions = 0;
        if (!wj::bench::prepareForm(state, form, {&m.db}))
            return;
        state.ResumeTiming();
        const PsnCopy::Outcome out = copyAll(m.db, questions);
        if (out.kind != PsnCopy::Outcome::Kind::Copied || out.copied != persons || questions != (over ? 1 : 0)) {
            state.SkipWithError(QString(u"copy: "_s + out.message() + u" / "_s + QString::number(questions)
                                        + u" questions"_s)
                                    .toStdString()
                                    .c_str());
            return;
        }
    }
    state.counters["persons"] = persons;
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = backendName;
        wj::bench::inBothForms(name + "/copyNew", wj::bench::personSizes, 1, copy, backend, false);
        wj::bench::inBothForms(name + "/copyOver", wj::bench::personSizes, 1, copy, backend, true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
