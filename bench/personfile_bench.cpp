// The personnel text file on a category of 60 items with 10 additional fields:
// importing 10,000 and 100,000 new persons, from reading the file to the
// commit; importing it again with every person's memo changed (a question per
// person answered Yes, each person overwritten); and the export of those
// persons. On SQLite and, when WJ_TEST_PG names a server, on PostgreSQL; bare
// and analysed. WJ_BENCH_PERSONS makes the file smaller, for a run under a
// profiler.
#include "bench/monthbenchmain.h"
#include "personnel/personfile.h"
#include "personnel/schema.h"
#include "platform/db/suitedatabase.h"
#include "platform/text/gbktext.h"
#include "testsupport/benchmonth.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Measures import and export of one text format on a category shared through benchMonth. The cases
// hand their data on: importNew empties the category and leaves it full, importOver changes those
// persons, and exportAll writes them out. importOver can fill the category itself, but exportAll
// cannot and stops with a message when the count is wrong. The generated files, the category's
// set-up and context() have to agree on departments, person categories, bank, number length and
// the extra fields.
constexpr int kFields = 10;

// Holds the generated files for the whole run, so both backends and both forms read the same ones;
// the folder is removed when the program ends.
QTemporaryDir folder;

// The category without persons, one per backend and size.
wj::test::BenchMonth& category(wj::db::Backend backend, int persons)
{
    // Runs to prepare the category; a failed statement hands its error text back, which the cases
    // find in error.
    return wj::test::benchMonth(backend, persons, [](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 20).personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
        // 50 number items and the 10 text items below make the 60 of the category.
        b.numbers(50);
        for (int t = 1; t <= 10; ++t)
            b.text(u"文字"_s + QString::number(t));
        if (!b.ok())
            return {};
        wj::db::SuiteDatabase& db = b.database();
        if (const wj::Status indexed = wj::personnel::createPersonnelIndexes(db); !indexed.ok())
            return indexed.error().text();
        // The fields are numbered 1 to 10, the same numbers context() lists in extraFields.
        for (int n = 1; n <= kFields; ++n)
            if (!db.execute(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iOrder) VALUES (?, ?, ?)"_s,
                            {n, QString(u"附加"_s + QString::number(n)), n}))
                return db.lastError();
        // The bank that the lines of personsFile() name.
        if (!db.execute(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 19)"_s))
            return db.lastError();
        return {};
    });
}

wj::personnel::FileContext context()
{
    wj::personnel::FileContext c;
    c.category = u"001"_s;
    c.accYear = 2024;
    c.month = 3;
    c.period = 3;
    c.bizDate = QDate(2024, 3, 20);
    // Matches the six digits personsFile() pads the numbers to.
    c.psnLen = 6;
    // Periods equal calendar months here, so 20 March 2024 falls in period 3, the one set above.
    c.periodOfDate = [](const QDate& d) { return d.month(); };
    for (int n = 1; n <= kFields; ++n)
        c.extraFields << n;
    return c;
}

// The file of the persons with this memo, written once.
QString personsFile(int persons, const QString& memo = u"备注"_s)
{
    // Size and memo are both in the name, so an existing file of that name already has the right
    // content.
    const QString path = folder.filePath(u"persons-%1-%2.txt"_s.arg(persons).arg(memo));
    if (QFile::exists(path))
        return path;
    // The file opens with a date line, the same day as bizDate in context().
    QString text = u"2024-03-20\r\n"_s;
    for (int i = 1; i <= persons; ++i) {
        const QString number = QString::number(i).rightJustified(6, u'0');
        // Fifteen fixed fields, then the ten additional ones: 25 to a line. The department cycles
        // through 01 to 20, person 1 in 02 and person 20 in 01; odd numbers are 工人 and even ones
        // 干部, both created by category().
        QStringList f{u"False"_s, u"False"_s, u"001"_s, number, u"员工"_s + number,
                      QString::number(i % 20 + 1).rightJustified(2, u'0'), i % 2 ? u"工人"_s : u"干部"_s,
                      u"6222"_s + number, u"2020-01-01"_s, u""_s, memo, u"False"_s, u"True"_s, u"工商银行"_s,
                      u"0"_s};
        for (int n = 1; n <= kFields; ++n)
            f << u"附加"_s + number;
        text += f.join(u',') + u"\r\n"_s;
    }
    QFile file(path);
    // Opened without text mode, so the CR LF written above reach the disk unchanged.
    if (file.open(QIODevice::WriteOnly))
        file.write(wj::text::toGbk(text));
    return path;
}

