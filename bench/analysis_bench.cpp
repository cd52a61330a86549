// The payroll analyses' tables over a year of 10,000 and 100,000 persons × 12
// months (60 number items, 300 departments, the twelve months summed), on
// SQLite and, when WJ_TEST_PG names a server, PostgreSQL: from confirmed
// options to the finished table. Beside each the old pattern in the same run:
// kind 0 with a summary query per month; kind 1 with the rows copied as text
// into a scratch table, the month pivot into a second, the department join
// into a third, two statements per department into a fourth and one read;
// kinds 2 and 4 with a summary read per department, kind 5 with a read per
// person, kinds 6 and 8 with one per person category and kind 7 with one per
// department and person category. The growth analysis against last year's
// database of the same size (its connection opened in each run, as the growth
// window does), the old way with two reads per month on each year's connection.
// The module's tables bare and analysed (both years'), the old ways analysed.
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "reports/analysis/analysistable.h"
#include "reports/analysis/growthanalysis.h"
#include "reports/manager/otheryeardatabase.h"
#include "bench/monthbenchmain.h"
#include "testsupport/benchmonth.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::reports;

namespace {

// An account year of the measured size, summed.
void fillYear(wj::test::PayrollMonthBuilder& b, int persons, int accYear)
{
    wj::test::numberedDepartments(b, 300);
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s).personCategory(3, u"临时"_s);
    b.personCategory(4, u"退休"_s).personCategory(5, u"外聘"_s).numbers(60);
    b.month(accYear, 1).persons(persons).copyMonths(12).sumMonths(1, 12);
}

wj::test::BenchMonth& year(db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        fillYear(b, persons, 2024);
        return {};
    });
}

AnalysisSelection selection(db::SuiteDatabase& db)
{
    AnalysisSelection sel;
    // Three of the number items the year was filled with: the totals are not
    // calculated here, and analyses of zeros would leave the grid's amounts out.
    for (const QString name : {u"项目1"_s, u"项目2"_s, u"项目3"_s}) {
        const int id = db.scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {name}).valueOr().toInt();
        sel.gSelItems.append({name, id});
    }
    sel.gSelItem = sel.gSelItems.first();
    sel.giAnaBeginMonth = 1;
    sel.giAnaEndMonth = 12;
    // Kind 5 over the whole unit: every person of the year.
    sel.gSelDept = {u"全部"_s, 0, QString()};
    for (const QList<QVariant>& r : db.rows(u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s).valueOr())
        sel.gPsnGrds.append({r[0].toInt(), r[1].toString()});
    for (const QList<QVariant>& r :
         db.rows(u"SELECT cDepCode, cDepName FROM Department ORDER BY cDepCode"_s).valueOr())
        sel.gSelDepts.append({r[1].toString(), 1, r[0].toString()});
    return sel;
}

// Kind 0 the old way: one summary read per month for the department.
qint64 naiveKind0(db::SuiteDatabase& db, const QString& dept)
{
    qint64 rows = 0;
    for (int m = 1; m <= 12; ++m) {
        const db::Rows r =
            db.rows(u"SELECT * FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth = ? AND cDept_Num IN "
                    "(SELECT cDepCode FROM Department WHERE cDepCode LIKE ?)"_s,
                    {m, QString(dept + u'%')})
                .valueOr();
        rows += r.size();
    }
    return rows;
}

