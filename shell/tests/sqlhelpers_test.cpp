/*
 * Checks the shell's SQL builders, item lookups, name helpers and the copying of tables between
 * the server database and a local one. Functions that only build text run over tables of inputs
 * and expected results, without a database. ShellDbTest runs the rest on a real connection, where
 * BuildCondSql is tried again by the rows it selects. A recurring rule is that values are bound,
 * while names and operators become part of the SQL text and are checked first.
 */
#include "platform/db/dialect.h"
#include "platform/db/suiterecordset.h"
#include "shell/loginstate.h"
#include "shell/lookups.h"
#include "shell/sqlhelpers.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::shell;
using wj::db::ColumnInfo;

namespace {

// textFlag 0 compares as a number, 1 as text. nullsMatch says whether a row holding Null should be
// selected.
struct CondCase
{
    int textFlag;
    QString op;
    QString value;
    bool nullsMatch;
};

// Null counts as 0 or as empty text, so the builder works out whether that value would meet the
// condition. For < 100 it does, since 0 < 100, and "OR F_3 is Null" is added. For > 100 it does
// not, and "AND F_3 is not Null" is added. With > -5 the Null rows are in again.
TEST(BuildCondSql, NullRowsCountAsEmptyTextOrZero)
{
    const CondCase cases[] = {
        {0, u"<"_s, u"100"_s, true},   {0, u">"_s, u"100"_s, false}, {0, u"="_s, u"0"_s, true},
        {0, u">="_s, u"0"_s, true},    {0, u"<>"_s, u"0"_s, false},  {0, u"<>"_s, u"5"_s, true},
        {0, u"<="_s, u"5"_s, true},    {0, u">"_s, u"-5"_s, true},   {0, u"<"_s, u"-5"_s, false},
        {0, u"="_s, u"100"_s, false},  {1, u"="_s, QString(), true}, {1, u"="_s, u"a"_s, false},
        {1, u"<>"_s, u"a"_s, true},    {1, u"<>"_s, QString(), false},
    };
    const wj::db::SqliteDialect sqlite;
    const wj::db::PostgresDialect postgres;
    // The casts give both list entries one pointer type, which the loop needs to deduce the list.
    for (const wj::db::Dialect* dialect :
         {static_cast<const wj::db::Dialect*>(&sqlite), static_cast<const wj::db::Dialect*>(&postgres)}) {
        for (const CondCase& c : cases) {
            const CondSql cond = BuildCondSql(*dialect, u"F_3"_s, c.textFlag, c.op, c.value);
            // An amount compares as a formula compares it: on SQLite through the decimal comparison.
            const QString where = c.textFlag != 0      ? QString(u"F_3"_s + c.op + u'?')
                                  : dialect == &sqlite ? QString(u"(wj_cmp(F_3, ?) "_s + c.op + u" 0)"_s)
                                                       : QString(u"(F_3 "_s + c.op + u" ?)"_s);
            EXPECT_EQ(cond.sql, where + (c.nullsMatch ? u" OR F_3 is Null "_s : u" AND F_3 is not Null "_s))
                << c.op.toStdString() << " " << c.value.toStdString();
            // The value travels as a parameter even when it is empty text, so the SQL keeps its
            // one question mark.
            ASSERT_EQ(cond.params.size(), 1);
            EXPECT_TRUE(cond.error.isEmpty());
        }
    }
}

// A refusal is an empty condition. For a bad number, and empty text counts as one, the error also
// carries a message. The last line shows what must still pass: a field with its table name, and a
// number with blanks around it.
TEST(BuildCondSql, RefusesWhatIsNotANumberOrAnOperator)
{
    const wj::db::SqliteDialect d;
    for (const QString& v : {u"abc"_s, u"1 OR 1=1"_s, QString(), u"12a"_s}) {
        const CondSql c = BuildCondSql(d, u"F_3"_s, 0, u"="_s, v);
        EXPECT_TRUE(c.isEmpty()) << v.toStdString();
        EXPECT_EQ(c.error, u" 条件值非法 ! "_s);
    }
    EXPECT_TRUE(BuildCondSql(d, u"F_3"_s, 0, u"= 1 OR 1 ="_s, u"1"_s).isEmpty());
    EXPECT_TRUE(BuildCondSql(d, u"F_3; DROP TABLE x"_s, 1, u"="_s, u"a"_s).isEmpty());
    EXPECT_FALSE(BuildCondSql(d, u"WA_WjData.F_3"_s, 0, u"="_s, u" 12.5 "_s).isEmpty());
}

// Each digit of the rule is the length of one level, and the parent code is as long as all levels
// above the given grade. For 010203 at grade 3 under 222 that is 2 + 2 = 4 characters, 0102. At
// grade 1 nothing is left. A blank in the rule counts as 0, so 2 2 at grade 3 gives 2 characters.
TEST(GetParentDeptCode, FollowsTheCodingRule)
{
    struct Case { QString code; int grade; QString rule; QString parent; } cases[] = {
        {u"010203"_s, 3, u"222"_s, u"0102"_s}, {u"01"_s, 1, u"222"_s, QString()},
        {u"0102"_s, 2, u"222"_s, u"01"_s},     {u"001002"_s, 2, u"33"_s, u"001"_s},
        {u"0103"_s, 3, u"2 2"_s, u"01"_s},     {u"1 "_s, 2, u"1"_s, u"1"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParentDeptCode(c.code, c.grade, c.rule), c.parent) << c.code.toStdString();
}

// Items are known by number, not by name: 4, 5 and 6 disappear when both switches are off. A
// double quote inside an item name is doubled, or it would end the quoted column alias too early.
TEST(PageEditSql, LeavesOutTaxAndSmallChangeWhenTheCategoryHasNone)
{
    const QList<PageEditItem> items = {{1, u"应发合计"_s}, {4, u"本月扣零"_s}, {5, u"上月扣零"_s},
                                       {6, u"代扣税"_s},   {7, u"基本\"工资"_s}};
    const QString head = u"WA_WjData.cPsn_Num As 人员编号,WA_WjData.cPsn_Name As 姓名,Department.cDepName As 部门,"
                         "WA_grade.cPsnGrd As 人员类别,WA_WjData.cDept_Num As 部门编号"_s;
    EXPECT_EQ(PageEditSql(items, false, false), head + u",F_1 as \"应发合计\",F_7 as \"基本\"\"工资\""_s);
    EXPECT_EQ(PageEditSql(items, true, true),
              head + u",F_1 as \"应发合计\",F_4 as \"本月扣零\",F_5 as \"上月扣零\",F_6 as \"代扣税\",F_7 as \"基本\"\"工资\""_s);
}

TEST(RunTag, IsTheSessionNumberAndARandomNumber)
{
    for (int i = 0; i < 200; ++i) {
        const qlonglong n = RandomText().toLongLong();
        // Text that is not a number converts to 0, so this lower bound catches that as well.
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 1'000'000'000);
    }
    qputenv("XDG_SESSION_ID", "c7");
    EXPECT_TRUE(makeSessionTag().startsWith(u"c7"_s));
    // Without a session id the tag must still begin with something numeric. A leftover c7 would
    // make the conversion below fail.
    qunsetenv("XDG_SESSION_ID");
    bool ok = false;
    makeSessionTag().toLongLong(&ok);
    EXPECT_TRUE(ok);
    // The text ends at the NUL and is trimmed after that. Trimming first would leave the blank
    // that stands just before the NUL.
    EXPECT_EQ(cutAtNulAndTrim(u"  host-1 "_s + QChar(u'\0') + u"garbage"_s), u"host-1"_s);
    EXPECT_EQ(cutAtNulAndTrim(u" pc "_s), u"pc"_s);
    // gcMachine fits the cMachine columns: 30 characters, counted after trimming.
    EXPECT_EQ(machineName(u" "_s + QString(40, u'x') + QChar(u'\0') + u"y"_s), QString(30, u'x'));
    EXPECT_EQ(machineName(u"pc-1 "_s), u"pc-1"_s);
}

class ShellDbTest : public wj::test::DbTest
{
protected:
    void makeItems()
    {
        ASSERT_TRUE(db().execute(u"CREATE TABLE WA_WjtblSet (iWjItem_id integer, cSetWjItemName varchar(20), "
                                 "iSetWjItemStyle smallint, iSetWjItemLenth smallint, iDecimal smallint)"_s));
        // The second name holds a single quote, which would break a lookup that pasted the name
        // into its SQL.
        ASSERT_TRUE(db().execute(u"INSERT INTO WA_WjtblSet VALUES (7, '基本工资', 0, 8, 3), (9, 'O''Hara', 1, 10, 0)"_s));
    }
    static const ColumnInfo* column(const QList<ColumnInfo>& cols, const QString& name)
    {
        for (const auto& c : cols)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
};

TEST_P(ShellDbTest, ItemLookupsBindTheName)
{
    makeItems();
    const ItemInfo known = GetItemInfo(db(), u"基本工资"_s);
    EXPECT_EQ(known.iItemId, 7);
    EXPECT_EQ(known.iStyle, 0);
    EXPECT_EQ(known.iLength, 8);
    EXPECT_EQ(known.iDecimal, 3);
    EXPECT_EQ(GetItemDecimal(db(), u"基本工资"_s), 3);
    EXPECT_EQ(GetItemInfo(db(), u"O'Hara"_s).iItemId, 9);
    EXPECT_EQ(GetItemDecimal(db(), u"O'Hara"_s), 0);

    // The whole text is looked up as one name and matches nothing. An unknown item has id 0, style
    // 1, length 20 and 100 decimals, whereas GetItemDecimal answers 2 for it, so the two are not
    // interchangeable.
    const ItemInfo unknown = GetItemInfo(db(), u"x' OR '1'='1"_s);
    EXPECT_EQ(unknown.iItemId, 0);
    EXPECT_EQ(unknown.iStyle, 1);
    EXPECT_EQ(unknown.iLength, 20);
    EXPECT_EQ(unknown.iDecimal, 100);
    EXPECT_EQ(GetItemDecimal(db(), u"nothing"_s), 2);
}

// Row 1 holds Null, row 2 holds 0 and empty text, and the two must be selected or left out
// together. For < 100 row 2 meets the comparison itself, while row 1 comes in through the Null
// part.
TEST_P(ShellDbTest, ConditionsSelectTheRowsTheyDescribe)
{
    ASSERT_TRUE(db().execute(u"CREATE TABLE WA_c (id integer, F_3 numeric(18,2), F_4 varchar(10))"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_c VALUES (1, NULL, NULL), (2, 0, ''), (3, 50, 'a'), (4, 150, 'b')"_s));
    struct Case { QString field; int text; QString op; QString value; QList<int> ids; } cases[] = {
        {u"F_3"_s, 0, u"<"_s, u"100"_s, {1, 2, 3}},
        {u"F_3"_s, 0, u">"_s, u"100"_s, {4}},
        {u"F_3"_s, 0, u"="_s, u"0"_s, {1, 2}},
        {u"F_4"_s, 1, u"="_s, QString(), {1, 2}},
        {u"F_4"_s, 1, u"<>"_s, u"a"_s, {1, 2, 4}},
        {u"F_4"_s, 1, u"="_s, u"a' OR 'x'='x"_s, {}},
    };
    for (const auto& c : cases) {
        const CondSql cond = BuildCondSql(db().dialect(), c.field, c.text, c.op, c.value);
        ASSERT_FALSE(cond.isEmpty());
        // The condition can contain a bare OR, so it needs these brackets as soon as it stands
        // beside another condition. On SQLite it also calls wj_cmp, which is not built in and has
        // to be supplied by the connection.
        wj::db::SuiteRecordset rs =
            db().openRecordset(u"SELECT id FROM WA_c WHERE ("_s + cond.sql + u") ORDER BY id"_s, cond.params);
        ASSERT_TRUE(rs.isOpen()) << rs.error().toStdString();
        QList<int> ids;
        for (; !rs.Eof(); rs.MoveNext())
            ids << rs.value(0).toInt();
        EXPECT_EQ(ids, c.ids) << cond.sql.toStdString();
    }
}

// The third argument names the server side and the fourth the local table, whichever way the copy
// goes. The server side may be a SELECT or a plain table name. The last argument says whether an
// existing local table is kept.
TEST_P(ShellDbTest, TransferTableCopiesBothWays)
{
    wj::test::TempDir dir;
    wj::db::SuiteDatabase temp;
    ASSERT_TRUE(temp.open(dir.file(u"ZmWATemp1.db"_s)));

    ASSERT_TRUE(db().execute(u"CREATE TABLE WA_src (cName varchar(12), yPay numeric(18,2), iNo integer)"_s));
    ASSERT_TRUE(db().execute(u"INSERT INTO WA_src VALUES ('张三', 12.5, 1), ('O''Neil', NULL, 2)"_s));

    ASSERT_TRUE(TransferTable(db(), temp, u"SELECT cName, yPay FROM WA_src WHERE iNo > 0"_s, u"tmp_pay"_s,
                              Transfer::ServerToLocal, false));
    const auto cols = temp.columns(u"tmp_pay"_s);
    ASSERT_EQ(cols.size(), 2);
    // The new local table takes its types from the source: varchar(12) becomes text (12) and
    // numeric becomes double. Null stays Null and does not turn into 0.
    EXPECT_EQ(cols[0].declaredType, u"text (12)"_s);
    EXPECT_EQ(cols[1].declaredType, u"double"_s);
    EXPECT_EQ(temp.scalar(u"SELECT count(*) FROM tmp_pay"_s).valueOr().toInt(), 2);
    EXPECT_DOUBLE_EQ(temp.scalar(u"SELECT yPay FROM tmp_pay WHERE cName = '张三'"_s).valueOr().toDouble(),
                     12.5);
    EXPECT_TRUE(temp.scalar(u"SELECT yPay FROM tmp_pay WHERE cName = 'O''Neil'"_s).valueOr().isNull());

    // Keeping the local table appends.
    ASSERT_TRUE(TransferTable(db(), temp, u"WA_src"_s, u"tmp_pay2"_s, Transfer::ServerToLocal, false));
    ASSERT_TRUE(TransferTable(db(), temp, u"SELECT cName, yPay, iNo FROM WA_src"_s, u"tmp_pay2"_s,
                              Transfer::ServerToLocal, true));
    // Two rows from the first copy and two added by the second.
    EXPECT_EQ(temp.scalar(u"SELECT count(*) FROM tmp_pay2"_s).valueOr().toInt(), 4);

    ASSERT_TRUE(temp.execute(u"CREATE TABLE tmp_back (cCode TEXT (6), yAmt double)"_s));
    ASSERT_TRUE(temp.execute(u"INSERT INTO tmp_back VALUES ('01', 1.25), ('02', NULL)"_s));
    ASSERT_TRUE(TransferTable(db(), temp, u"WA_back"_s, u"tmp_back"_s, Transfer::LocalToServer, false))
        << db().lastError().toStdString();
    const auto back = db().columns(u"WA_back"_s);
    ASSERT_EQ(back.size(), 2);
    EXPECT_TRUE(back[0].isText);
    // The length is taken from the declared type TEXT (6). A double has no scale to pass on, and
    // the server column gets 6 decimals.
    EXPECT_EQ(back[0].length, 6);
    EXPECT_TRUE(back[1].isNumeric);
    EXPECT_EQ(back[1].scale, 6);
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT yAmt FROM WA_back WHERE cCode = '01'"_s).valueOr().toDouble(),
                     1.25);
    EXPECT_TRUE(db().scalar(u"SELECT yAmt FROM WA_back WHERE cCode = '02'"_s).valueOr().isNull());

    // The table name becomes part of the SQL text, so one that is not a plain name is refused
    // before anything runs.
    EXPECT_FALSE(TransferTable(db(), temp, u"WA_src"_s, u"x; DROP TABLE WA_src"_s, Transfer::ServerToLocal, false));
    EXPECT_TRUE(db().tableExists(u"WA_src"_s));
}

TEST_P(ShellDbTest, DynTempletHasItsLayoutColumns)
{
    ASSERT_TRUE(CreateDynTemplet(db()));
    QStringList names;
    // Lower case makes the names comparable, because PostgreSQL folds unquoted names and SQLite
    // keeps them as written. The list comparison also fixes the order of the columns.
    for (const auto& c : db().columns(u"DynTemplet"_s))
        names << c.name.toLower();
    EXPECT_EQ(names, (QStringList{u"itype"_s, u"ix"_s, u"iy"_s, u"iw"_s, u"ih"_s, u"cfontname"_s, u"ifontsize"_s,
                                  u"ctext"_s, u"isection"_s, u"ialignment"_s, u"cfontattr"_s}));
}

WJ_INSTANTIATE_DB_TEST(ShellDbTest);

} // namespace
