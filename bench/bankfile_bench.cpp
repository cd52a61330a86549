// The bank file of a month: from reading the layout to the committed file, for
// 100,000 and 10,000 persons, six columns under a TXT method with fills and
// grouping plus a marker line; DAT and dBase beside it. SQLite and, when
// WJ_TEST_PG names a server, PostgreSQL.
#include "bench/benchsize.h"
#include "bench/vouchedmonth.h"
#include "payout/bankfile.h"
#include "payout/banklist.h"
#include "payout/bankstore.h"
#include "payout/schema.h"
#include "platform/db/suitedatabase.h"
#include "setup/schema.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace wj::payout;

namespace {

struct Month
{
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    wj::db::SuiteDatabase db;
    QString error;
};

std::map<std::pair<wj::db::Backend, int>, std::unique_ptr<Month>> months;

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

Month& month(wj::db::Backend backend, int persons)
{
    auto& m = months[{backend, persons}];
    if (m)
        return *m;
    m = std::make_unique<Month>();
    m->scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
    if (!m->scratch->unavailable().isEmpty() || !m->scratch->open(m->db)) {
        m->error = m->scratch->unavailable().isEmpty() ? m->db.lastError() : m->scratch->unavailable();
        return *m;
    }
    wj::test::PayrollMonthBuilder b(m->db);
    b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
    b.department(u"01"_s, u"总部"_s).department(u"02"_s, u"门市"_s).personCategory(1, u"工人"_s);
    b.numbers(3).persons(persons);
    if (!b.ok()) {
        m->error = b.error();
        return *m;
    }
    if (!wj::setup::ensureTables(m->db, wj::setup::settingsTables()).ok() ||
        !wj::setup::ensureTables(m->db, bankFormatTables()).ok()) {
        m->error = m->db.lastError();
        return *m;
    }
    m->db.execute(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 19)"_s);
    m->db.execute(u"UPDATE WA_psn SET i_id = 1, cAccount = '62220200' || cPsn_Num"_s);
    BankStore store(m->db);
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
    MarkerItem sum = count;
    sum.content = u"实发合计"_s;
    sum.table = u"WA_WjData"_s;
    sum.record = u"F_3"_s;
    sum.width = 16;
    if (const wj::Status s = store.saveLayout(u"001"_s, BankName{1, u"工商银行"_s, 19}, columns, {count, sum});
        !s.ok()) {
        m->error = s.error().text();
        return *m;
    }
    // The net pay the file carries, as the month's calculation leaves it.
    m->error = wj::bench::vouchMonth(m->db, u"001"_s, 3, 2024);
    return *m;
}

void bankFile(benchmark::State& state, wj::db::Backend backend, int persons, int fileType)
{
    Month& m = month(backend, wj::bench::sized(persons));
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
    method.separator = fileType == BankMethod::Dat;
    method.separatorCode = 1;
    method.quote = fileType == BankMethod::Dat;
    if (const wj::Status s = store.saveMethod(u"001"_s, 1, 0, method); !s.ok()) {
        state.SkipWithError(s.error().text().toStdString().c_str());
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(fileType == BankMethod::Dbf ? u"PAY.DBF"_s : u"PAY.TXT"_s);
    for (auto _ : state) {
        BankList list(store, BankListContext{u"001"_s, u"类别001"_s, 2024, 3});
        if (list.build() != BankList::Outcome::Built) {
            state.SkipWithError(list.notice().text.toStdString().c_str());
            return;
        }
        BankOutput output(store, list);
        if (const std::optional<Notice> n = output.write(path)) {
            state.SkipWithError(n->text.toStdString().c_str());
            return;
        }
        state.counters["rows"] = static_cast<double>(list.cells().size());
    }
}

} // namespace

using wj::db::Backend;

BENCHMARK_CAPTURE(bankFile, sqlite_txt_100k, Backend::Sqlite, 100000, BankMethod::Txt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bankFile, sqlite_dat_100k, Backend::Sqlite, 100000, BankMethod::Dat)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bankFile, sqlite_dbf_100k, Backend::Sqlite, 100000, BankMethod::Dbf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bankFile, sqlite_txt_10k, Backend::Sqlite, 10000, BankMethod::Txt)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bankFile, postgres_txt_100k, Backend::Postgres, 100000, BankMethod::Txt)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bankFile, postgres_dat_100k, Backend::Postgres, 100000, BankMethod::Dat)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bankFile, postgres_dbf_100k, Backend::Postgres, 100000, BankMethod::Dbf)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bankFile, postgres_txt_10k, Backend::Postgres, 10000, BankMethod::Txt)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    months.clear();
    return 0;
}
