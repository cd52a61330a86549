/*
 * Checks what a payroll sheet shows for a department entry and a month, on a real database. A test
 * first defines the table's columns, then puts a PayrollSheet over a store, loads it and calls
 * fill() with an entry, a month and the option to hide zero net pay. The fill brings the rows,
 * totals and label texts, while the fixture's notifier records warnings. One test swaps in a store
 * that fails on demand to follow the fallback. Two plain tests at the end cover the slip width and
 * the count text.
 */
#include "reports/manager/gridtext.h"
#include "reports/tables/tests/sheetfixture.h"

namespace wj::reports::test {
namespace {

class PayrollSheetTest : public SheetTest
{
protected:
    // The sum of a work-table column over the persons a fill shows.
    double workTableSum(const QStringList& persons, int column)
    {
        // Adds up the work table directly, past the sheet's own totals, so the two can be held
        // against each other. The column number is put into the text because a bound parameter
        // cannot name a column. A failed query adds 0 and shows up as a wrong sum.
        double sum = 0;
        for (const QString& p : persons)
            sum += db().scalar(u"SELECT C_"_s + QString::number(column) + u" FROM "_s + run.gcWjbTempTable
                                   + u" WHERE cPsn_Num = ? AND iMonth = 3"_s,
                               {p})
                       .valueOr()
                       .toDouble();
        return sum;
    }
};

// The rows of an entry: departments with their sub-departments, the rights, the net-pay option.
TEST_P(PayrollSheetTest, AnEntryShowsItsDepartmentsPersonsWithinTheRights)
{
    plainColumns(1);
    // 0102 is missing here, so 0003 drops out although his parent department 01 is allowed: a
    // right covers its own code and not the codes below it.
    const shell::AuthList rights = shell::AuthList::departments({u"01"_s, u"0101"_s, u"02"_s});
    const struct
    {
        int entry; // 0 全部, 1 财务部, 2 人事部
        bool restricted;
        bool hideZero;
        // 0005 is in none of the cases, since the picker chose only 01 and 02. The stopped 0006
        // and the transferred 0007 belong to those departments and must still be absent.
        QStringList persons;
        QString count;
        // The net pay as formatted text. Hiding 0003 changes the count from 4 to 3 but not this
        // total, because his net pay is 0.
        QString total;
    } cases[] = {
        {0, false, false, {u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s}, u"人数： 4"_s, u"6,000.00"_s},
        {0, false, true, {u"0001"_s, u"0002"_s, u"0004"_s}, u"人数： 3"_s, u"6,000.00"_s},
        {0, true, false, {u"0001"_s, u"0002"_s, u"0004"_s}, u"人数： 3"_s, u"6,000.00"_s},
        {1, false, false, {u"0001"_s, u"0002"_s, u"0003"_s}, u"人数： 3"_s, u"3,000.00"_s},
        {1, true, true, {u"0001"_s, u"0002"_s}, u"人数： 2"_s, u"3,000.00"_s},
        {2, false, true, {u"0004"_s}, u"人数： 1"_s, u"3,000.00"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.entry << (c.restricted ? ", restricted" : "")
                                        << (c.hideZero ? ", net pay 0 hidden" : ""));
        SheetStore store(db());
        PayrollSheet sheet(env(store), SheetKind::SignatureSheet,
                           request(1, c.restricted ? rights : shell::AuthList::all()));
        ASSERT_OK(sheet.load());
        const QList<SheetEntry> entries = sheet.entries();
        ASSERT_EQ(entries.size(), 3);
        const SheetFill f = sheet.fill(entries[c.entry], 3, c.hideZero);
        EXPECT_EQ(firstColumn(f), c.persons);
        EXPECT_EQ(f.lblPsnAmt, c.count);
        EXPECT_EQ(f.lblDept, u"部门："_s + entries[c.entry].name);
        EXPECT_EQ(f.lblDate, u"2005 年 03 月"_s);
        ASSERT_TRUE(f.hasTotals);
        EXPECT_EQ(f.totals.value(0), kTotalsText);
        EXPECT_EQ(gridValueText(f.totals.value(3), 2), c.total);
        // The totals are the sums of exactly the persons shown.
        EXPECT_DOUBLE_EQ(f.totals.value(2).toDouble(), workTableSum(c.persons, 2));
        EXPECT_DOUBLE_EQ(f.totals.value(3).toDouble(), workTableSum(c.persons, 3));
        EXPECT_TRUE(notes.notices.isEmpty());
    }
}

TEST_P(PayrollSheetTest, AMonthWithoutRowsShowsTheCaptionsOnly)
{
    plainColumns(1);
    SheetStore store(db());
    PayrollSheet sheet(env(store), SheetKind::SignatureSheet, request(1));
    ASSERT_OK(sheet.load());
    // The fixture has pay rows for March only, so February is a valid month with nothing in it.
    const SheetFill f = sheet.fill(sheet.entries()[0], 2, false);
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.lblPsnAmt, u"人数：0"_s);
    EXPECT_EQ(f.lblDate, u"2005 年 02 月"_s);
    // Without rows there is no total line at all, not one of zeros.
    EXPECT_FALSE(f.hasTotals);
    EXPECT_EQ(sheet.columns().size(), 5);
}

TEST_P(PayrollSheetTest, APickerWithoutDepartmentsShowsNobody)
{
    plainColumns(1);
    SheetStore store(db());
    TableWindowRequest r = request(1);
    // No chosen department means nobody, whereas an empty list of persons, as in the pay slip test
    // below, means everybody.
    r.departments.gSelDepts.clear();
    PayrollSheet sheet(env(store), SheetKind::SignatureSheet, r);
    ASSERT_OK(sheet.load());
    const SheetFill f = sheet.fill(sheet.entries()[0], 3, false);
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.lblPsnAmt, u"人数：0"_s);
    EXPECT_TRUE(notes.notices.isEmpty()) << "no department is no failure";
}

