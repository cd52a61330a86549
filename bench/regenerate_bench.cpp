// 重建表 with every fixed table ticked (1 to 8) for a category of 60 items,
// ten operators having stored the widths of every layout, on SQLite and, when
// WJ_TEST_PG names a server, PostgreSQL. The work does not grow with the
// persons, so the figure is one size. Beside it the naive run of the same
// work: the statements one by one, each in autocommit, the column rows
// written as separate texts.
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "reports/manager/regenerate.h"
#include "reports/manager/schema.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/tableuse.h"
#include "shell/layoutstore.h"
#include "bench/monthbenchmain.h"
#include "testsupport/benchmonth.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::reports;

namespace {

constexpr int kOperators = 10;
constexpr int kStoredColumns = 64;

wj::test::BenchMonth& category(db::Backend backend)
{
    return wj::test::benchMonth(backend, [](wj::test::PayrollMonthBuilder& b) -> QString {
        // With the six fixed items: 60 in all, four of them text.
        b.withholdsTax().carriesSmallChange().department(u"01"_s, u"总部"_s).personCategory(1, u"工人"_s);
        b.numbers(50);
        for (const QString& t : {u"备注"_s, u"岗位"_s, u"职称"_s, u"银行账号"_s})
            b.text(t);
        b.person(u"000001"_s, u"员工1"_s, u"01"_s, 1);
        if (!b.ok())
            return b.error();
        db::SuiteDatabase& db = b.database();
        if (const Status made = createReportTables(db); !made.ok())
            return made.error().text();
        for (const db::TableDef& t : shell::LayoutStore::tables())
            if (!db.tableExists(t.name))
                if (const db::ExecResult r = db.createTable(t); !r)
                    return r.failure().text();
        if (const auto seeded = TableDefinitions(db).initialise(u"001"_s); !seeded.ok())
            return seeded.error().text();
        const Status widths = db::withTransaction(db, [&]() -> Status {
            db::PreparedStatement insert(db, u"INSERT INTO WA_tblRCsetM (cWjGradeNum, cUserId, ctblNum, cCNum, "
                                             "cCWidth) VALUES ('001', ?, ?, ?, 900)"_s);
            for (int user = 1; user <= kOperators; ++user)
                for (int layout = 1; layout <= 8; ++layout)
                    for (int column = 0; column < kStoredColumns; ++column)
                        if (const db::ExecResult r = insert.exec({u"op%1"_s.arg(user), layout, column}); !r)
                            return r;
            return {};
        });
        if (!widths.ok())
            return widths.error().text();
        return {};
    });
}

// The old confirmation: for each table the in-use row replaced, the columns
// deleted, each default column inserted as a statement of its own, the
// widths reset and the row released, every statement committing alone.
bool naiveRegenerate(db::SuiteDatabase& db, const QList<CatalogItem>& items)
{
    // The dialog's opening reads.
    benchmark::DoNotOptimize(db.rows(u"SELECT iWjBName_id, cWjBName FROM WA_WjBName WHERE cWjGradeNum = '001' "
                                     "ORDER BY iWjBName_id"_s)
                                 .ok());
    benchmark::DoNotOptimize(
        db.rows(u"SELECT * FROM WA_WjBItemTitle WHERE cWjGradeNum = '001'"_s).ok());
    for (int table = 1; table <= 8; ++table) {
        if (!db.execute(u"DELETE FROM WATmp_FFBGNKZB WHERE cMachine = 'bench' AND cWjGradeNum = '001'"_s))
            return false;
        if (!db.execute(u"INSERT INTO WATmp_FFBGNKZB (cWjGradeNum, iUser_id, iWjB_id, cMachine, iState, cRunTag) "
                        "VALUES ('001', 0, ?, 'bench', 4, 'naive')"_s,
                        {table}))
            return false;
        if (!db.execute(u"DELETE FROM WA_WjBItemTitle WHERE cWjGradeNum = '001' AND iWjBName_id = ?"_s, {table}))
            return false;
        for (const ColumnRow& c : defaultColumns(table, items))
            if (!db.execute(u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, "
                            "iWjItemWidth) VALUES ('001', ?, ?, ?, ?)"_s,
                            {table, c.title, c.expression, c.width}))
                return false;
        if (!db.execute(u"UPDATE WA_tblRCsetM SET cCWidth = 1500 WHERE cWjGradeNum = '001' AND ctblNum = ?"_s,
                        {layoutNumberOfTable(table)}))
            return false;
        if (!db.execute(u"DELETE FROM WATmp_FFBGNKZB WHERE cMachine = 'bench' AND cWjGradeNum = '001'"_s))
            return false;
    }
    return true;
}

void regenerate(benchmark::State& state, db::Backend backend, bool naive)
{
    wj::test::BenchMonth& m = category(backend);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    db::SuiteDatabase& db = m.db;
    const RegenerationGrade grade{u"001"_s, true, true};
    const QList<CatalogItem> items =
        TableDefinitions(db).regenerationItems(grade.category, grade.withheldTax, grade.smallChange).valueOr();
    TableUse use(db, grade.category, u"bench"_s, u"module"_s, {});
    for (auto _ : state) {
        bool ok = false;
        if (naive) {
            // The naive run reads the items once, as the dialog did on opening.
            const QList<CatalogItem> read =
                TableDefinitions(db).regenerationItems(grade.category, grade.withheldTax, grade.smallChange)
                    .valueOr();
            ok = naiveRegenerate(db, read);
        } else {
            const RegenerationResult r = regenerateTables(db, use, grade, {1, 2, 3, 4, 5, 6, 7, 8});
            ok = r.outcome == RegenerationOutcome::Done && r.rebuilt.size() == 8;
        }
        if (!ok) {
            state.SkipWithError(db.lastError().toStdString().c_str());
            return;
        }
    }
    state.counters["items"] = double(items.size());
    state.counters["column_rows"] =
        double(db.scalar(u"SELECT count(*) FROM WA_WjBItemTitle WHERE cWjGradeNum = '001' AND iWjBName_id <= 8"_s)
                   .valueOr()
                   .toLongLong());
}

void registerAll()
{
    const std::pair<const char*, db::Backend> backends[] = {{"sqlite", db::Backend::Sqlite},
                                                            {"postgres", db::Backend::Postgres}};
    for (const auto& [backendName, backend] : backends)
        for (const bool naive : {false, true}) {
            const std::string name = std::string(backendName) + "/regenerate_tables_1_to_8"
                                     + (naive ? "/naive" : "/module");
            benchmark::RegisterBenchmark(name.c_str(), regenerate, backend, naive)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
