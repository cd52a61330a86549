// The bank file of a month: from reading the layout to the committed file, for
// 10,000 and 100,000 persons, six columns under a TXT method with fills and
// grouping plus a marker line; DAT and dBase beside it. SQLite and, when
// WJ_TEST_PG names a server, PostgreSQL; bare and analysed.
#include "bench/monthbenchmain.h"
#include "bench/vouchedmonth.h"
#include "payout/bankfile.h"
#include "payout/banklist.h"
#include "payout/bankstore.h"
#include "payout/schema.h"
#include "platform/db/suitedatabase.h"
#include "setup/schema.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::payout;

namespace {

// An empty table name marks the column as single: 序号 and 单位编号 are given no table or record, while
// 姓名 names WA_psn and cPsn_Name and so gets single = false.
BankColumn column(const QString& name, int type, int length, int dot, const QString& content,
                  const QString& table = {}, const QString& record = {})
{
    BankColumn c;
    c.name = name;
    c.type = type;
    c.length = length;
    c.dot = dot;
    c.content = content;
    c.single = table.isEmpty();
    c.table = table;
    c.record = record;
    return c;
}

// The account's bank, every person's account and the layout of a file of six
// columns and a marker line; the month calculated and summed. The failure's
// text, empty on success.
QString layout(wj::db::SuiteDatabase& db)
{
    // The chain stops at the first step that fails, and its text is read from the connection. The
    // tables have to come first, since the bank row goes into one of them. The UPDATE has no
    // WHERE, so every person is put at bank 1; person number 0001 would get account 622202000001.
    if (!wj::setup::ensureTables(db, wj::setup::settingsTables()).ok()
        || !wj::setup::ensureTables(db, bankFormatTables()).ok()
        || !db.execute(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 19)"_s)
        || !db.execute(u"UPDATE WA_psn SET i_id = 1, cAccount = '62220200' || cPsn_Num"_s))
        return db.lastError();
    BankStore store(db);
    const QList<BankColumn> columns{
        column(u"序号"_s, 1, 6, 0, u"序号"_s),
        column(u"单位编号"_s, 1, 10, 0, u"1234934325"_s),
        column(u"人员编号"_s, 1, 10, 0, u"人员编号"_s, u"WA_psn"_s, u"cPsn_Num"_s),
        column(u"姓名"_s, 1, 8, 0, u"人员姓名"_s, u"WA_psn"_s, u"cPsn_Name"_s),
        column(u"账号"_s, 1, 19, 0, u"账号"_s, u"WA_psn"_s, u"cAccount"_s),
        column(u"金额"_s, 0, 14, 2, u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s)};
    MarkerItem count;
    count.locate = 1;
    count.sum = true;
    count.content = u"合计人数"_s;
    count.table = u"WA_psn"_s;
    count.record = u"cPsn_Num"_s;
    count.width = 8;
    count.side = 1;
    count.fillChar = 0;
    // The copy keeps locate, the sum flag, side and fillChar from the count, so both items share
    // those settings; just the content, source field and width differ.
    MarkerItem sum = count;
    sum.content = u"实发合计"_s;
    sum.table = u"WA_WjData"_s;
    sum.record = u"F_3"_s;
    sum.width = 16;
    // The bank passed here repeats the id, name and length of the row inserted above.
    if (const wj::Status s = store.saveLayout(u"001"_s, BankName{1, u"工商银行"_s, 19}, columns, {count, sum});
        !s.ok())
        return s.error().text();
    // The net pay the file carries, as the month's calculation leaves it.
    return wj::bench::vouchMonth(db, u"001"_s, 3, 2024);
}

wj::test::BenchMonth& month(wj::db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        b.department(u"01"_s, u"总部"_s).department(u"02"_s, u"门市"_s).personCategory(1, u"工人"_s);
        b.numbers(3).persons(persons);
        if (!b.ok())
            return {};
        return layout(b.database());
    });
}

// The month and the method are prepared once, before the timed loop; the loop holds the list's
// build and the writing of the file. Every failure skips the case with its text, so no figure is
// reported for a file that wasn't written.
void bankFile(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend, int fileType)
{
    wj::test::BenchMonth& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    BankStore store(m.db);
    BankMethod method;
    method.fileType = fileType;
    method.textFill = true;
    method.textFillCode = 1;
    method.numberFill = true;
    method.numberFillCode = 2;
    method.grouping = true;
    // Separator and quotes are switched on for DAT alone; the fills and grouping stay set for all
    // three file types.
    method.separator = fileType == BankMethod::Dat;
    method.separatorCode = 1;
    method.quote = fileType == BankMethod::Dat;
    // The output below is handed the store and the list but not this method, so it has to be saved
    // before the loop starts.
    if (const wj::Status s = store.saveMethod(u"001"_s, 1, 0, method); !s.ok()) {
        state.SkipWithError(s.error().text().toStdString().c_str());
        return;
    }
    // Declared outside the loop, the directory outlives every pass and is removed with its file on
    // return. Each pass writes to the same path, and DAT shares PAY.TXT with TXT.
    QTemporaryDir dir;
    const QString path = dir.filePath(fileType == BankMethod::Dbf ? u"PAY.DBF"_s : u"PAY.TXT"_s);
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        // A new list in every pass keeps the reading of the layout inside the measurement. Year
        // 2024 and month 3 must match the month that layout() had calculated.
        BankList list(store, BankListContext{u"001"_s, u"类别001"_s, 2024, 3});
        if (list.build() != BankList::Outcome::Built) {
            state.SkipWithError(list.notice().text.toStdString().c_str());
            return;
        }
        BankOutput output(store, list);
        // A returned notice means the write failed; an empty optional is success.
        if (const std::optional<Notice> n = output.write(path)) {
            state.SkipWithError(n->text.toStdString().c_str());
            return;
        }
        state.counters["rows"] = static_cast<double>(list.cells().size());
    }
}

// Each backend gets three cases, one per file type, each in both forms and at 10,000 and 100,000
// persons, or at 500 alone in a smoke run.
void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends)
        for (const auto& [method, fileType] :
             {std::pair{"txt", BankMethod::Txt}, std::pair{"dat", BankMethod::Dat}, std::pair{"dbf", BankMethod::Dbf}})
            wj::bench::inBothForms(std::string(backendName) + "/" + method, wj::bench::monthSizes, 3, bankFile, backend,
                                   int(fileType));
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