// Columns: a caption naming an item needs its right; an expression needs the
// right of every item it names; nothing the operator may not see is read.
TEST_P(PayrollSheetTest, ColumnsFollowTheItemRights)
{
    column(1, u"人员编号"_s, u"人员编号"_s);
    column(1, u"姓名"_s, u"姓名"_s);
    column(1, u"基本工资"_s, u"基本工资"_s);
    column(1, u"奖金"_s, u"奖金"_s);
    // Named after two items of which the operator may see one, so the whole column is dropped
    // rather than showing part of the sum.
    column(1, u"合计"_s, u"基本工资+奖金"_s);
    column(1, u"实发合计"_s, u"实发合计"_s);
    column(1, u"签名"_s, noExpression());
    SheetStore store(db());
    PayrollSheet sheet(env(store), SheetKind::SignatureSheet,
                       request(1, shell::AuthList::all(), shell::AuthList::items({item(u"基本工资"_s)})));
    ASSERT_OK(sheet.load());
    const SheetFill f = sheet.fill(sheet.entries()[0], 3, true);
    QStringList titles;
    for (const SheetColumn& c : sheet.columns())
        titles << c.title;
    EXPECT_EQ(titles, (QStringList{u"人员编号"_s, u"姓名"_s, u"基本工资"_s, u"签名"_s}));
    // No net-pay column the operator may see: the option hides nobody (0003 included).
    EXPECT_EQ(sheet.netPayColumn(), -1);
    EXPECT_EQ(firstColumn(f), (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s}));
    for (const QVariantList& row : allRows(f))
        EXPECT_EQ(row.size(), 4) << "only the shown columns are read";
    EXPECT_EQ(f.totals.size(), 4);
    // The totals follow the shown columns, so index 2 is 基本工资 among the four that are left.
    EXPECT_DOUBLE_EQ(f.totals.value(2).toDouble(), 800 + 1500 + 0 + 2500);
}

// Kinds and decimals of the columns, for the formatting and the main window's sort.
TEST_P(PayrollSheetTest, ColumnKindsComeFromTheItems)
{
    column(1, u"人员编号"_s, u"人员编号"_s);
    column(1, u"奖金"_s, u"奖金"_s);
    column(1, u"两项"_s, u"基本工资+奖金"_s);
    column(1, u"签名"_s, noExpression());
    SheetStore store(db());
    PayrollSheet sheet(env(store), SheetKind::SignatureSheet, request(1));
    ASSERT_OK(sheet.load());
    const SheetFill f = sheet.fill(sheet.entries()[0], 3, false);
    // The number flag has to be compared next to type and decimals: 两项 has the same two values as
    // 人员编号, and only the flag shows that it can be added up.
    QList<std::tuple<int, int, bool>> kinds;
    for (const SheetColumn& c : sheet.columns())
        kinds << std::tuple{c.type, c.decimals, c.number};
    EXPECT_EQ(kinds, (QList<std::tuple<int, int, bool>>{
                         {10, 100, false}, {7, 2, true}, {10, 100, true}, {10, 0, false}}));
    EXPECT_TRUE(f.hasTotals);
}

