// The payroll-table work table of a year of 10,000 and 100,000 persons (60
// number items, 300 departments, twelve months summed), on SQLite and, when
// WJ_TEST_PG names a server, PostgreSQL. Each case runs the module's build and
// beside it a naive one in the old pattern: every month, an item lookup per
// term and rights queries per column, each statement on its own, date columns
// written row by row, the chosen persons pasted as one IN list, and the first
// screen read from every row of the month. The year's rows copied whole into
// a TEMP table, with no join or test, are the floor the year's build is read against.
// The module's builds bare and analysed, the naive ones and the floor analysed.
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "reports/manager/schema.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/worktable.h"
#include "reports/manager/worktablereader.h"
#include "setup/datarights.h"
#include "bench/monthbenchmain.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::reports;

namespace {

const QString kTable = u"tbl_WjBbenchA1"_s;

wj::test::BenchMonth& year(db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 300);
        b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s).numbers(60);
        b.month(2024, 1).persons(persons).copyMonths(12).sumMonths(1, 12);
        if (!b.ok())
            return {};
        db::SuiteDatabase& db = b.database();
        if (const Status made = createReportTables(db); !made.ok())
            return made.error().text();
        if (const auto seeded = TableDefinitions(db).initialise(u"001"_s); !seeded.ok())
            return seeded.error().text();
        // An operator with rights to every department and item, row by row: the
        // build's rights are lists, not "All".
        db.execute(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('001', 'clerk', 0)"_s);
        db.execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) SELECT '001', 'clerk', 0, "
                   "cDept_Num FROM WA_Dept WHERE cWjGradeNum = '001'"_s);
        db.execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) SELECT '001', 'clerk', 1, "
                   "CAST(iWjItem_id AS varchar(20)) FROM WA_WjItem WHERE cWjGradeNum = '001'"_s);
        return {};
    });
}

QList<WjbColumn> columnsOf(db::SuiteDatabase& db, int table)
{
    return TableDefinitions(db).columns(u"001"_s, table).valueOr();
}

QList<WjbColumn> dateColumns()
{
    return {{0, u"人员编号"_s, u"人员编号"_s, 6, {}}, {0, u"日期"_s, u"日期"_s, 8, {}}, {0, u"项目1"_s, u"项目1"_s, 8, {}}};
}

// The operator's rights as a window takes them when it opens.
struct Rights
{
    shell::AuthList items;
    shell::AuthList depts;
};
Rights clerk(db::SuiteDatabase& db)
{
    setup::DataRights rights(db, u"clerk"_s, u"001"_s, [](const QString&) { return false; });
    return {rights.GetAuthList(false), rights.GetAuthList(true)};
}

QStringList everyone(db::SuiteDatabase& db)
{
    QStringList out;
    for (const QList<QVariant>& r : db.rows(u"SELECT cPsn_Num FROM WA_psn WHERE cWjGradeNum = '001'"_s).valueOr())
        out << r.value(0).toString();
    return out;
}

// The old build: terms and rights looked up column by column, every statement
// on its own, no month or person narrowing but a pasted IN list, and date
// columns written row by row.
class NaiveBuild
{
public:
    explicit NaiveBuild(db::SuiteDatabase& db)
        : m_db(db)
    {
    }