// Kind 1 the old way, in the SQL both backends speak.
qint64 naiveKind1(db::SuiteDatabase& db, const QList<shell::SelDept>& depts)
{
    const QString f = db::ident::itemColumn(3);
    for (const QString& t : {u"an_t"_s, u"an_t2"_s, u"an_t3"_s, u"an_t4"_s})
        db.executeIgnoringErrors(u"DROP TABLE "_s + t);
    db.execute(u"CREATE TABLE an_t (cDept_Num varchar(20), cPsn_Num varchar(20), cPsn_Name varchar(20), "
               "iMonth varchar(20), WjItem varchar(20))"_s);
    db.execute(u"INSERT INTO an_t SELECT cDept_Num, cPsn_Num, cPsn_Name, CAST(iMonth AS varchar(20)), CAST("_s + f
               + u" AS varchar(20)) FROM WA_WjData WHERE cWjGradeNum = '001'"_s);
    QString pivot = u"CREATE TABLE an_t2 AS SELECT cDept_Num, cPsn_Num, cPsn_Name"_s;
    QString months;
    QString sums;
    QString totals;
    for (int m = 1; m <= 12; ++m) {
        pivot += u", SUM(CASE iMonth WHEN '%1' THEN CAST(WjItem AS numeric(18,2)) END) AS m%1"_s.arg(m);
        months += u", m%1"_s.arg(m);
        sums += u", SUM(a.m%1)"_s.arg(m);
        totals += u", SUM(m%1)"_s.arg(m);
    }
    db.execute(pivot + u" FROM an_t GROUP BY cPsn_Num, cPsn_Name, cDept_Num"_s);
    db.execute(u"CREATE TABLE an_t3 AS SELECT a.cDepName, b.* FROM an_t2 b INNER JOIN Department a ON "
               "a.cDepCode = b.cDept_Num"_s);
    db.execute(u"CREATE TABLE an_t4 AS SELECT * FROM an_t3 WHERE 1 = 0"_s);
    for (const shell::SelDept& d : depts) {
        db.execute(u"INSERT INTO an_t4 (cDepName, cDept_Num"_s + months + u") SELECT '  ' || b.cDepName, b.cDepCode"_s
                       + sums
                       + u" FROM an_t3 a INNER JOIN Department b ON b.cDepCode = ? WHERE a.cDept_Num LIKE ? "
                         "GROUP BY b.cDepName, b.cDepCode"_s,
                   {d.code, QString(d.code + u'%')});
        if (db.exists(u"SELECT bDepEnd FROM Department WHERE cDepCode = ? AND bDepEnd <> 0"_s, {d.code}).valueOr())
            db.execute(u"INSERT INTO an_t4 (cDepName, cDept_Num, cPsn_Num, cPsn_Name"_s + months
                           + u") SELECT '', cDept_Num, cPsn_Num, cPsn_Name"_s + months
                           + u" FROM an_t3 WHERE cDept_Num LIKE ? AND cPsn_Name IS NOT NULL"_s,
                       {QString(d.code + u'%')});
    }
    db.execute(u"INSERT INTO an_t4 (cDepName"_s + months + u") SELECT '   合计'"_s + totals
               + u" FROM an_t4 WHERE cPsn_Num IS NOT NULL"_s);
    const qint64 rows = db.rows(u"SELECT * FROM an_t4"_s).valueOr().size();
    for (const QString& t : {u"an_t"_s, u"an_t2"_s, u"an_t3"_s, u"an_t4"_s})
        db.executeIgnoringErrors(u"DROP TABLE "_s + t);
    return rows;
}

// Kinds 2 and 4 the old way: one summary read per chosen department.
qint64 naivePerDepartment(db::SuiteDatabase& db, const QList<shell::SelDept>& depts)
{
    qint64 rows = 0;
    for (const shell::SelDept& d : depts)
        rows += db.rows(u"SELECT * FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth BETWEEN 1 AND 12 AND cDept_Num IN "
                        "(SELECT cDepCode FROM Department WHERE cDepCode LIKE ?)"_s,
                        {QString(d.code + u'%')})
                    .valueOr()
                    .size();
    return rows;
}

// Kind 5 the old way: the persons of the file with rows in the department, then
// one read of each person's rows.
qint64 naiveKind5(db::SuiteDatabase& db, const QString& dept)
{
    const QString like = dept + u'%';
    const db::Rows persons =
        db.rows(u"SELECT * FROM WA_psn WHERE cWjGradeNum = '001' AND cPsn_Num IN (SELECT DISTINCT cPsn_Num FROM "
                "WA_WjData WHERE cWjGradeNum = '001' AND cDept_Num LIKE ? AND iMonth BETWEEN 1 AND 12)"_s,
                {like})
            .valueOr();
    qint64 rows = 0;
    for (const QList<QVariant>& p : persons)
        rows += db.rows(u"SELECT * FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth BETWEEN 1 AND 12 AND "
                        "cPsn_Num = ? AND cPsn_Name = ? AND cDept_Num IN (SELECT cDepCode FROM Department WHERE "
                        "cDepCode LIKE ?)"_s,
                        {p[1], p[2], like})
                    .valueOr()
                    .size();
    return rows;
}

// Kinds 6 and 8 the old way: one summary read per person category.
qint64 naiveKind6(db::SuiteDatabase& db, const QList<PsnGrdRec>& grades)
{
    qint64 rows = 0;
    for (const PsnGrdRec& g : grades)
        rows += db.rows(u"SELECT * FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth BETWEEN 1 AND 12 AND "
                        "iPsnGrd_id = ?"_s,
                        {g.id})
                    .valueOr()
                    .size();
    return rows;
}

// Kind 7 the old way: one summary read per department and person category.
qint64 naiveKind7(db::SuiteDatabase& db, const AnalysisSelection& sel)
{
    qint64 rows = 0;
    for (const shell::SelDept& d : sel.gSelDepts)
        for (const PsnGrdRec& g : sel.gPsnGrds)
            rows += db.rows(u"SELECT * FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth BETWEEN 1 AND 12 AND "
                            "iPsnGrd_id = ? AND cDept_Num IN (SELECT cDepCode FROM Department WHERE cDepCode LIKE ?)"_s,
                            {g.id, QString(d.code + u'%')})
                        .valueOr()
                        .size();
    return rows;
}

qint64 naiveRun(db::SuiteDatabase& db, const AnalysisSelection& sel, int kind)
{
    switch (kind) {
    case 0:
        return naiveKind0(db, sel.gSelDepts.first().code);
    case 1:
        return naiveKind1(db, sel.gSelDepts);
    case 5:
        return naiveKind5(db, sel.gSelDept.code);
    case 6:
        return naiveKind6(db, sel.gPsnGrds);
    case 7:
        return naiveKind7(db, sel);
    case 8:
        return naiveKind6(db, sel.gPsnGrds);
    default:
        return naivePerDepartment(db, sel.gSelDepts);
    }
}