// A store whose row query fails the first `failures` times.
class FailingStore : public SheetStore
{
public:
    FailingStore(db::SuiteDatabase& db, int failures)
        : SheetStore(db)
        , m_failures(failures)
    {
    }
    Result<std::shared_ptr<SheetRows>> rows(const SheetRowsRequest& request) override
    {
        // Recorded before the failure is decided, so requests holds the failed tries too and its
        // size is the number of attempts.
        requests << request;
        // The value is tested before it is lowered. Starting at 1, the first call fails and the
        // second sees 0 and goes to the real store.
        if (m_failures-- > 0)
            return Error::database(u"statement too complex"_s);
        return SheetStore::rows(request);
    }
    QList<SheetRowsRequest> requests;

private:
    int m_failures;
};

TEST_P(PayrollSheetTest, AFailingRowQueryFallsBackOnceToEveryDepartmentWithinTheRights)
{
    plainColumns(1);
    {
        FailingStore store(db(), 1);
        // The rights include 03, which the picker did not choose, and leave out 0102. The fallback
        // therefore gains 0005 and still lacks 0003, which shows that it widens the departments
        // but keeps the rights.
        PayrollSheet sheet(env(store), SheetKind::SignatureSheet,
                           request(1, shell::AuthList::departments({u"01"_s, u"0101"_s, u"02"_s, u"03"_s})));
        ASSERT_OK(sheet.load());
        const SheetFill f = sheet.fill(sheet.entries()[0], 3, false);
        ASSERT_EQ(notes.notices.size(), 1);
        EXPECT_EQ(notes.notices[0].text, kFallbackText);
        EXPECT_EQ(notes.notices[0].icon, shell::Notifier::Icon::Warning);
        EXPECT_EQ(notes.notices[0].title, u"工资管理"_s);
        // The single-department form of 全部: every department the rights allow, 03 included.
        ASSERT_EQ(store.requests.size(), 2);
        // No prefixes at all means no limit by department; an empty list would mean that none is
        // chosen.
        EXPECT_FALSE(store.requests[1].prefixes.has_value());
        EXPECT_EQ(firstColumn(f), (QStringList{u"0001"_s, u"0002"_s, u"0004"_s, u"0005"_s}));
        EXPECT_EQ(f.lblPsnAmt, u"人数： 4"_s);
    }
    // The notifier belongs to the fixture and keeps its notices, so each block starts by clearing
    // it.
    notes.notices.clear();
    {
        // Two failures use up the first try and the fallback, and a third request would succeed.
        // Exactly two requests therefore show that it gives up after one retry.
        FailingStore store(db(), 2);
        PayrollSheet sheet(env(store), SheetKind::SignatureSheet, request(1));
        ASSERT_OK(sheet.load());
        const SheetFill f = sheet.fill(sheet.entries()[1], 3, false);
        EXPECT_EQ(notes.notices.size(), 1) << "one warning, no loop";
        EXPECT_EQ(store.requests.size(), 2);
        EXPECT_EQ(store.requests[1].prefixes, QStringList{u"01"_s});
        EXPECT_EQ(f.count, 0);
        EXPECT_EQ(f.lblPsnAmt, u"人数：0"_s);
        // No row source is left after a failure, so a caller has to test rows before reading from
        // it.
        EXPECT_FALSE(f.rows);
    }
    notes.notices.clear();
    {
        // The pay slips have no fallback: an empty grid, nothing said.
        column(2, u"人员编号"_s, u"人员编号"_s);
        FailingStore store(db(), 1);
        PayrollSheet slips(env(store), SheetKind::PaySlips, request(2));
        ASSERT_OK(slips.load());
        const SheetFill f = slips.fill(slips.entries()[0], 3, false);
        EXPECT_TRUE(notes.notices.isEmpty());
        EXPECT_EQ(store.requests.size(), 1);
        EXPECT_EQ(f.lblPsnAmt, u"人数：0"_s);
    }
}

