// The payroll change tables of a year of 10,000 and 100,000 persons (10 number
// items, 30 departments, every person changed every month), on SQLite and, when
// WJ_TEST_PG names a server, PostgreSQL: from choosing a month to the first
// screen's cells. The change detail of March, January against the prior year's
// own database, and the change summary of March; beside them, at 10,000, a
// naive build in the old pattern: each person searched from the first row of
// both months, one autocommitted insert per row, the display read back and
// filled cell by cell. The module's tables bare and analysed (both years'),
// the naive build analysed.
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "reports/manager/worktable.h"
#include "reports/tables/changetable.h"
#include "bench/monthbenchmain.h"
#include "testsupport/benchmonth.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj;
using namespace wj::reports;

namespace {

// The module and the naive build both write to this name, so it has to be dropped before another
// build creates it.
const QString kTable = u"tbl_WjBchangeA1"_s;
// Both the number of items each year is given and the most that itemsOf takes.
constexpr int kItems = 10;

// Shared by both years so that their departments, categories and items agree. The persons are made
// in firstMonth, then copyMonths carries them on to month 12: from January for 2024, from November
// for 2023.
void fillYear(wj::test::PayrollMonthBuilder& b, int persons, int year, int firstMonth)
{
    wj::test::numberedDepartments(b, 30);
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s).numbers(kItems);
    b.month(year, firstMonth).persons(persons).copyMonths(12);
}

wj::test::BenchMonth& year(db::Backend backend, int persons)
{
    return wj::test::benchMonth(backend, persons, [persons](wj::test::PayrollMonthBuilder& b) -> QString {
        fillYear(b, persons, 2024, 1);
        // Only this year gets its months summed; the summary is measured on 2024 alone.
        b.sumMonths(1, 12);
        if (!b.ok())
            return b.error();
        return {};
    });
}

// The prior year's database of a size: November and a raised December of 2023.
wj::test::BenchMonth& priorYear(db::Backend backend, int persons)
{
    // benchDatabase hands over a database and no builder, so the function makes its own and names
    // category 001 before filling the year. An empty b.error() reports success.
    return wj::test::benchDatabase(backend, u"2023"_s, persons, [persons](db::SuiteDatabase& db) {
        wj::test::PayrollMonthBuilder b(db);
        b.category(u"001"_s);
        fillYear(b, persons, 2023, 11);
        return b.error();
    });
}

enum class Case
{
    Detail,  // table 9, March against February
    January, // table 9, January against the prior year's December
    Summary, // table 10, March against February
};

QList<ChangeItem> itemsOf(db::SuiteDatabase& db)
{
    // Takes the items in their display order and leaves out the ids up to 6, among them the totals
    // 1 to 3. mid() simply returns fewer when there are not ten.
    QList<int> ids;
    for (const QList<QVariant>& r :
         db.rows(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = '001' AND iWjItem_id > 6 ORDER BY iOrder"_s)
             .valueOr())
        ids << r.value(0).toInt();
    return ChangeTableBuilder::resolveItems(db, u"001"_s, ids.mid(0, kItems)).valueOr();
}

// The first screen's cells: forty rows.
qsizetype firstScreen(const ChangeTable& t)
{
    qsizetype cells = 0;
    const int cols = int(t.headers().size());
    // A table of fewer than forty rows is read to its end. Adding up the text lengths gives the
    // caller a value that depends on every cell.
    for (int r = 0; r < std::min<int>(40, int(t.rows.size())); ++r)
        for (int c = 0; c < cols; ++c)
            cells += t.text(r, c).size();
    return cells;
}

// The old pattern, for the detail of March.
qsizetype naiveDetail(db::SuiteDatabase& db, const QList<ChangeItem>& items)
{
    // The order of these columns is relied on below by position: 1 is the person's number, 5 the
    // month, and the items start at 6.
    QString list = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iYear, iMonth"_s;
    for (const ChangeItem& i : items)
        list += u", "_s + db::ident::itemColumn(i.id);
    // A flag that is null counts as 0, so such rows stay in. The one placeholder takes the month,
    // which lets the same text read February and March.
    const QString where = u" FROM WA_WjData WHERE COALESCE(bDCBZ, 0) = 0 AND COALESCE(bTFBZ, 0) = 0 AND iMonth = ? "
                          "AND cWjGradeNum = '001' ORDER BY cPsn_Num, cPsn_Name"_s;
    const db::Rows before = db.rows(u"SELECT "_s + list + where, {2}).valueOr();
    const db::Rows now = db.rows(u"SELECT "_s + list + where, {3}).valueOr();
    // Persons of either month are listed; those found in only one of them are passed over in the
    // loop below.
    const db::Rows persons = db.rows(u"SELECT DISTINCT cPsn_Num FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth "
                                     "IN (2, 3) ORDER BY cPsn_Num"_s)
                                 .valueOr();
    // The iteration before leaves its table behind, and CREATE would fail on the existing name.
    DropTable(db, kTable);
    // No row has month 0, so the table takes over the columns and stays empty.
    db.execute(u"CREATE TEMP TABLE "_s + kTable + u" AS SELECT "_s + list
               + u" FROM WA_WjData WHERE iMonth = 0 AND cWjGradeNum = '001'"_s);
    // Six placeholders for the fixed columns and one for each item: sixteen for ten items. The
    // count has to match the columns in list.
    QString insert = u"INSERT INTO "_s + kTable + u" VALUES (?, ?, ?, ?, ?, ?"_s + u", ?"_s.repeated(items.size())
                     + u')';
    // Searches from the first row each time and returns a pointer into rows, or null when the
    // person is absent. With 10,000 persons in both months that is about 50 million comparisons a
    // month, the cost this build is there to show.
    const auto find = [](const db::Rows& rows, const QVariant& num) -> const QList<QVariant>* {
        for (const QList<QVariant>& r : rows)
            if (r.value(1) == num)
                return &r;
        return nullptr;
    };
    for (const QList<QVariant>& p : persons) {
        const QList<QVariant>* a = find(before, p.value(0));
        const QList<QVariant>* b = find(now, p.value(0));
        if (!a || !b)
            continue;
        bool changed = false;
        // Amounts are compared as text with two decimals, so 100.001 and 100.004 count as equal.
        // Once one item differs, the others are no longer formatted.
        for (int i = 0; i < items.size(); ++i)
            changed = changed
                      || QString::number(a->value(6 + i).toDouble(), 'f', 2)
                             != QString::number(b->value(6 + i).toDouble(), 'f', 2);
        if (!changed)
            continue;
        // The difference row starts as a copy of March's, so it keeps the person's name and
        // department. Its month of 93 sorts it after the rows of months 2 and 3.
        QVariantList diff = *b;
        diff[5] = 93;
        // March less February, so a rise is positive; 1000 before and 1050 now gives 50.
        for (int i = 0; i < items.size(); ++i)
            diff[6 + i] = b->value(6 + i).toDouble() - a->value(6 + i).toDouble();
        db.execute(insert, *a);
        db.execute(insert, *b);
        db.execute(insert, diff);
    }
    // Ordering by person and month brings each person's three rows together. The inner joins show
    // only rows whose person and department both exist.
    const db::Rows shown = db.rows(u"SELECT T.*, Department.cDepName FROM "_s + kTable
                                   + u" T INNER JOIN WA_psn ON WA_psn.cPsn_Num = T.cPsn_Num AND WA_psn.cWjGradeNum = "
                                     "T.cWjGradeNum INNER JOIN Department ON Department.cDepCode = T.cDept_Num "
                                     "ORDER BY T.cPsn_Num, T.iMonth"_s)
                               .valueOr();
    // Every cell of every row is turned into text, whereas the module's build is read only for its
    // first forty rows.
    QList<QStringList> grid;
    for (const QList<QVariant>& r : shown) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << v.toString();
        grid << cells;
    }
    return grid.size();
}

