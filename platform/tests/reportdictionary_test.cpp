/*
 * Saves, reads, rewrites and deletes user reports through ReportDictionary, and runs such reports
 * over a small source table through UserReportRows. The fixture fills the dictionary tables and
 * the source with known figures; report() builds a definition and shown() turns its result into
 * text lines to compare. A definition has to pass UserReportRows::prepare() before its count,
 * pages and figures can be read, and prepare() checks it against what the dictionary lists. The
 * last test covers the quoting of identifiers by itself and needs no database.
 */
#include "platform/db/identifiers.h"
#include "platform/suite/reportdictionary.h"
#include "platform/suite/suiteschema.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace wj::suite {
namespace {

// A folder 自定义报表 (7) and a source "src" of five rows: 部门 (text), 姓名
// (text), 月份 (not summed) and two number columns, one named with a blank
// and a double quote.
class ReportDictionaryTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The base class may have skipped the test, which does not stop this function; without the
        // return the inserts below would still run.
        if (IsSkipped())
            return;
        // Has to come first: the inserts below need the dictionary tables.
        ASSERT_OK(ensureReportDictionary(db()));
        ASSERT_TRUE(db().execute(u"INSERT INTO Rpt_FldDEF (ID, SystemID, Name) VALUES (7, 'WA', '自定义报表')"_s));
        // Takes id 1 in the report list, so the first report a test saves is expected to get 2,
        // and counts of the list start from one row.
        ASSERT_TRUE(db().execute(u"INSERT INTO Rpt_GlbDEF (ID, SystemID, Name, FolderID) VALUES (1, 'WA', '工资发放签名表', 3)"_s));
        // Inside a quoted name a double quote is written twice, so the last column is really
        // called 奖 "金.
        ASSERT_TRUE(db().execute(u"CREATE TABLE src (\"部门\" varchar(10), \"姓名\" varchar(10), \"月份\" int, "
                                 "\"基本工资\" numeric(18,2), \"奖 \"\"金\" numeric(18,2))"_s));
        // Totals to check against: 基本工资 adds up to 1021.00 and the last column to 15. 张三 and 王五
        // appear in two months, so grouping has rows to merge.
        const QList<QVariantList> rows{{u"总部"_s, u"张三"_s, 1, 100.25, 1},
                                       {u"总部"_s, u"李四"_s, 1, 200.5, 2},
                                       {u"门市"_s, u"王五"_s, 1, 300, 3},
                                       {u"总部"_s, u"张三"_s, 2, 110.25, 4},
                                       {u"门市"_s, u"王五"_s, 2, 310, 5}};
        for (const QVariantList& r : rows)
            ASSERT_TRUE(db().execute(u"INSERT INTO src VALUES (?, ?, ?, ?, ?)"_s, r));
        ASSERT_TRUE(db().execute(u"INSERT INTO RPT_GrpDEF (SystemID, TableName, TableDefine, GroupDefine) "
                                 "VALUES ('WA', 'src', '测试数据表', '工资')"_s));
        // iFieldType 0 marks a number column and 1 any other. 月份 is an int in the table but listed
        // as 1, and the dictionary decides: it is not summed.
        for (const auto& [name, type] : {std::pair{u"部门"_s, 1}, std::pair{u"姓名"_s, 1}, std::pair{u"月份"_s, 1},
                                         std::pair{u"基本工资"_s, 0}, std::pair{u"奖 \"金"_s, 0}})
            ASSERT_TRUE(db().execute(u"INSERT INTO RPT_ItmDEF (FieldName, TableName, FieldDef, TableDef, iFieldType) "
                                     "VALUES (?, 'src', ?, '测试数据表', ?)"_s,
                                     {name, name, type}));
    }

    // Each call gives the same name and folder, so saving two of these unchanged makes the second
    // a duplicate. An empty groupBy lists the rows one by one.
    UserReportDef report(QStringList columns, QStringList groupBy = {})
    {
        UserReportDef d;
        d.systemId = u"WA"_s;
        d.folderId = 7;
        d.name = u"部门工资"_s;
        d.source = u"src"_s;
        d.columns = std::move(columns);
        d.groupBy = std::move(groupBy);
        d.titles = {u"第一行"_s, u"第二行"_s};
        return d;
    }

    // Every row of the report and its totals, the numbers as text with two decimals.
    QStringList shown(const UserReportDef& def)
    {
        Result<UserReportRows> rows = UserReportRows::prepare(db(), u"WA"_s, def);
        EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
        if (!rows.ok())
            return {};
        // Null becomes "-" and text stays as it is; the rest gets two decimals, so month 1 reads
        // "1.00".
        const auto text = [](const QVariant& v) {
            return v.isNull() ? u"-"_s : (v.typeId() == QMetaType::QString ? v.toString() : QString::number(v.toDouble(), 'f', 2));
        };
        QStringList out;
        const Result<qsizetype> n = rows.value().count();
        // A failed count is reported here, and valueOr(0) below then lets the loop read no page.
        EXPECT_TRUE(n.ok());
        // Pages of two, as the designer's grid reads them.
        for (qsizetype first = 0; first < n.valueOr(0); first += 2)
            for (const QVariantList& r : rows.value().page(first, 2).valueOr()) {
                QStringList cells;
                for (const QVariant& v : r)
                    cells << text(v);
                out << cells.join(u'|');
            }
        QStringList sums;
        // One cell for each report column, "-" where the column is not summed, so the line matches
        // the rows cell by cell.
        for (const QVariant& v : rows.value().figures().valueOr().sums)
            sums << text(v);
        out << u"合计 "_s + sums.join(u'|');
        return out;
    }
};