// Many chosen departments, and many departments of the rights, go to the
// database as key tables, not as a statement that grows.
TEST_P(PayrollSheetTest, ManyChosenDepartmentsShowTheSameRows)
{
    plainColumns(1);
    QStringList unknown;
    // The codes run from 90 to 9399. None matches a department of the fixture, so they make the
    // lists longer without changing the rows.
    for (int i = 0; i < 400; ++i)
        unknown << u"9"_s + QString::number(i);
    const struct
    {
        shell::AuthList rights;
        QStringList persons;
    } cases[] = {
        {shell::AuthList::all(), {u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s}},
        {shell::AuthList::departments(unknown + QStringList{u"01"_s, u"0101"_s, u"02"_s}),
         {u"0001"_s, u"0002"_s, u"0004"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights.isAll() ? "every department" : "many rights");
        SheetStore store(db());
        TableWindowRequest r = request(1, c.rights);
        // Added to the 01 and 02 of the request, which makes 402 chosen departments.
        for (const QString& code : unknown)
            r.departments.gSelDepts.append({u"无"_s, 1, code});
        PayrollSheet sheet(env(store), SheetKind::SignatureSheet, r);
        ASSERT_OK(sheet.load());
        const SheetFill f = sheet.fill(sheet.entries()[0], 3, false);
        EXPECT_EQ(firstColumn(f), c.persons);
    }
}

TEST_P(PayrollSheetTest, PaySlipsShowThePickedPersonsAndHideZeroNetPayByItsColumn)
{
    // 实发合计 third; C_4 is 奖金, which 0003 has.
    column(2, u"人员编号"_s, u"人员编号"_s);
    column(2, u"姓名"_s, u"姓名"_s);
    column(2, u"实发合计"_s, u"实发合计"_s);
    column(2, u"基本工资"_s, u"基本工资"_s);
    column(2, u"奖金"_s, u"奖金"_s);
    SheetStore store(db());
    TableWindowRequest r = request(2);
    // 0002 is left out on purpose, so his absence shows that the picked persons limit the rows.
    r.persons = {u"0001"_s, u"0003"_s, u"0004"_s};
    PayrollSheet slips(env(store), SheetKind::PaySlips, r);
    ASSERT_OK(slips.load());
    const QList<SheetEntry> entries = slips.entries();
    const SheetFill all = slips.fill(entries[0], 3, false);
    EXPECT_EQ(firstColumn(all), (QStringList{u"0001"_s, u"0003"_s, u"0004"_s}));
    EXPECT_DOUBLE_EQ(all.totals.value(4).toDouble(), 200 + 300 + 500);
    const SheetFill finance = slips.fill(entries[1], 3, false);
    EXPECT_EQ(firstColumn(finance), (QStringList{u"0001"_s, u"0003"_s}));
    EXPECT_DOUBLE_EQ(finance.totals.value(2).toDouble(), 1000);
    // The net pay is at index 2 here and at 3 in the plain columns, so it must be found by its
    // item. Testing 奖金 instead would keep 0003, who has a net pay of 0 but a bonus of 300.
    EXPECT_EQ(slips.netPayColumn(), 2);
    // 全部 and 财务部. Without 0003 the bonuses are 200 + 500 = 700 for the first and 200 for the
    // second.
    for (const SheetEntry& e : entries.mid(0, 2)) {
        const SheetFill hidden = slips.fill(e, 3, true);
        EXPECT_FALSE(firstColumn(hidden).contains(u"0003"_s)) << e.name.toStdString();
        EXPECT_DOUBLE_EQ(hidden.totals.value(4).toDouble(), e.all ? 700 : 200);
    }
    // Nobody picked is everybody the departments hold.
    r.persons.clear();
    PayrollSheet everybody(env(store), SheetKind::PaySlips, r);
    ASSERT_OK(everybody.load());
    EXPECT_EQ(firstColumn(everybody.fill(entries[0], 3, false)),
              (QStringList{u"0001"_s, u"0002"_s, u"0003"_s, u"0004"_s}));
}

TEST(SlipWidthTest, HalfTheBytesPlusOneRoundedToEven)
{
    // The width is 90 for each character cell, and the cells are half the bytes plus one, with a
    // half going to the even neighbour. Three bytes give 2.5, so 2 cells and 180.
    EXPECT_EQ(slipCellWidth(u"abc"_s), 180);         // 2.5 → 2
    EXPECT_EQ(slipCellWidth(u"abcde"_s), 360);       // 3.5 → 4
    // A Chinese character counts as two bytes: 20 of them make 40, and 40 / 2 + 1 = 21 cells are
    // 1890 wide.
    EXPECT_EQ(slipCellWidth(QString(20, u'中')), 1890); // 40 bytes: 21
    EXPECT_EQ(slipCellWidth(QString()), 90);
}

TEST(PersonCountTest, ABlankStandsWhereTheSignWouldGo)
{
    // Zero is written without the blank that stands before a positive count.
    EXPECT_EQ(PayrollSheet::personCountText(0), u"人数：0"_s);
    EXPECT_EQ(PayrollSheet::personCountText(12), u"人数： 12"_s);
}

// The suite is parameterised and does not run without this line.
WJ_INSTANTIATE_DB_TEST(PayrollSheetTest);

} // namespace
} // namespace wj::reports::test