// One body for all the cases. naive replaces the module's build inside the loop, and the setting
// up before it is the same for both.
void changetable(benchmark::State& state, bench::Form form, db::Backend backend, Case what, bool naive)
{
    const int persons = int(state.range(0));
    wj::test::BenchMonth& m = year(backend, persons);
    if (!m.error.isEmpty()) {
        state.SkipWithError(m.error.toStdString().c_str());
        return;
    }
    db::SuiteDatabase& db = m.db;
    // The prior year's database is built only for January, the one case that compares across the
    // years. For the others prior stays null.
    wj::test::BenchMonth* prior = what == Case::January ? &priorYear(backend, persons) : nullptr;
    if (prior && !prior->error.isEmpty()) {
        state.SkipWithError(("the prior year's database: " + prior->error.toStdString()).c_str());
        return;
    }
    // Resolved once before the loop, so finding the items is not part of the time.
    const QList<ChangeItem> items = itemsOf(db);
    DropTable(db, kTable);
    qsizetype rows = 0;
    for (auto _ : state) {
        // With a prior year both databases are put into the form, since January's build reads
        // both; otherwise the second pointer is null.
        if (!bench::runInForm(state, form, {&db, prior ? &prior->db : nullptr}))
            return;
        if (naive) {
            rows = naiveDetail(db, items);
        } else {
            ChangeBuildEnv env;
            env.db = &db;
            env.category = u"001"_s;
            env.accId = u"001"_s;
            env.accYear = 2024;
            env.workTable = kTable;
            // Called by the builder to learn the connection of the prior year's database. It
            // returns false and leaves text alone when the case has none.
            env.parameter10 = [prior](QString& text) {
                if (!prior)
                    return false;
                text = prior->scratch->connection();
                return true;
            };
            ChangeTableBuilder builder(env, items);
            // Summary and January are picked out first; what remains is the detail of March.
            const Result<ChangeBuild> built = what == Case::Summary ? builder.BuildChangeSummary(3)
                                              : what == Case::January ? builder.BuildChangeDetail(1)
                                                                      : builder.BuildChangeDetail(3);
            // A build can succeed and still carry a refusal in place of a usable table, so both
            // are checked before the table is read.
            if (!built.ok() || built->refusal) {
                state.SkipWithError(built.ok() ? "refused" : built.error().text().toStdString().c_str());
                return;
            }
            // Reading the first screen lies inside the timed loop, so text that is made only on
            // request is paid for here.
            benchmark::DoNotOptimize(firstScreen(built->table));
            rows = built->table.rows.size();
        }
    }
    // Holds the count of the last iteration, which lets the module's and the naive build's row
    // counts be compared.
    state.counters["rows"] = double(rows);
}

void registerAll()
{
    const std::pair<const char*, Case> cases[] = {
        {"detail_march", Case::Detail}, {"detail_january", Case::January}, {"summary_march", Case::Summary}};
    for (const auto& [backendName, backend] : bench::kBackends) {
        const std::string name = backendName;
        for (const auto& [caseName, what] : cases)
            bench::inBothForms(name + "/" + caseName + "/module", bench::monthSizes, 1, changetable, backend, what,
                               false);
        // The naive build runs at the small size only, because its searches grow with the square
        // of the number of persons: ten times the persons, a hundred times the comparisons.
        bench::inForm(name + "/detail_march/naive", bench::Form::Analysed, bench::smallSize, 1, changetable, backend,
                      Case::Detail, true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    return wj::bench::runMonthBenchmarks(argc, argv, registerAll);
}