    bool run(const QList<WjbColumn>& columns, bool summary, const QStringList& persons = {})
    {
        QStringList defs;
        QStringList insert;
        QStringList select;
        QList<int> dates;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString c = u"C_"_s + QString::number(i);
            const QString e = columns[i].expression.toString();
            if (e.trimmed().isEmpty()) {
                defs << c + u" varchar(255)"_s;
                continue;
            }
            QString sql;
            bool number = false;
            const QString plus = e.section(u'-', 0, 0);
            for (const QString& term : plus.split(u'+')) {
                const db::Rows item = m_db.rows(u"SELECT iWjItem_id, iSetWjItemStyle FROM WA_WjtblSet "
                                                "WHERE cSetWjItemName = ?"_s,
                                                {term})
                                          .valueOr();
                if (!item.isEmpty()) {
                    number = item[0].value(1).toInt() == 0;
                    const int id = item[0].value(0).toInt();
                    sql += (sql.isEmpty() ? QString() : u"+"_s)
                           + (summary ? db::ident::itemGroupColumn(id) : db::ident::itemColumn(id));
                } else if (term == u"人员编号"_s) {
                    sql = u"WA_WjData.cPsn_Num"_s;
                } else if (term == u"姓名"_s) {
                    sql = u"WA_WjData.cPsn_Name"_s;
                } else if (term == u"日期"_s) {
                    dates << int(i);
                }
            }
            // Three questions per column for its rights entry.
            const QVariant id = m_db.scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s,
                                            {columns[i].title})
                                    .valueOr();
            benchmark::DoNotOptimize(
                m_db.exists(u"SELECT 1 FROM WA_Auth WHERE Iuserid = ? AND BgrdAdmin <> 0"_s, {u"clerk"_s}).ok());
            benchmark::DoNotOptimize(m_db.exists(u"SELECT T1.BgrdAdmin, T2.Cauth_code FROM WA_Auth AS T1, WA_Authority AS T2 WHERE "
                        "T1.CWjGradeNum = T2.CWjGradeNum AND T1.Iuserid = T2.Iuserid AND T2.Iuserid = ? AND "
                        "T2.CWjGradeNum = '001' AND T2.IauthCls = 1 AND T2.Cauth_code = ?"_s,
                        {u"clerk"_s, id.toString()}).ok());
            defs << c + (number ? u" numeric(18,6)"_s : u" varchar(255)"_s);
            if (!sql.isEmpty()) {
                insert << c;
                select << sql;
            }
        }
        m_db.executeIgnoringErrors(u"DROP TABLE "_s + kTable);
        const QString fixed = summary ? u"k integer PRIMARY KEY, cWjGradeNum varchar(3), cDept_Num varchar(20), iPsnGrd_id integer, "
                                        "iMonth integer, iPsnAmt integer"_s
                                      : u"k integer PRIMARY KEY, cWjGradeNum varchar(3), cPsn_Num varchar(10), cDept_Num varchar(20), "
                                        "iMonth integer"_s;
        if (!m_db.execute(m_db.dialect().createTemporaryTable() + u' ' + kTable + u" ("_s + fixed + u", "_s
                          + defs.join(u", "_s) + u')'))
            return false;
        QString sql;
        const QString cols = insert.isEmpty() ? QString() : u", "_s + insert.join(u", "_s);
        const QString sels = select.isEmpty() ? QString() : u", "_s + select.join(u", "_s);
        if (summary) {
            sql = u"INSERT INTO "_s + kTable + u" (k, cWjGradeNum, cDept_Num, iPsnGrd_id, iMonth, iPsnAmt"_s + cols
                  + u") SELECT row_number() OVER (), WA_WjHZB.cWjGradeNum, WA_WjHZB.cDept_Num, WA_WjHZB.iPsnGrd_id, "
                    "WA_WjHZB.iMonth, WA_WjHZB.iPsnAmt"_s
                  + sels
                  + u" FROM WA_WjHZB INNER JOIN Department ON Department.cDepCode = WA_WjHZB.cDept_Num "
                    "INNER JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_WjHZB.iPsnGrd_id WHERE WA_WjHZB.cWjGradeNum = '001'"_s;
        } else {
            sql = u"INSERT INTO "_s + kTable + u" (k, cWjGradeNum, cPsn_Num, cDept_Num, iMonth"_s + cols
                  + u") SELECT row_number() OVER (), WA_WjData.cWjGradeNum, WA_WjData.cPsn_Num, WA_WjData.cDept_Num, "
                    "WA_WjData.iMonth"_s
                  + sels
                  + u" FROM WA_WjData INNER JOIN WA_psn ON WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum AND "
                    "WA_WjData.cPsn_Num = WA_psn.cPsn_Num AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name "
                    "INNER JOIN Department ON Department.cDepCode = WA_WjData.cDept_Num "
                    "INNER JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_WjData.iPsnGrd_id "
                    "WHERE WA_WjData.cWjGradeNum = '001' AND WA_WjData.bTFBZ = 0 AND WA_WjData.bDCBZ = 0"_s;
            if (!persons.isEmpty())
                sql += u" AND WA_WjData.cPsn_Num IN ('"_s + persons.join(u"','"_s) + u"')"_s;
        }
        if (!m_db.execute(sql))
            return false;
        for (int i : dates) {
            const db::Rows rows =
                m_db.rows(u"SELECT k, iMonth FROM "_s + kTable).valueOr();
            db::PreparedStatement update(m_db, u"UPDATE "_s + kTable + u" SET C_"_s + QString::number(i)
                                                   + u" = ? WHERE k = ?"_s);
            for (const QList<QVariant>& r : rows)
                update.exec(QVariantList{QString(u"2024年"_s + r.value(1).toString() + u"月"_s), r.value(0)});
        }
        return true;
    }

private:
    db::SuiteDatabase& m_db;
};

enum class Case
{
    Table1Year,       // table 1, every month
    MonthFirstScreen, // one month and the signature sheet's first page and totals
    DateColumn,       // 人员编号, 日期, 项目1 for every month
    PaySlips,         // table 2 for every person chosen, one month
    Summary,          // table 4 from the monthly summary, every month
};

