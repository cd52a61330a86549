// The user reports' data sources (InitRep) of a year of 100,000 persons × 12
// months (60 number items, 300 departments, twelve months summed), on SQLite
// and, when WJ_TEST_PG names a server, PostgreSQL, for an operator whose rights
// are lists. Beside it the old pattern in the same run: each source copied into
// a table of its own by a select-into, 月数 added by an ALTER and filled by a
// full UPDATE, and the dictionary rows inserted one by one, each statement on
// its own. The sources bare and analysed, the old pattern analysed.
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"
#include "reports/manager/itemlist.h"
#include "reports/manager/schema.h"
#include "reports/manager/userreportsources.h"
#include "setup/datarights.h"
#include "bench/monthbenchmain.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::reports;

namespace {

// Times building the user reports' three sources over one prepared year, in two ways. year() makes
// the data, the dictionary table and the clerk's rights; initRep() then runs either
// UserReportSources with those rights or NaiveInitRep, which assembles select lists and joins in
// run() and hands each source to copy(). Both ways finish by counting the rows of their person
// table, and that count is reported as a counter. The naive tables carry the prefix WATmpN_ and so
// stay apart from the WATmp_ table counted for the module.
wj::test::BenchMonth& year(db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        wj::test::numberedDepartments(b, 300);
        b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s).numbers(60);
        // The order counts: January is filled first, copied across the twelve months, and only
        // then summed, so the summary covers every month.
        b.month(2024, 1).persons(persons).copyMonths(12).sumMonths(1, 12);
        if (!b.ok())
            return {};
        db::SuiteDatabase& db = b.database();
        if (const Status made = createReportTables(db); !made.ok())
            return made.error().text();
        if (const Status made = suite::ensureReportDictionary(db); !made.ok())
            return made.error().text();
        db.execute(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES ('001', 'clerk', 0)"_s);
        db.execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) SELECT '001', 'clerk', 0, "
                   "cDept_Num FROM WA_Dept WHERE cWjGradeNum = '001'"_s);
        // Cauth_code holds department codes and item ids alike, told apart by IauthCls (0
        // department, 1 item), so the numeric id is cast to text.
        db.execute(u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) SELECT '001', 'clerk', 1, "
                   "CAST(iWjItem_id AS varchar(20)) FROM WA_WjItem WHERE cWjGradeNum = '001'"_s);
        return {};
    });
}

// Used for every Chinese column title, in the select lists and again in copy(), so both spell a
// column the same way.
QString q(const QString& name)
{
    return db::ident::escapeIdentifier(name);
}