TEST_P(ReportDictionaryTest, AUserReportIsSavedWholeRewrittenAndDeletedWithItsRow)
{
    ReportDictionary dictionary(db());
    const UserReportDef first = report({u"部门"_s, u"姓名"_s, u"基本工资"_s}, {u"部门"_s});
    const Result<qint64> id = dictionary.saveUserReport(first);
    ASSERT_OK(id);
    EXPECT_EQ(*id, 2) << "the id after the list's highest";
    // The definition passed in is const and keeps its old id; the new one comes only from the
    // result and has to be set before comparing.
    UserReportDef expected = first;
    expected.id = *id;
    EXPECT_EQ(dictionary.userReport(*id).valueOr(), std::optional(expected));

    // Another report of the same name in the folder is refused and writes nothing.
    const Result<qint64> twin = dictionary.saveUserReport(report({u"姓名"_s}));
    ASSERT_TRUE(twin.is(ErrorKind::UniqueViolation));
    // Still the row from SetUp() and the first report: the refused save left no list entry behind.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Rpt_GlbDEF"_s).valueOr().toInt(), 2);
    // In another folder the name is free.
    UserReportDef elsewhere = report({u"姓名"_s});
    elsewhere.folderId = 8;
    ASSERT_OK(dictionary.saveUserReport(elsewhere));

    // A rewrite replaces columns, grouping and titles; the order of grouping is kept.
    expected.columns = {u"月份"_s, u"部门"_s, u"基本工资"_s};
    expected.groupBy = {u"部门"_s, u"月份"_s};
    expected.titles = {u"只有一行"_s};
    // With its id set, the report is rewritten in place, and its own name in the folder does not
    // count as a duplicate. Going from two titles to one shows that surplus lines are dropped.
    ASSERT_OK(dictionary.saveUserReport(expected));
    EXPECT_EQ(dictionary.userReport(*id).valueOr(), std::optional(expected));

    ASSERT_OK(dictionary.deleteReport(*id));
    EXPECT_EQ(dictionary.userReport(*id).valueOr(), std::nullopt);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Rpt_UsrItm WHERE ID = ?"_s, {*id}).valueOr().toInt(), 0);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Rpt_UsrDEF WHERE ID = ?"_s, {*id}).valueOr().toInt(), 0);
    // The row from SetUp() and the report in folder 8 remain.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM Rpt_GlbDEF"_s).valueOr().toInt(), 2);
}

