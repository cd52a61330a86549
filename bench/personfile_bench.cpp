// The personnel text file on a category of 60 items with 10 additional fields:
// importing 100,000 new persons, from reading the file to the commit; importing
// it again with every person's memo changed (100,000 questions answered Yes, each
// person overwritten); and the export of those persons. On SQLite and, when
// WJ_TEST_PG names a server, on PostgreSQL.
#include "bench/benchsize.h"
#include "personnel/personfile.h"
#include "personnel/schema.h"
#include "platform/db/suitedatabase.h"
#include "platform/text/gbktext.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// WJ_BENCH_PERSONS makes the file smaller, for a run under a profiler.
const int kPersons = qEnvironmentVariableIsSet("WJ_BENCH_PERSONS") ? qEnvironmentVariableIntValue("WJ_BENCH_PERSONS")
                                                                     : wj::bench::sized(100000);
constexpr int kFields = 10;

struct Category
{
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    wj::db::SuiteDatabase db;
    QString error;
};

std::map<wj::db::Backend, std::unique_ptr<Category>> categories;
QTemporaryDir folder;

Category& category(wj::db::Backend backend)
{
    auto& c = categories[backend];
    if (c)
        return *c;
    c = std::make_unique<Category>();
    c->scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
    if (!c->scratch->unavailable().isEmpty() || !c->scratch->open(c->db)) {
        c->error = c->scratch->unavailable().isEmpty() ? c->db.lastError() : c->scratch->unavailable();
        return *c;
    }
    wj::test::PayrollMonthBuilder b(c->db);
    b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
    for (int d = 1; d <= 20; ++d)
        b.department(QString::number(d).rightJustified(2, u'0'), u"部门"_s + QString::number(d));
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
    b.numbers(50);
    for (int t = 1; t <= 10; ++t)
        b.text(u"文字"_s + QString::number(t));
    if (!b.ok()) {
        c->error = b.error();
        return *c;
    }
    if (const wj::Status indexed = wj::personnel::createPersonnelIndexes(c->db); !indexed.ok())
        c->error = indexed.error().text();
    for (int n = 1; n <= kFields; ++n)
        c->db.execute(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (?, ?, ?)"_s,
                      {n, QString(u"附加"_s + QString::number(n)), n});
    c->db.execute(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 19)"_s);
    return *c;
}

wj::personnel::FileContext context()
{
    wj::personnel::FileContext c;
    c.category = u"001"_s;
    c.accYear = 2024;
    c.month = 3;
    c.period = 3;
    c.bizDate = QDate(2024, 3, 20);
    c.psnLen = 6;
    c.periodOfDate = [](const QDate& d) { return d.month(); };
    for (int n = 1; n <= kFields; ++n)
        c.extraFields << n;
    return c;
}

// The file of 100,000 persons with this memo, written once.
QString personsFile(const QString& memo = u"备注"_s)
{
    const QString path = folder.filePath(u"persons-"_s + memo + u".txt"_s);
    if (QFile::exists(path))
        return path;
    QString text = u"2024-03-20\r\n"_s;
    for (int i = 1; i <= kPersons; ++i) {
        const QString number = QString::number(i).rightJustified(6, u'0');
        QStringList f{u"False"_s, u"False"_s, u"001"_s, number, u"员工"_s + number,
                      QString::number(i % 20 + 1).rightJustified(2, u'0'), i % 2 ? u"工人"_s : u"干部"_s,
                      u"6222"_s + number, u"2020-01-01"_s, u""_s, memo, u"False"_s, u"True"_s, u"工商银行"_s,
                      u"0"_s};
        for (int n = 1; n <= kFields; ++n)
            f << u"附加"_s + number;
        text += f.join(u',') + u"\r\n"_s;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(wj::text::toGbk(text));
    return path;
}

void importNew(benchmark::State& state, wj::db::Backend backend)
{
    Category& c = category(backend);
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toStdString().c_str());
        return;
    }
    const QString path = personsFile();
    wj::personnel::PersonFileStore store(c.db);
    wj::personnel::PersonFile file(store, context());
    for (auto _ : state) {
        state.PauseTiming();
        c.db.execute(u"DELETE FROM WA_WjData"_s);
        c.db.execute(u"DELETE FROM WA_psn"_s);
        state.ResumeTiming();
        const wj::personnel::ImportOutcome out = file.importFile(path, [](const QString&) { return true; });
        if (out.kind != wj::personnel::ImportOutcome::Kind::Done || out.added != kPersons) {
            state.SkipWithError(QString(u"import: "_s + out.text + QString::number(out.report.size())).toStdString().c_str());
            return;
        }
    }
    state.counters["persons"] = kPersons;
}

// Every person of the file is in the category with the memo "备注" (the file
// imported untimed first); the file that changes each memo is imported.
void importOver(benchmark::State& state, wj::db::Backend backend)
{
    Category& c = category(backend);
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toStdString().c_str());
        return;
    }
    wj::personnel::PersonFileStore store(c.db);
    wj::personnel::PersonFile file(store, context());
    const auto yes = [](const QString&) { return true; };
    if (c.db.scalar(u"SELECT count(*) FROM WA_psn"_s).valueOr().toInt() != kPersons) {
        c.db.execute(u"DELETE FROM WA_WjData"_s);
        c.db.execute(u"DELETE FROM WA_psn"_s);
        if (file.importFile(personsFile(), yes).added != kPersons) {
            state.SkipWithError("the category could not be filled");
            return;
        }
    }
    const QString changed = personsFile(u"改"_s);
    for (auto _ : state) {
        state.PauseTiming();
        c.db.execute(u"UPDATE WA_psn SET cMemo = '备注'"_s);
        int questions = 0;
        state.ResumeTiming();
        const wj::personnel::ImportOutcome out = file.importFile(changed, [&](const QString&) {
            ++questions;
            return true;
        });
        if (out.kind != wj::personnel::ImportOutcome::Kind::Done || out.updated != kPersons || questions != kPersons) {
            state.SkipWithError(QString(u"import: "_s + out.text + QString::number(out.report.size())).toStdString().c_str());
            return;
        }
    }
    state.counters["persons"] = kPersons;
}

void exportAll(benchmark::State& state, wj::db::Backend backend)
{
    Category& c = category(backend);
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toStdString().c_str());
        return;
    }
    wj::personnel::PersonFileStore store(c.db);
    wj::personnel::PersonFile file(store, context());
    for (auto _ : state) {
        const wj::personnel::ExportOutcome out = file.exportTo(folder.filePath(u"out.txt"_s));
        if (out.kind != wj::personnel::ExportOutcome::Kind::Written || out.count != kPersons) {
            state.SkipWithError("export: run the import first");
            return;
        }
    }
}

} // namespace

BENCHMARK_CAPTURE(importNew, sqlite, wj::db::Backend::Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(importOver, sqlite, wj::db::Backend::Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(exportAll, sqlite, wj::db::Backend::Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(importNew, postgres, wj::db::Backend::Postgres)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(importOver, postgres, wj::db::Backend::Postgres)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(exportAll, postgres, wj::db::Backend::Postgres)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    categories.clear();
    return 0;
}