// The old pattern over the same joins: a permanent copy per source.
class NaiveInitRep
{
public:
    explicit NaiveInitRep(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Builds the select lists for detail, summary and person from one pass over the items, then
    // copies the three sources in turn. The first failing copy ends the run, and tables already
    // made stay.
    bool run()
    {
        // Takes every item, whereas the module's run is limited to the clerk's lists.
        const QList<ItemListRow> items = ItemListSql(m_db, u"001"_s, shell::AuthList::all()).valueOr();
        // Shared by the detail and person sources. The left joins keep a person whose department
        // is not found, with an empty department name; a person without a category row drops out.
        const QString data =
            u" FROM WA_WjData INNER JOIN WA_psn ON WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum "
            "AND WA_psn.cPsn_Num = WA_WjData.cPsn_Num AND WA_psn.cPsn_Name = WA_WjData.cPsn_Name "
            "INNER JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_psn.iPsnGrd_id "
            "LEFT JOIN WA_Dept ON WA_Dept.cWjGradeNum = WA_WjData.cWjGradeNum AND WA_Dept.cDept_Num = WA_WjData.cDept_Num "
            "LEFT JOIN Department ON Department.cDepCode = WA_Dept.cDept_Num WHERE WA_WjData.cWjGradeNum = '001'"_s;
        QStringList detail{u"WA_WjData.cPsn_Num AS "_s + q(u"人员编号"_s), u"WA_WjData.cPsn_Name AS "_s + q(u"姓名"_s),
                           u"Department.cDepName AS "_s + q(u"部门名称"_s), u"WA_grade.cPsnGrd AS "_s + q(u"人员类别"_s),
                           u"WA_WjData.iMonth AS "_s + q(u"月份"_s)};
        QStringList summary{u"Department.cDepName AS "_s + q(u"部门名称"_s),
                            u"WA_grade.cPsnGrd AS "_s + q(u"人员类别"_s), u"WA_WjHZB.iMonth AS "_s + q(u"月份"_s),
                            u"WA_WjHZB.iPsnAmt AS "_s + q(u"人数"_s)};
        // Copied before the items are appended, so the two flag columns stand between the fixed
        // columns and the items.
        QStringList person = detail;
        person << u"WA_WjData.bTFBZ AS "_s + q(u"停发"_s) << u"WA_WjData.bDCBZ AS "_s + q(u"调出"_s);
        for (const ItemListRow& i : items) {
            detail << u"WA_WjData."_s + db::ident::itemColumn(i.ch1) + u" AS "_s + q(i.ch2);
            person << u"WA_WjData."_s + db::ident::itemColumn(i.ch1) + u" AS "_s + q(i.ch2);
            // Only items with ch3 = 0 have a place in the summary; the others appear in the detail
            // and person sources alone.
            if (i.ch3 == 0)
                summary << u"WA_WjHZB."_s + db::ident::itemGroupColumn(i.ch1) + u" AS "_s + q(i.ch2);
        }
        // Department is an inner join here, so summary rows without a matching department are left
        // out.
        const QString summaryFrom =
            u" FROM WA_WjHZB INNER JOIN WA_grade ON WA_grade.iPsnGrd_id = WA_WjHZB.iPsnGrd_id "
            "INNER JOIN Department ON Department.cDepCode = WA_WjHZB.cDept_Num WHERE WA_WjHZB.cWjGradeNum = '001'"_s;
        // Only the detail source filters out persons with either flag set; the person source keeps
        // them and shows the flags as columns.
        return copy(u"WATmpN_UseTable"_s, u"个人明细数据表"_s, detail,
                    data + u" AND WA_WjData.bTFBZ = 0 AND WA_WjData.bDCBZ = 0"_s)
               && copy(u"WATmpN_UseTableHZ"_s, u"工资汇总数据表"_s, summary, summaryFrom)
               && copy(u"WATmpN_UseTablePsn"_s, u"人员档案数据表"_s, person, data);
    }

private:
    // Replaces one source: the table is dropped and created from the select, given its 月数 column,
    // and its dictionary rows are rewritten. Nothing groups the statements, so a failure midway
    // leaves the earlier ones in effect.
    bool copy(const QString& table, const QString& define, const QStringList& select, const QString& from)
    {
        // The table does not exist on the first run, so an error here is expected and ignored.
        m_db.executeIgnoringErrors(u"DROP TABLE "_s + table);
        if (!m_db.execute(u"CREATE TABLE "_s + table + u" AS SELECT "_s + select.join(u", "_s) + from))
            return false;
        if (!m_db.execute(u"ALTER TABLE "_s + table + u" ADD "_s + q(u"月数"_s) + u" integer"_s))
            return false;
        // Every row gets the same number, the distinct months in the whole table: 12 when all
        // twelve months have rows.
        if (!m_db.execute(u"UPDATE "_s + table + u" SET "_s + q(u"月数"_s) + u" = (SELECT count(DISTINCT "_s
                          + q(u"月份"_s) + u") FROM "_s + table + u")"_s))
            return false;
        // Clears the rows of the previous iteration, which would otherwise pile up under the same
        // TableDef.
        if (!m_db.execute(u"DELETE FROM RPT_ItmDEF WHERE TableDef = ?"_s, {define}))
            return false;
        QStringList names;
        // Takes what follows the first AS: "WA_WjData.iMonth AS x" gives x, the escaped alias.
        // Each select entry must therefore contain " AS " exactly once.
        for (const QString& s : select)
            names << s.section(u" AS "_s, 1);
        // Added by hand, since 月数 comes from the ALTER and is not in the select list.
        names << q(u"月数"_s);
        for (const QString& n : names)
            if (!m_db.execute(u"INSERT INTO RPT_ItmDEF (FieldName, TableName, FieldDef, TableDef, iFieldType) "
                              "VALUES (?, ?, ?, ?, 0)"_s,
                              {n, table, n, define}))
                return false;
        return true;
    }

    // Borrowed from the caller, which must keep the database open for the whole run.
    db::SuiteDatabase& m_db;
};

void initRep(benchmark::State& state, bench::Form form, db::Backend backend, bool naive)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = year(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    db::SuiteDatabase& db = m.db;
    qint64 rows = 0;
    for (auto _ : state) {
        if (!bench::runInForm(state, form, {&db}))
            return;
        bool ok = true;
        if (naive) {
            ok = NaiveInitRep(db).run();
            // Both branches count inside the clock, so this cost falls on each side of the
            // comparison.
            rows = db.scalar(u"SELECT count(*) FROM WATmpN_UseTablePsn"_s).valueOr().toLongLong();
        } else {
            // The rights are read anew in every iteration and are part of the module's time.
            // GetAuthList takes false for items and true for departments.
            setup::DataRights rights(db, u"clerk"_s, u"001"_s, [](const QString&) { return false; });
            UserReportEnv env;
            env.db = &db;
            env.category = u"001"_s;
            env.items = rights.GetAuthList(false);
            env.depts = rights.GetAuthList(true);
            ok = UserReportSources(env).InitRep() == InitRepOutcome::Built;
            rows = db.scalar(u"SELECT count(*) FROM WATmp_UseTablePsn"_s).valueOr().toLongLong();
        }
        if (!ok) {
            state.SkipWithError(db.lastError().toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(rows);
    }
    // Holds the count of the last iteration, so the two variants can be checked for the same
    // number of persons' rows.
    state.counters["person_rows"] = double(rows);
}

void registerAll()
{
    for (const auto& [backendName, backend] : bench::kBackends) {
        const std::string name = std::string(backendName) + "/init_rep";
        bench::inBothForms(name + "/module", bench::monthSizes, 1, initRep, backend, false);
        bench::inForm(name + "/naive", bench::Form::Analysed, bench::monthSizes, 1, initRep, backend, true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