void importNew(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& c = category(backend, persons);
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toStdString().c_str());
        return;
    }
    const QString path = personsFile(persons);
    wj::personnel::PersonFileStore store(c.db);
    wj::personnel::PersonFile file(store, context());
    for (auto _ : state) {
        state.PauseTiming();
        // Both tables are emptied with the clock stopped, so that the persons of the file are new
        // in each iteration. This comes before prepareForm, so analysed statistics describe the
        // tables as the import finds them.
        c.db.execute(u"DELETE FROM WA_WjData"_s);
        c.db.execute(u"DELETE FROM WA_psn"_s);
        if (!wj::bench::prepareForm(state, form, {&c.db}))
            return;
        state.ResumeTiming();
        const wj::personnel::ImportOutcome out = file.importFile(path, [](const QString&) { return true; });
        // Done alone is not enough: a file imported in part would give too good a time, so the
        // number added must match as well.
        if (out.kind != wj::personnel::ImportOutcome::Kind::Done || out.added != persons) {
            state.SkipWithError(QString(u"import: "_s + out.text + QString::number(out.report.size())).toStdString().c_str());
            return;
        }
    }
    state.counters["persons"] = persons;
}

// Every person of the file is in the category with the memo "备注" (the file
// imported untimed first); the file that changes each memo is imported.
void importOver(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& c = category(backend, persons);
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toStdString().c_str());
        return;
    }
    wj::personnel::PersonFileStore store(c.db);
    wj::personnel::PersonFile file(store, context());
    const auto yes = [](const QString&) { return true; };
    // After importNew at this size the persons are already there and the fill is skipped. A failed
    // count reads as 0 and leads to the fill.
    if (c.db.scalar(u"SELECT count(*) FROM WA_psn"_s).valueOr().toInt() != persons) {
        c.db.execute(u"DELETE FROM WA_WjData"_s);
        c.db.execute(u"DELETE FROM WA_psn"_s);
        if (file.importFile(personsFile(persons), yes).added != persons) {
            state.SkipWithError("the category could not be filled");
            return;
        }
    }
    const QString changed = personsFile(persons, u"改"_s);
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the old memo back, since an earlier iteration or form has left 改 in place and the
        // import would find nothing to change. It is untimed and precedes the statistics, like the
        // deletes in importNew.
        c.db.execute(u"UPDATE WA_psn SET cMemo = '备注'"_s);
        int questions = 0;
        if (!wj::bench::prepareForm(state, form, {&c.db}))
            return;
        state.ResumeTiming();
        const wj::personnel::ImportOutcome out = file.importFile(changed, [&](const QString&) {
            ++questions;
            return true;
        });
        // Both counts must equal the persons: each was asked about once on average and each was
        // overwritten, so neither a skipped question nor a skipped update goes unseen.
        if (out.kind != wj::personnel::ImportOutcome::Kind::Done || out.updated != persons || questions != persons) {
            state.SkipWithError(QString(u"import: "_s + out.text + QString::number(out.report.size())).toStdString().c_str());
            return;
        }
    }
    state.counters["persons"] = persons;
}

void exportAll(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& c = category(backend, persons);
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toStdString().c_str());
        return;
    }
    wj::personnel::PersonFileStore store(c.db);
    wj::personnel::PersonFile file(store, context());
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&c.db}))
            return;
        // The iterations write over the same out.txt, so the folder holds one export at a time.
        const wj::personnel::ExportOutcome out = file.exportTo(folder.filePath(u"out.txt"_s));
        if (out.kind != wj::personnel::ExportOutcome::Kind::Written || out.count != persons) {
            state.SkipWithError("export: run the import first");
            return;
        }
    }
}

void registerAll()
{
    // The order matters: cases run as registered, so exportAll finds the persons the imports left.
    // Run alone through a filter, it stops with its message.
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = backendName;
        wj::bench::inBothForms(name + "/importNew", wj::bench::personSizes, 1, importNew, backend);
        wj::bench::inBothForms(name + "/importOver", wj::bench::personSizes, 1, importOver, backend);
        wj::bench::inBothForms(name + "/exportAll", wj::bench::personSizes, 3, exportAll, backend);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // No release function is passed, as the months belong to the test support, and
    // runMonthBenchmarks closes those itself.
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
