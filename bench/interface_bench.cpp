// The data interface from a fixed-width file to the committed transfer: a file
// of 10,000 or 100,000 lines (person number and five number items with implied
// decimals) against a month of as many persons with 60 items, on SQLite and
// (when WJ_TEST_PG names a server) PostgreSQL. Each run imports the file into
// the working table, saves it into the data table, makes the dry run and
// writes the transfer in one transaction. Beside it the naive baseline of the
// same run: one autocommit INSERT per line joined to its payroll row, the data
// table copied, and the transfer finding each payroll row and saving it with
// an autocommit UPDATE of its own. The run bare and analysed, the baseline
// analysed.
#include "bench/monthbenchmain.h"
#include "closing/interfacedata.h"
#include "closing/interfacetransfer.h"
#include "closing/schema.h"
#include "closing/sourceprogram.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "testsupport/dbfixture.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/tempdir.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace wj::closing;

namespace {

// Times one path two ways over the same prepared month. month() builds a database, a file and a
// stored definition on the first request for a backend and size, and keeps them in months for
// later cases. Set-up failures are not thrown: they stay as text in Month::error, and both cases
// turn that text into a skipped benchmark before they touch the database. The iterations run again
// and again on that one month, with its statistics put in form while the clock stands still. main
// empties months while the application object still lives.
constexpr int kItems = 5;

// Members are destroyed in reverse order, so db goes before the scratch database it was opened on.
// Keep scratch declared first.
struct Month
{
    std::unique_ptr<wj::test::ScratchDatabase> scratch;
    wj::db::SuiteDatabase db;
    wj::test::TempDir dir;
    InterfaceDef def;
    // Empty means the month is ready; otherwise the reason its set-up stopped, with the members
    // after that point left unfilled.
    QString error;
};

// Lives at namespace scope, so without the clear in main the connections would outlive the
// application object.
std::map<std::pair<wj::db::Backend, int>, std::unique_ptr<Month>> months;

// Returns the month of this backend and size, building it on the first call. A failed build stays
// in the map too, so later cases get the same error at once instead of trying again.
Month& month(wj::db::Backend backend, int persons)
{
    // A reference to the map's own slot: a new key gives a null pointer here, and the assignment
    // below fills the map itself.
    auto& m = months[{backend, persons}];
    if (m)
        return *m;
    m = std::make_unique<Month>();
    m->scratch = std::make_unique<wj::test::ScratchDatabase>(backend);
    // The open is tried only if the backend is available, so the reason comes from scratch in the
    // one case and from the connection in the other.
    if (!m->scratch->unavailable().isEmpty() || !m->scratch->open(m->db)) {
        m->error = m->scratch->unavailable().isEmpty() ? m->db.lastError() : m->scratch->unavailable();
        return *m;
    }
    wj::test::PayrollMonthBuilder b(m->db);
    // May 2024 is the open month, April the last closed. Both cases repeat category 001, month 5
    // and year 2024 as literals, so a change here must be made there too.
    b.category(u"001"_s).month(2024, 5).lastClosed(2024, 4);
    for (int d = 1; d <= 300; ++d)
        b.department(QString::number(d).rightJustified(3, u'0'), u"部门"_s + QString::number(d));
    b.personCategory(1, u"工人"_s);
    b.numbers(60);
    b.persons(persons);
    if (!b.ok()) {
        m->error = b.error();
        return *m;
    }
    if (const wj::Status s = ensureInterfaceTables(m->db); !s.ok()) {
        m->error = s.error().text();
        return *m;
    }
    // Key 1-6, then five items of nine bytes each, the last two digits decimals.
    QByteArray text;
    // A line takes 6 + 5 * 9 + 2 = 53 bytes, the last two being CR LF.
    text.reserve(persons * 53);
    for (int i = 1; i <= persons; ++i) {
        // Padding never shortens, so the six-byte key holds up to person 999999; a longer number
        // would shift the items after it.
        QByteArray line = QByteArray::number(i).rightJustified(6, '0');
        // The modulus leaves at most seven digits, which fit the nine bytes. Person 1 gets 13 in
        // the first item, read as 0.13, and 20 in the second, read as 0.20.
        for (int k = 0; k < kItems; ++k)
            line += QByteArray::number((i * 13 + k * 7) % 10000000).rightJustified(9, ' ');
        text += line + "\r\n";
    }
    const QString path = m->dir.file(u"pay.txt"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) {
        m->error = u"cannot write the file"_s;
        return *m;
    }
    // Closed here so that the buffered bytes are on disk before a case opens the file by name.
    f.close();
    InterfaceDef d;
    d.grade = u"001"_s;
    d.name = u"定长"_s;
    d.kind = SourceKind::FixedWidth;
    d.fileName = path;
    d.keyName = u"人员编号"_s;
    InterfaceColumn key;
    key.number = 1;
    key.start = 1;
    key.length = 6;
    key.itemName = u"人员编号"_s;
    d.columns << key;
    for (int k = 0; k < kItems; ++k) {
        InterfaceColumn c;
        c.number = k + 2;
        // Starts count from 1: the first item begins at 7, right after the key, and the fifth at
        // 43, ending at 51 before the CR LF.
        c.start = 7 + k * 9;
        c.length = 9;
        c.decimals = 2;
        c.itemName = u"项目"_s + QString::number(k + 1);
        c.itemId = b.itemId(c.itemName);
        d.columns << c;
    }
    InterfaceStore store(m->db);
    const wj::Result<QString> id = store.save(d);
    if (!id.ok()) {
        m->error = id.error().text();
        return *m;
    }
    // Read back by its new id, since the baseline names the data table by def.id.
    m->def = store.find(*id).valueOr();
    return *m;
}

void importAndTransfer(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    Month& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    InterfaceStore store(m.db);
    SourceProgram program;
    for (auto _ : state) {
        // On false the reason is already recorded in state, so the case just leaves.
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        InterfaceData data(store, u"001"_s, 5);
        // The steps run left to right and stop at the first failure. The row count is checked
        // before saving, so a run that dropped lines is not timed as a good one.
        if (!data.open(m.def).ok() || !data.importFile(program, QDateTime::currentDateTime()).ok ||
            data.rowCount() != state.range(0) || !data.save().ok()) {
            state.SkipWithError("import failed");
            return;
        }
        InterfaceTransfer transfer(store, u"001"_s, 5, 2024);
        const InterfaceTransfer::Run dry = transfer.dryRun(m.def, {});
        if (dry.outcome != InterfaceTransfer::Outcome::Ready) {
            state.SkipWithError("dry run failed");
            return;
        }
        // The write takes the plan the dry run made, so the dry run must come first and have ended
        // Ready.
        const InterfaceTransfer::Run written = transfer.write(m.def, {}, dry.plan, QDateTime::currentDateTime());
        if (written.outcome != InterfaceTransfer::Outcome::Ready) {
            state.SkipWithError("transfer failed");
            return;
        }
    }
}

void naiveImportAndTransfer(benchmark::State& state, wj::bench::Form form, wj::db::Backend backend)
{
    Month& m = month(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    InterfaceStore store(m.db);
    const wj::Result<QList<DataColumn>> columns = store.dataColumns(m.def);
    if (!columns.ok()) {
        state.SkipWithError("no columns");
        return;
    }
    QStringList names;
    QStringList marks;
    QStringList sets;
    // Starts at 2 because the statements below name the person's number and name themselves. The
    // three lists grow together, which keeps columns, marks and values in the same order.
    for (int c = 2; c < columns->size(); ++c) {
        names << (*columns)[c].name;
        marks << u"?"_s;
        sets << wj::db::ident::itemColumn((*columns)[c].itemId) + u" = ?"_s;
    }
    // The number and name come from the payroll row, the items from the marks. A line without a
    // payroll row inserts nothing, and that is no error.
    const QString insert = u"INSERT INTO "_s + workingTableName() + u" (cPsn_Num, cPsn_Name, "_s +
                           names.join(u", "_s) + u") SELECT cPsn_Num, cPsn_Name, "_s + marks.join(u", "_s) +
                           u" FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 5 AND cPsn_Num = ?"_s;
    // The number comes first, so that below r[0] is the key and r.mid(1) the item values.
    const QString select = u"SELECT cPsn_Num, "_s + names.join(u", "_s) + u" FROM "_s + InterfaceStore::dataTable(m.def.id);
    const QString find = u"SELECT cPsn_Num FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 5 "
                         "AND bTFBZ = 0 AND bDCBZ = 0 AND cPsn_Num = ?"_s;
    const QString update = u"UPDATE WA_WjData SET "_s + sets.join(u", "_s) +
                           u" WHERE cWjGradeNum = '001' AND iMonth = 5 AND cPsn_Num = ?"_s;
    for (auto _ : state) {
        if (!wj::bench::runInForm(state, form, {&m.db}))
            return;
        QFile f(m.def.fileName);
        if (!f.open(QIODevice::ReadOnly) || !store.makeWorkingTable(*columns).ok()) {
            state.SkipWithError("no working table");
            return;
        }
        while (!f.atEnd()) {
            // Trimming removes the CR LF. It cannot shift the columns, as the lines begin with a
            // zero-padded number.
            const QByteArray line = f.readLine().trimmed();
            if (line.isEmpty())
                continue;
            QVariantList values;
            // Offsets count from 0 here, so the first item is at 6. The bytes "13" after their
            // blanks become 0.13, the implied decimals applied by hand.
            for (int k = 0; k < kItems; ++k)
                values << QString::number(line.mid(6 + k * 9, 9).trimmed().toDouble() / 100.0, 'f', 2);
            // Added last, because the person number is the statement's final mark.
            values << QString::fromLatin1(line.left(6));
            if (!m.db.execute(insert, values)) {
                state.SkipWithError("insert failed");
                return;
            }
        }
        if (!store.storeWorking(m.def.id, *columns).ok()) {
            state.SkipWithError("save failed");
            return;
        }
        const wj::Result<wj::db::Rows> rows = m.db.rows(select);
        if (!rows.ok()) {
            state.SkipWithError("no data rows");
            return;
        }
        for (const QVariantList& r : *rows) {
            // A person without a payroll row that passes the two flag conditions is left out of
            // the transfer.
            if (!m.db.exists(find, {r[0]}).valueOr(false))
                continue;
            if (!m.db.execute(update, r.mid(1) + QVariantList{r[0]})) {
                state.SkipWithError("update failed");
                return;
            }
        }
    }
}

void registerAll()
{
    for (const auto& [backendName, backend] : wj::bench::kBackends) {
        const std::string name = backendName;
        wj::bench::inBothForms(name + "/importAndTransfer", wj::bench::monthSizes, 3, importAndTransfer, backend);
        // One run: at 100,000 lines the baseline runs for minutes, yet the ratio
        // is taken at the size the module is judged by.
        wj::bench::inForm(name + "/importAndTransfer/naive", wj::bench::Form::Analysed, wj::bench::monthSizes, 1,
                          naiveImportAndTransfer, backend);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll, [] { months.clear(); });
}