void analysis(benchmark::State& state, bench::Form form, db::Backend backend, int kind, bool naive)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = year(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    db::SuiteDatabase& db = m.db;
    const AnalysisSelection sel = selection(db);
    qint64 rows = 0;
    for (auto _ : state) {
        if (!bench::runInForm(state, form, {&db}))
            return;
        if (naive) {
            rows = naiveRun(db, sel, kind);
        } else {
            AnalysisTable table({&db, u"001"_s, 12, 2024}, standardAnalysisKinds());
            if (const Status built = table.FillAnalysisTable(kind, sel, false); !built.ok()) {
                state.SkipWithError(built.error().text().toStdString().c_str());
                return;
            }
            rows = table.grid().rows();
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

// The growth analysis: this year against last year's account database of the
// same size, reached on a connection of its own as the growth window opens it.
wj::test::BenchMonth& priorYear(db::Backend backend, int persons)
{
    return wj::test::benchDatabase(backend, u"2023"_s, persons, [persons](db::SuiteDatabase& db) {
        wj::test::PayrollMonthBuilder b(db);
        b.category(u"001"_s);
        fillYear(b, persons, 2023);
        return b.error();
    });
}

// The growth table the old way: on each year's connection, a persons read and
// an amount read per month.
qint64 naiveGrowth(db::SuiteDatabase& db, db::SuiteDatabase& prior, const AnalysisSelection& sel)
{
    const QString where = u" FROM WA_WjHZB WHERE cWjGradeNum = '001' AND iMonth = ? AND cDept_Num IN "
                          "(SELECT cDepCode FROM Department WHERE cDepCode LIKE ?)"_s;
    const QString amount = u"SELECT SUM("_s + db::ident::itemGroupColumn(sel.gSelItem.iWjItem_id) + u')' + where;
    qint64 cells = 0;
    for (int m = 1; m <= 12; ++m)
        for (db::SuiteDatabase* year : {&prior, &db}) {
            const QVariantList params{m, QString(sel.gSelDept.code + u'%')};
            cells += year->rows(u"SELECT SUM(iPsnAmt)"_s + where, params).valueOr().size();
            cells += year->rows(amount, params).valueOr().size();
        }
    return cells;
}

void growth(benchmark::State& state, bench::Form form, db::Backend backend, bool naive)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = year(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    wj::test::BenchMonth& prior = priorYear(backend, persons);
    if (!prior.error.isEmpty()) {
        state.SkipWithError(("last year's database: " + prior.error.toStdString()).c_str());
        return;
    }
    const AnalysisSelection sel = selection(m.db);
    const AccountParameter parameter10 = [&prior](QString& text) {
        text = prior.scratch->connection();
        return true;
    };
    qint64 rows = 0;
    qint64 openNs = 0;
    for (auto _ : state) {
        if (!bench::runInForm(state, form, {&m.db, &prior.db}))
            return;
        QElapsedTimer opening;
        opening.start();
        OtherYearDatabase lastYear(parameter10);
        if (const Status opened = lastYear.open(u"001"_s, 2023); !opened.ok()) {
            state.SkipWithError(opened.error().text().toStdString().c_str());
            return;
        }
        openNs = opening.nsecsElapsed();
        if (naive) {
            rows = naiveGrowth(m.db, lastYear.database(), sel);
        } else {
            GrowthAnalysis analysis({&m.db, &lastYear.database(), u"001"_s, 12, 2024});
            analysis.BuildGrowthHeader();
            if (const Status filled = analysis.FillGrowthTable(sel); !filled.ok()) {
                state.SkipWithError(filled.error().text().toStdString().c_str());
                return;
            }
            rows = analysis.grid().rows();
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
    // Of the time above, opening last year's connection.
    state.counters["open_ms"] = double(openNs) / 1e6;
}

void registerAll()
{
    for (const auto& [backendName, backend] : bench::kBackends) {
        const std::string name = backendName;
        for (const int kind : {0, 1, 2, 4, 5, 6, 7, 8}) {
            const std::string kindName = name + "/kind" + std::to_string(kind);
            bench::inBothForms(kindName + "/module", bench::monthSizes, 1, analysis, backend, kind, false);
            // A read per person on the server: well over ten minutes at 100,000.
            const bool slow = kind == 5 && backend == db::Backend::Postgres;
            bench::inForm(kindName + "/naive", bench::Form::Analysed, slow ? bench::smallSize : bench::monthSizes, 1,
                          analysis, backend, kind, true);
        }
        bench::inBothForms(name + "/growth/module", bench::monthSizes, 1, growth, backend, false);
        bench::inForm(name + "/growth/naive", bench::Form::Analysed, bench::monthSizes, 1, growth, backend, true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