TEST_P(ReportDictionaryTest, RowsListOrGroupWithSumsOfTheNumberColumns)
{
    const QString bonus = u"奖 \"金"_s;
    // The expected order is that of code points: 总 (U+603B) before 门 (U+95E8), and 张 (U+5F20)
    // before 李 (U+674E). An ordering by pinyin would turn both pairs round.
    EXPECT_EQ(shown(report({u"部门"_s, u"姓名"_s, u"月份"_s, u"基本工资"_s, bonus})),
              (QStringList{u"总部|张三|1.00|100.25|1.00"_s, u"总部|张三|2.00|110.25|4.00"_s,
                           u"总部|李四|1.00|200.50|2.00"_s, u"门市|王五|1.00|300.00|3.00"_s,
                           u"门市|王五|2.00|310.00|5.00"_s, u"合计 -|-|-|1021.00|15.00"_s}))
        << "every row, ordered by the columns from the left";
    // For 总部 the sums are 100.25 + 200.50 + 110.25 = 411.00 and 1 + 2 + 4 = 7. 姓名 is neither
    // grouped by nor a number, so it stays Null.
    EXPECT_EQ(shown(report({u"部门"_s, u"姓名"_s, u"基本工资"_s, bonus}, {u"部门"_s})),
              (QStringList{u"总部|-|411.00|7.00"_s, u"门市|-|610.00|8.00"_s, u"合计 -|-|1021.00|15.00"_s}))
        << "a row per group: its value, the sums, nothing in the other columns";
    // 月份 is the first column shown but the second grouping column, so the rows go by 部门 first.
    // Month 1 of 总部 merges 100.25 and 200.50 into 300.75.
    EXPECT_EQ(shown(report({u"月份"_s, u"部门"_s, u"基本工资"_s}, {u"部门"_s, u"月份"_s})),
              (QStringList{u"1.00|总部|300.75"_s, u"2.00|总部|110.25"_s, u"1.00|门市|300.00"_s,
                           u"2.00|门市|310.00"_s, u"合计 -|-|1021.00"_s}))
        << "ordered by the grouping columns in grouping order";
}

// The figures beside the rows: the totals of the whole source and the least
// and greatest value a shown row holds, a group's sum where the report groups;
// a number column it groups by is shown once a group and still summed whole
// (赵六's 5.00 repeats 王五's).
TEST_P(ReportDictionaryTest, FiguresHoldTheSourcesSumsAndTheShownRowsExtremes)
{
    // Raises the totals to 1171.00 and 20.00, and 门市 to 760.00 and 13.00.
    ASSERT_TRUE(db().execute(u"INSERT INTO src VALUES ('门市', '赵六', 2, 150, 5)"_s));
    const QString bonus = u"奖 \"金"_s;
    const struct
    {
        const char* what;
        UserReportDef def;
        QStringList figures; // sums, lows, highs
    } cases[] = {
        {"every row", report({u"部门"_s, u"基本工资"_s, bonus}),
         {u"-|1171.00|20.00"_s, u"-|100.25|1.00"_s, u"-|310.00|5.00"_s}},
        {"by department", report({u"部门"_s, u"基本工资"_s, bonus}, {u"部门"_s}),
         {u"-|1171.00|20.00"_s, u"-|411.00|7.00"_s, u"-|760.00|13.00"_s}},
        {"by a number column", report({u"部门"_s, bonus}, {u"部门"_s, bonus}),
         {u"-|20.00"_s, u"-|1.00"_s, u"-|5.00"_s}},
        {"no number column", report({u"部门"_s, u"姓名"_s}), {u"-|-"_s, u"-|-"_s, u"-|-"_s}},
    };
    const auto text = [](const QVariantList& values) {
        QStringList out;
        for (const QVariant& v : values)
            out << (v.isNull() ? u"-"_s : QString::number(v.toDouble(), 'f', 2));
        return out.join(u'|');
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Result<UserReportRows> rows = UserReportRows::prepare(db(), u"WA"_s, c.def);
        ASSERT_OK(rows);
        const Result<db::ColumnFigures> figures = rows.value().figures();
        ASSERT_OK(figures);
        EXPECT_EQ((QStringList{text(figures->sums), text(figures->lows), text(figures->highs)}), c.figures);
    }
}

