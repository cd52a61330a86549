/*
 * Tests the seeding of payroll table definitions, the remembered departments and the column widths
 * against the fixture's database. Each test prepares or damages rows with direct SQL or fixture
 * helpers, runs the code under test, and reads the rows back through names(), described(), count()
 * or columnsOf(). WA_WjBName holds the tables' names and WA_WjBItemTitle their columns, both by
 * category, and the seeding tests turn on when one set is written without the other. The TEST_P
 * cases run once for each parameter given by the macro at the end.
 */
#include "platform/print/printcontrol.h"
#include "reports/manager/tabledefinitions.h"
#include "reports/manager/tests/reportsfixture.h"
#include "testsupport/logcapture.h"

#include <QThread>

#include <thread>

namespace wj::reports::test {
namespace {

class DefinitionsTest : public ReportsTest
{
protected:
    // Gives one line for each table of the category, in id order: the id, the name, then D when
    // bMXBHZB is not zero and S when it is. Id 4 named 部门工资汇总表 with the flag 0 reads "4 部门工资汇总表
    // S". No error is reported here, so a failed query shows up only as a wrong list in the
    // caller's comparison.
    QStringList names(const QString& category = u"001"_s)
    {
        QStringList out;
        for (const QList<QVariant>& r : db().rows(u"SELECT iWjBName_id, cWjBName, bMXBHZB FROM WA_WjBName "
                                                  "WHERE cWjGradeNum = ? ORDER BY iWjBName_id"_s,
                                                  {category})
                                            .valueOr())
            out << r[0].toString() + u' ' + r[1].toString() + (r[2].toInt() != 0 ? u" D"_s : u" S"_s);
        return out;
    }
};

TEST_P(DefinitionsTest, ANewCategoryGetsTheTenTablesAndColumnsFromItsOwnItemsInTheirOrder)
{
    // Another category's item, and this category's items in an order that is not the id order.
    builder->category(u"002"_s).number(u"外币补贴"_s);
    ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
    // The fixture's own items of 001 go first, so that the insert below alone decides which items
    // exist and in what order.
    ASSERT_TRUE(db().execute(u"DELETE FROM WA_WjItem WHERE cWjGradeNum = '001'"_s));
    // Ids 1 to 3 come out as the three totals in `fixed`. The other items take iOrder 7 to 10 in
    // the sequence 扣款, 备注, 奖金, 基本工资, and the columns expected below follow exactly that sequence.
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES ('001', 1, 1), "
                             "('001', 2, 2), ('001', 3, 3), ('001', ?, 7), ('001', ?, 8), ('001', ?, 9), "
                             "('001', ?, 10)"_s,
                             {item(u"扣款"_s), item(u"备注"_s), item(u"奖金"_s), item(u"基本工资"_s)}));
    // One item gets a length unlike the others, so 扣款 must come out as 扣款/12 while 奖金 keeps 10. A
    // fixed width for all columns would fail here.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjtblSet SET iSetWjItemLenth = 12 WHERE iWjItem_id = ?"_s, {item(u"扣款"_s)}));

    const Result<QList<WjbTable>> tables = TableDefinitions(db()).initialise(u"001"_s);
    ASSERT_OK(tables);
    ASSERT_EQ(tables->size(), 10);
    EXPECT_EQ(names(), (QStringList{u"1 工资发放签名表 D"_s, u"2 工资发放条 D"_s, u"3 工资卡 D"_s, u"4 部门工资汇总表 S"_s,
                                    u"5 人员类别汇总表 S"_s, u"6 条件汇总表 S"_s, u"7 条件统计表 S"_s, u"8 条件明细表 D"_s,
                                    u"9 工资变动明细表 D"_s, u"10 工资变动汇总表 S"_s}));
    const QStringList fixed{u"应发合计=应发合计/10"_s, u"扣款合计=扣款合计/10"_s, u"实发合计=实发合计/10"_s};
    // Each text reads title=expression/width. `every` has all items and serves the detail tables
    // and the card.
    const QStringList every = fixed + QStringList{u"扣款=扣款/12"_s, u"备注=备注/20"_s, u"奖金=奖金/10"_s,
                                                  u"基本工资=基本工资/10"_s};
    // The same list without 备注, the text item: the summary tables take number items only.
    const QStringList numbers = fixed + QStringList{u"扣款=扣款/12"_s, u"奖金=奖金/10"_s, u"基本工资=基本工资/10"_s};
    const QStringList person{u"人员编号=人员编号/6"_s, u"姓名=姓名/6"_s};
    // 签名 ends table 1: Null expression, width 6, no stored column width.
    EXPECT_EQ(described(1), person + every + QStringList{u"签名=<null>/6"_s});
    EXPECT_EQ(described(2), person + every);
    EXPECT_EQ(described(3), every);
    EXPECT_EQ(described(4), numbers);
    EXPECT_EQ(described(5), numbers);
    EXPECT_EQ(described(6), QStringList({u"部门=部门/6"_s, u"人员类别=人员类别/6"_s, u"人数=人数/6"_s}) + numbers);
    EXPECT_EQ(described(7), numbers);
    EXPECT_EQ(described(8), person + every);
    // Tables 9 and 10 are given names but no column rows.
    EXPECT_TRUE(described(9).isEmpty());
    EXPECT_TRUE(described(10).isEmpty());
    // 外币补贴 belongs to category 002 only, so a seeding that ignored the category would be counted
    // here.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBItemTitle WHERE cExpression = '外币补贴'"_s), 0);
}