void worktable(benchmark::State& state, bench::Form form, db::Backend backend, Case what, bool naive)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = year(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    db::SuiteDatabase& db = m.db;
    const int table = what == Case::PaySlips ? 2 : what == Case::Summary ? 4 : 1;
    const QList<WjbColumn> columns = what == Case::DateColumn ? dateColumns() : columnsOf(db, table);
    const QStringList chosen = what == Case::PaySlips ? everyone(db) : QStringList();
    WjbRun run;
    run.gcWjbTempTable = kTable;
    // The previous case's table goes before the clock runs: its size is not this case's work.
    DropTable(db, kTable);
    qsizetype rows = 0;
    for (auto _ : state) {
        if (!bench::runInForm(state, form, {&db}))
            return;
        bool ok = true;
        if (naive) {
            NaiveBuild build(db);
            ok = build.run(columns, what == Case::Summary, chosen);
            if (ok && what == Case::MonthFirstScreen) {
                const db::Rows month =
                    db.rows(u"SELECT * FROM "_s + kTable + u" WHERE iMonth = 3 ORDER BY C_0"_s).valueOr();
                rows = month.size();
            }
        } else {
            const Rights r = clerk(db);
            BuildRequest request;
            request.columns = columns;
            request.items = r.items;
            request.departments = r.depts;
            request.kind = what == Case::Summary    ? BuildKind::Summary
                           : what == Case::PaySlips ? BuildKind::ByPersons
                                                    : BuildKind::Detail;
            if (what == Case::MonthFirstScreen || what == Case::PaySlips)
                request.months = {3};
            request.persons = chosen;
            ok = WorkTableBuilder(db, run, {u"001"_s, 2024}).build(request).ok();
            if (ok && what == Case::MonthFirstScreen) {
                WorkTableReader reader(db, run, 3, {}, 0);
                rows = reader.page(0, 200).valueOr().size();
                ok = reader.figures().ok();
            }
        }
        if (!ok) {
            state.SkipWithError(db.lastError().toStdString().c_str());
            return;
        }
        if (what != Case::MonthFirstScreen)
            rows = db.scalar(u"SELECT count(*) FROM "_s + kTable).valueOr().toLongLong();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

// The floor a year's build is measured against: the category's payroll rows
// of the year read once and written once into a TEMP table, every column, in
// one transaction, with no join and no test.
void floorCopy(benchmark::State& state, bench::Form form, db::Backend backend)
{
    wj::test::BenchMonth& m = year(backend, int(state.range(0)));
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    db::SuiteDatabase& db = m.db;
    const QString floor = u"tbl_WjBbenchFloor"_s;
    DropTable(db, kTable);
    DropTable(db, floor);
    if (!db.execute(db.dialect().createTemporaryTable() + u' ' + floor
                    + u" AS SELECT * FROM WA_WjData WHERE 1 = 0"_s)) {
        state.SkipWithError(db.lastError().toStdString().c_str());
        return;
    }
    qsizetype rows = 0;
    for (auto _ : state) {
        if (!bench::runInForm(state, form, {&db}))
            return;
        const Status copied = db::withTransaction(db, [&]() -> Status {
            return db.execute(u"INSERT INTO "_s + floor + u" SELECT * FROM WA_WjData WHERE cWjGradeNum = '001'"_s);
        });
        if (!copied.ok()) {
            state.SkipWithError(db.lastError().toStdString().c_str());
            return;
        }
        rows = db.scalar(u"SELECT count(*) FROM "_s + floor).valueOr().toLongLong();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    DropTable(db, floor);
}

void registerAll()
{
    const std::pair<const char*, Case> cases[] = {{"table1_year", Case::Table1Year},
                                                  {"month_first_screen", Case::MonthFirstScreen},
                                                  {"date_column", Case::DateColumn},
                                                  {"pay_slips_all_chosen", Case::PaySlips},
                                                  {"summary_year", Case::Summary}};
    for (const auto& [backendName, backend] : bench::kBackends) {
        const std::string name = backendName;
        for (const auto& [caseName, what] : cases) {
            bench::inBothForms(name + "/" + caseName + "/module", bench::monthSizes, 1, worktable, backend, what,
                               false);
            bench::inForm(name + "/" + caseName + "/naive", bench::Form::Analysed, bench::monthSizes, 1, worktable,
                          backend, what, true);
        }
        bench::inForm(name + "/table1_year/floor", bench::Form::Analysed, bench::monthSizes, 1, floorCopy, backend);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