TEST_P(ReportDictionaryTest, NamesOutsideTheDictionaryReadNothing)
{
    // The table and its column x really exist, so a refusal can only come from the dictionary not
    // listing them.
    ASSERT_TRUE(db().execute(u"CREATE TABLE other (x int)"_s));
    struct Case
    {
        const char* what;
        UserReportDef def;
    } cases[] = {
        {"a column the source does not list", report({u"部门"_s, u"x\" FROM other --"_s})},
        {"a grouping column not shown", report({u"姓名"_s}, {u"部门"_s})},
        {"a source the dictionary does not list", [&] {
             UserReportDef d = report({u"x"_s});
             d.source = u"other"_s;
             return d;
         }()},
        {"no column", report({})},
    };
    // prepare() itself has to answer Invalid, before any count or page is asked for.
    for (const Case& c : cases)
        EXPECT_TRUE(UserReportRows::prepare(db(), u"WA"_s, c.def).is(ErrorKind::Invalid)) << c.what;
}

// The system's sources by table name, each with its own columns in the order
// they were listed; another system's sources stay out, a source without
// columns is listed without any.
TEST_P(ReportDictionaryTest, SourcesHoldEachTheirOwnColumnsInOrder)
{
    // ASSERT_TRUE returns only from the lambda, which therefore has to return void; a failed
    // insert is recorded and the test runs on.
    const auto source = [&](const QString& system, const QString& table, const QString& define) {
        ASSERT_TRUE(db().execute(u"INSERT INTO RPT_GrpDEF (SystemID, TableName, TableDefine, GroupDefine) "
                                 "VALUES (?, ?, ?, '工资')"_s,
                                 {system, table, define}));
    };
    const auto column = [&](const QString& table, const QString& name, int type) {
        ASSERT_TRUE(db().execute(u"INSERT INTO RPT_ItmDEF (FieldName, TableName, FieldDef, TableDef, iFieldType) "
                                 "VALUES (?, ?, ?, ?, ?)"_s,
                                 {name, table, name, table, type}));
    };
    // Added after src from SetUp() but expected before it, since sources are ordered by table
    // name.
    source(u"WA"_s, u"a_src"_s, u"第二数据表"_s);
    source(u"WA"_s, u"empty"_s, u"空数据表"_s);
    source(u"GL"_s, u"gl_src"_s, u"凭证表"_s);
    column(u"a_src"_s, u"乙"_s, 0);
    // Listed between the two columns of a_src, so columns must be matched by table and not by
    // their neighbours.
    column(u"gl_src"_s, u"科目"_s, 1);
    column(u"a_src"_s, u"甲"_s, 1);

    const Result<QList<ReportSource>> sources = ReportDictionary(db()).sources(u"WA"_s);
    ASSERT_OK(sources);
    QStringList shown;
    for (const ReportSource& s : *sources) {
        QStringList columns;
        // "#" marks a number column, the ones listed with iFieldType 0.
        for (const SourceColumn& c : s.columns)
            columns << c.name + (c.number ? u"#"_s : QString());
        shown << s.table + u'=' + s.define + u':' + columns.join(u',');
    }
    EXPECT_EQ(shown, (QStringList{u"a_src=第二数据表:乙#,甲"_s, u"empty=空数据表:"_s,
                                  u"src=测试数据表:部门,姓名,月份,基本工资#,奖 \"金#"_s}));
}

// A name that cannot be quoted comes back as an empty string, so a caller has to check for that
// before building SQL. The length limit counts UTF-8 bytes without the outer quotes: 工 takes 3, so
// 21 of them make 63 and pass, while 22 make 66 and are refused.
TEST(EscapeIdentifierTest, QuotesWhatBothBackendsReadBackAndRefusesWhatTheyCannot)
{
    EXPECT_EQ(db::ident::escapeIdentifier(u"基本工资"_s), u"\"基本工资\""_s);
    EXPECT_EQ(db::ident::escapeIdentifier(u"奖 \"金"_s), u"\"奖 \"\"金\""_s);
    EXPECT_EQ(db::ident::escapeIdentifier(QString()), QString());
    EXPECT_EQ(db::ident::escapeIdentifier(u"a\nb"_s), QString());
    EXPECT_EQ(db::ident::escapeIdentifier(QString(21, u'工')), u'"' + QString(21, u'工') + u'"') << "63 bytes";
    EXPECT_EQ(db::ident::escapeIdentifier(QString(22, u'工')), QString()) << "66 bytes";
}

// The TEST_P cases above run only through this instantiation; EscapeIdentifierTest is a plain TEST
// and does not depend on it.
WJ_INSTANTIATE_DB_TEST(ReportDictionaryTest);

} // namespace
} // namespace wj::suite