TEST_P(DefinitionsTest, NamesAndColumnsAreEachSeededOnlyWhereTheCategoryHasNone)
{
    TableDefinitions definitions(db());
    // Names without columns: a renamed table keeps its name, the columns come.
    ASSERT_OK(definitions.SeedWjbNames(u"001"_s));
    // The new name is a marker: if initialise() wrote the names again, the default name would be
    // back in the first line.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBName SET cWjBName = '我的签名表' WHERE iWjBName_id = 1"_s));
    ASSERT_OK(definitions.initialise(u"001"_s));
    EXPECT_EQ(names().value(0), u"1 我的签名表 D"_s);
    EXPECT_EQ(names().size(), 10);
    EXPECT_FALSE(described(1).isEmpty());

    // Columns without names: only the names come; a column of any table stops all of them.
    column(3, u"只此一栏"_s, u"奖金"_s, u"002"_s);
    ASSERT_OK(definitions.initialise(u"002"_s));
    EXPECT_EQ(names(u"002"_s).size(), 10);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBItemTitle WHERE cWjGradeNum = '002'"_s), 1);

    // Initialising again adds nothing.
    const int before = count(u"SELECT count(*) FROM WA_WjBItemTitle"_s);
    ASSERT_OK(definitions.initialise(u"001"_s));
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBItemTitle"_s), before);
}

// Both threads start on the same category, so their first rounds can overlap. Two checks that each
// find nothing and then both insert would double the rows, which the counts at the end would show.
TEST_P(DefinitionsTest, TwoConnectionsInitialisingOneCategoryTogetherLeaveOneSet)
{
    const int rounds = 4;
    // Each thread opens and closes a connection of its own. Errors go into a string that belongs
    // to one thread, where a later failure replaces an earlier one and a success leaves it
    // standing; the test checks the strings on its own thread.
    auto initialiseFrom = [this](QString* error) {
        db::SuiteDatabase own;
        if (!scratch().open(own)) {
            *error = own.lastError();
            return;
        }
        for (int i = 0; i < rounds; ++i)
            if (const Result<QList<WjbTable>> r = TableDefinitions(own).initialise(u"001"_s); !r.ok())
                *error = r.error().text();
        own.close();
    };
    QString firstError;
    QString secondError;
    std::thread first(initialiseFrom, &firstError);
    std::thread second(initialiseFrom, &secondError);
    // Both joins must come before the strings are read, since the threads write to them until they
    // end.
    first.join();
    second.join();
    EXPECT_TRUE(firstError.isEmpty()) << firstError.toStdString();
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    // Ten names and one 签名 column mean a single seeding; a second one would give twenty names or
    // two 签名 rows in table 1.
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBName WHERE cWjGradeNum = '001'"_s), 10);
    EXPECT_EQ(count(u"SELECT count(*) FROM WA_WjBItemTitle WHERE cWjGradeNum = '001' AND iWjBName_id = 1 "
                    "AND cWjItemTitle = '签名'"_s),
              1);
}

TEST_P(DefinitionsTest, AChoiceTableOfAnOlderSchemaGetsItsWorkstationColumn)
{
    for (const QString& table : {u"WA_WjBItemDept"_s, u"WA_WjBItemGrd"_s}) {
        // Both tables are made again without cMachine, which leaves initialise() to add it.
        ASSERT_TRUE(db().execute(u"DROP TABLE "_s + table));
        ASSERT_TRUE(db().execute(u"CREATE TABLE "_s + table + u" (cWjGradeNum varchar(3), iWjBName_id integer)"_s));
    }
    ASSERT_OK(TableDefinitions(db()).initialise(u"001"_s));
    for (const QString& table : {u"WA_WjBItemDept"_s, u"WA_WjBItemGrd"_s}) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_TRUE(db().columnExists(table, u"cMachine"_s));
        // Thirty characters are stored to show that the added column takes a value of that length.
        ASSERT_TRUE(db().execute(u"INSERT INTO "_s + table + u" (cWjGradeNum, iWjBName_id, cMachine) VALUES ('001', 1, ?)"_s,
                                 {QString(30, u'm')}));
    }
    // Run again, the checks find the column and change nothing.
    ASSERT_OK(EnsureItemDeptMachine(db()));
    ASSERT_OK(EnsureItemGrdMachine(db()));
}

// A choice is kept by category, table and workstation together. The three calls below differ in
// table or workstation, so none may replace the choice of another.
TEST_P(DefinitionsTest, RememberedDepartmentsAreThisWorkstationsWithinTheRights)
{
    TableDefinitions definitions(db());
    ASSERT_OK(definitions.rememberDepts(u"001"_s, 1, u"pc-1"_s, {u"01"_s, u"0101"_s}));
    ASSERT_OK(definitions.rememberDepts(u"001"_s, 1, u"pc-2"_s, {u"02"_s}));
    ASSERT_OK(definitions.rememberDepts(u"001"_s, 2, u"pc-1"_s, {u"02"_s}));
    EXPECT_EQ(definitions.rememberedDepts(u"001"_s, 1, u"pc-1"_s, shell::AuthList::all()).valueOr(),
              (QStringList{u"01"_s, u"0101"_s}));
    EXPECT_EQ(definitions.rememberedDepts(u"001"_s, 1, u"pc-1"_s, shell::AuthList::departments({u"0101"_s})).valueOr(),
              QStringList{u"0101"_s});
    EXPECT_TRUE(definitions.rememberedDepts(u"001"_s, 1, u"pc-1"_s, shell::AuthList::none()).valueOr().isEmpty());

    // The delete and the inserts are one: an insert that fails leaves the previous choice.
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_WjBItemDept RENAME COLUMN cDept_Num TO cDeptGone"_s));
    const wj::test::LogCapture quiet;
    EXPECT_FALSE(definitions.rememberDepts(u"001"_s, 1, u"pc-1"_s, {u"02"_s}).ok());
    ASSERT_TRUE(db().execute(u"ALTER TABLE WA_WjBItemDept RENAME COLUMN cDeptGone TO cDept_Num"_s));
    EXPECT_EQ(definitions.rememberedDepts(u"001"_s, 1, u"pc-1"_s, shell::AuthList::all()).valueOr(),
              (QStringList{u"01"_s, u"0101"_s}));
}

// Widths of a grid in memory.
class Widths final : public print::GridAccess
{
public:
    // Columns start at 777, a width no test expects, so a column that was never set stands out.
    explicit Widths(int cols)
        : w(cols, 777)
    {
    }
    int rows() const override { return 1; }
    int cols() const override { return int(w.size()); }
    QString textMatrix(int, int) const override { return {}; }
    int colWidth(int col) const override { return w.value(col, -1); }
    void setColWidth(int col, int twips) override
    {
        // A column outside the grid is ignored, so setting a third column on a grid of two neither
        // writes past the list nor lengthens it.
        if (col >= 0 && col < w.size())
            w[col] = twips;
    }
    int rowHeight(int) const override { return 300; }
    void setRowHeight(int, int) override {}
    int row() const override { return 0; }
    QList<int> w;
};

// The flag after the category gives the direction: true copies the stored widths to the grid,
// false stores the grid's widths in the rows.
TEST_P(DefinitionsTest, ColumnWidthsGoBetweenTheGridAndTheColumnRowsInKeyOrder)
{
    for (int i = 0; i < 5; ++i)
        column(4, u"栏"_s + QString::number(i), u"奖金"_s);
    // 栏0 gets a real width and 栏1 a zero; the other three rows keep what column() wrote, so all
    // the ways a width can be given are covered in one pass.
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBItemTitle SET iColWidth = 2000 WHERE cWjItemTitle = '栏0'"_s));
    ASSERT_TRUE(db().execute(u"UPDATE WA_WjBItemTitle SET iColWidth = 0 WHERE cWjItemTitle = '栏1'"_s));
    TableDefinitions definitions(db());

    // Five rows on eight columns: the rows' widths (1500 for Null and 0), then 1500.
    Widths grid(8);
    SyncColWidths(definitions, u"001"_s, true, 4, grid);
    EXPECT_EQ(grid.w, (QList<int>{2000, 1500, 1500, 1500, 1500, 1500, 1500, 1500}));
    // Storing writes the first five back, by key.
    grid.w = {100, 200, 300, 400, 500, 600, 700, 800};
    SyncColWidths(definitions, u"001"_s, false, 4, grid);
    QList<int> stored;
    for (const WjbColumn& c : columnsOf(4))
        stored << c.colWidth.toInt();
    EXPECT_EQ(stored, (QList<int>{100, 200, 300, 400, 500}));

    // Table 8 takes exactly three columns, whatever the grid or the rows.
    for (int i = 0; i < 5; ++i)
        column(8, u"明细"_s + QString::number(i), u"奖金"_s);
    Widths wide(6);
    wide.w = {11, 12, 13, 14, 15, 16};
    SyncColWidths(definitions, u"001"_s, false, 8, wide);
    // Null is listed as -1 because toInt() would turn it into 0, which looks like a stored width.
    // Of the six grid widths 11 to 16 only the first three may arrive, and the last two rows stay
    // Null.
    stored.clear();
    for (const WjbColumn& c : columnsOf(8))
        stored << (c.colWidth.isNull() ? -1 : c.colWidth.toInt());
    EXPECT_EQ(stored, (QList<int>{11, 12, 13, -1, -1}));
    Widths narrow(2);
    SyncColWidths(definitions, u"001"_s, true, 8, narrow);
    EXPECT_EQ(narrow.w, (QList<int>{11, 12})) << "a column the grid lacks is passed over";
}

// Without this the TEST_P cases above would have no parameters and would not run.
WJ_INSTANTIATE_DB_TEST(DefinitionsTest);

} // namespace
} // namespace wj::reports::test
