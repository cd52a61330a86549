/*
 * Computes each formula two ways and demands the same answer: as SQL from emitSql in an UPDATE on
 * a small payroll table, and through evaluate() on the rows read from that table. The fixture
 * fills the table before each test; update() writes a result column for category 001 and month 5,
 * while stored() and payrollRows() read in person order, so an index means the same person in
 * both. Two rows outside that scope check the WHERE clause. A SQLite-only suite calls the wj_
 * decimal functions directly, and the closing tests compare generated SQL text without a
 * connection.
 */
#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/formula/evaluator.h"
#include "platform/formula/sqlemitter.h"
#include "platform/tests/formula_testdata.h"
#include "testsupport/dbfixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using namespace wj::formula;
using testdata::str;
using wj::db::ColumnDef;
using wj::db::ColumnType;
using wj::db::TableDef;

namespace {

// Handed to both the evaluator and the SQL options, so year()*10000+month()*100+day() is 20050307
// on either side.
const QDate Today(2005, 3, 7);
const int NumberTarget = 20; // numeric(18,4): the evaluator's 4 decimals survive the write
// Results go to F_20 and F_21, while payrollRows() reads items 7 to 17. A test can therefore run
// many updates in a row without changing the input of the next formula.
const int TextTarget = 21;

QString q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// For tests that compare SQL text without opening a database. The dialects are function-local
// statics, so the pointers stay valid for the rest of the program.
const QList<const wj::db::Dialect*>& dialects()
{
    static const wj::db::SqliteDialect sqlite;
    static const wj::db::PostgresDialect postgres;
    static const QList<const wj::db::Dialect*> both{&sqlite, &postgres};
    return both;
}

// year(str(…year(str(<inner>)<tail>)…)<tail>) with n pairs around the inner call, as
// generated formulas nest it.
QString nestedYears(int n, QStringView inner, QStringView tail = {})
{
    // For n = 1, inner year(备注) and no tail this gives year(str(year(备注))). Each level adds 11
    // characters plus the tail, which is placed between the closing parenthesis of str and that of
    // year.
    return u"year(str("_s.repeated(n) + inner + QString(u')' + tail + u')').repeated(n);
}

std::string shownValue(const Evaluation& e)
{
    if (!e)
        return "error: " + str(e.error.describe());
    // Anything that is not a number is read as a text, so this suits formulas whose result is a
    // number or a text, not a bare condition.
    if (e.value->type() == ValueType::Number)
        return str(e.value->number().toString(4));
    return str(u'[' + e.value->text() + u']');
}

std::string shownStored(const QVariant& v, bool text)
{
    // Null gets a word of its own, so a statement that stored Null where the evaluator gives an
    // empty text fails as "null" against "[]".
    if (v.isNull())
        return "null";
    // The caller says whether a text is meant; the type of the variant is not consulted.
    if (text)
        return str(u'[' + v.toString() + u']');
    // Going through a double and Currency brings whatever the driver returns for the column to one
    // form with four decimals, comparable with shownValue().
    return str(Currency::fromDouble(v.toDouble()).toString(4));
}

// Brings a written answer to the form of the other two helpers: "4001" becomes "4001.0000", and a
// text gets its brackets.
std::string shownExpected(const char16_t* expected, bool text)
{
    if (text)
        return str(u'[' + q(expected) + u']');
    bool ok = false;
    const Currency c = Currency::fromText(q(expected), &ok);
    // Reports a mistyped number in a case table, which would otherwise show up as a puzzling
    // mismatch further on.
    EXPECT_TRUE(ok) << str(expected);
    return str(c.toString(4));
}

// A WA_WjData of three persons in category '001', month 5, and two rows of
// another month and category that no statement may touch.
class FormulaSqlTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function only, so it has
        // to be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The scale of a column decides what a stored result looks like: F_8 keeps 2 decimals,
        // F_14 is a whole-number column, F_20 keeps 4. F_16 and F_17 are not filled by the INSERT
        // and stay Null.
        ASSERT_TRUE(db().createTable(TableDef(u"WA_WjData"_s)
                                         .col(ColumnDef::text(u"cWjGradeNum"_s, 3))
                                         .col(ColumnDef::of(u"iMonth"_s, ColumnType::Int))
                                         .col(ColumnDef::text(u"cPsn_Num"_s, 20))
                                         .col(ColumnDef::text(u"cDept_Num"_s, 12))
                                         .col(ColumnDef::of(u"iPsnGrd_id"_s, ColumnType::Int))
                                         .col(ColumnDef::amount(u"F_7"_s, 2))
                                         .col(ColumnDef::amount(u"F_8"_s, 2))
                                         .col(ColumnDef::amount(u"F_9"_s, 2))
                                         .col(ColumnDef::amount(u"F_10"_s, 2))
                                         .col(ColumnDef::text(u"F_11"_s, 40))
                                         .col(ColumnDef::text(u"F_12"_s, 10))
                                         .col(ColumnDef::amount(u"F_13"_s, 2))
                                         .col(ColumnDef::amount(u"F_14"_s, 0))
                                         .col(ColumnDef::text(u"F_15"_s, 20))
                                         .col(ColumnDef::amount(u"F_16"_s, 2))
                                         .col(ColumnDef::amount(u"F_17"_s, 2))
                                         .col(ColumnDef::amount(u"F_20"_s, 4))
                                         .col(ColumnDef::text(u"F_21"_s, 80))))
            << str(db().lastError());
        const QVariant null;
        // The values are bound by position, so every row below must follow this column order. It
        // is not numeric: F_8, F_20 and F_21, the columns that take results, come last.
        const QString insert =
            u"INSERT INTO WA_WjData (cWjGradeNum, iMonth, cPsn_Num, cDept_Num, iPsnGrd_id, F_7, F_9, "
            "F_10, F_11, F_12, F_13, F_14, F_15, F_8, F_20, F_21) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
        // P1 to P3 are in scope, and P3 is Null in most items to exercise the zero and empty-text
        // rules. The fourth row differs from P1's scope in the month alone and the fifth in the
        // category alone, so dropping either half of the WHERE clause changes one of them. Their
        // 999, 999 and 'keep' are what untouchedRows() looks for.
        const QVariantList rows[] = {
            {u"001"_s, 5, u"P1"_s, u"0101"_s, 2, 3000, 500.5, 20, u"O'Brien \"x\""_s, u"2020-05-17"_s, null,
             7, u"12.5abc"_s, null, null, null},
            {u"001"_s, 5, u"P2"_s, u"0102"_s, 1, 1234.56, null, 0, u"AbC 中文 "_s, u"2019-12-01"_s, 100, 2,
             u" -1.5e1x"_s, null, null, null},
            {u"001"_s, 5, u"P3"_s, u"0302"_s, null, null, 0.5, null, null, null, -50, null, null, null, null,
             null},
            {u"001"_s, 4, u"P1"_s, u"0101"_s, 2, 3000, 1, 1, u"a"_s, null, 1, 1, null, 999, 999, u"keep"_s},
            {u"002"_s, 5, u"P1"_s, u"0101"_s, 2, 3000, 1, 1, u"a"_s, null, 1, 1, null, 999, 999, u"keep"_s},
        };
        for (const QVariantList& row : rows)
            ASSERT_TRUE(db().execute(insert, row)) << str(db().lastError());
    }

    // The rows the statements compute, as the evaluator sees them.
    QList<PayrollRow> payrollRows()
    {
        QList<PayrollRow> out;
        // Ordered by person like the query in stored(), so that index 0, 1 and 2 are P1, P2 and P3
        // in both lists.
        wj::db::SuiteRecordset rs = db().openRecordset(
            u"SELECT * FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ? ORDER BY cPsn_Num"_s,
            {u"001"_s, 5});
        EXPECT_TRUE(rs.isOpen()) << str(rs.error());
        for (; !rs.Eof(); rs.MoveNext()) {
            PayrollRow row;
            // Items are passed on as the driver returns them, Null included, so the evaluator
            // meets the same representations as in a real read.
            for (int id = 7; id <= 17; ++id)
                row.items.insert(id, rs[wj::db::ident::itemColumn(id)]);
            // A Null must leave the category unset. Converting it would give id 0, an ordinary
            // value that <> comparisons would match.
            if (!rs[u"iPsnGrd_id"_s].isNull())
                row.personCategoryId = rs[u"iPsnGrd_id"_s].toInt();
            if (!rs[u"cDept_Num"_s].isNull())
                row.departmentCode = rs[u"cDept_Num"_s].toString();
            out.append(row);
        }
        return out;
    }

    // Writes the expression into item column target for the rows in scope. andWhere is appended as
    // it is and must hold no placeholder, because no value is bound for it.
    wj::db::ExecResult update(int target, const SqlExpression& e, const QString& andWhere = {})
    {
        QVariantList params = e.params;
        // The expression stands in SET, before the WHERE clause, so its values must come first and
        // the category and month after them.
        params << u"001"_s << 5;
        return db().execute(u"UPDATE WA_WjData SET "_s + wj::db::ident::itemColumn(target) + u" = "_s +
                                e.sql + u" WHERE cWjGradeNum = ? AND iMonth = ?"_s + andWhere,
                            params);
    }

    // Reads the column back for all three persons, including those an update left out through
    // andWhere.
    QVariantList stored(int target)
    {
        QVariantList out;
        wj::db::SuiteRecordset rs = db().openRecordset(
            u"SELECT "_s + wj::db::ident::itemColumn(target) +
                u" AS v FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ? ORDER BY cPsn_Num"_s,
            {u"001"_s, 5});
        for (; !rs.Eof(); rs.MoveNext())
            out.append(rs[u"v"_s]);
        return out;
    }

    int untouchedRows()
    {
        // A row counts only while all three marker columns still hold their seeded values, so the
        // expected answer is 2 and any stray update lowers it.
        return db()
            .scalar(u"SELECT count(*) FROM WA_WjData WHERE F_8 = 999 AND F_20 = 999 AND F_21 = 'keep'"_s)
            .valueOr()
            .toInt();
    }

    // Takes the options from the open connection; the tests without a database fill in a
    // SqlOptions by hand.
    SqlOptions options() { return SqlOptions::forDatabase(db(), Today); }
};

// Each answer is written down and both sides are held to it, so an error shared by the evaluator
// and the SQL is noticed too. Some cases worth knowing: substr(备注, 0, 3) covers places 0, 1 and 2
// and so returns two characters, "O'"; int(扣款/3) for P3 is -50/3 taken down to -17; round(奖金/4, 2)
// for P1 takes 125.125 to 125.13.
TEST_P(FormulaSqlTest, EveryFormulaComputesTheSameInTheUpdateAndTheEvaluator)
{
    const FormulaContext context = testdata::category();
    // Per row: P1 (0101, 工人), P2 (0102, 干部), P3 (0302 the second 办公室, no category,
    // Null in most items). Numbers as exact decimals, texts as they are stored.
    struct Case
    {
        const char16_t* formula;
        // For P1, P2 and P3 in this order. Numbers are widened to four decimals before comparing,
        // so the stored scale of F_20 limits what a case can state: exp(扣款/100) for P2 is given as
        // 2.7183.
        const char16_t* expected[3];
    } cases[] = {
        // arithmetic and precedence; Null items count 0
        {u"基本工资+奖金*2", {u"4001", u"1234.56", u"1"}},
        {u"(基本工资+奖金)*2", {u"7001", u"2469.12", u"1"}},
        {u"-基本工资*2+扣款", {u"-6000", u"-2369.12", u"-50"}},
        {u"10-4-3+基本工资/1000", {u"6", u"4.2346", u"3"}},
        {u"基本工资/8/2", {u"187.5", u"77.16", u"0"}},
        {u"天数/2", {u"3.5", u"1", u"0"}},                      // a whole-number column divides as a decimal
        {u"iff(基本工资>0, 7, 1)/2", {u"3.5", u"3.5", u"0.5"}}, // and so do whole-number literals
        {u"扣款+1", {u"1", u"101", u"-49"}},
        // comparisons, and before or
        {u"iff(基本工资>=1234.56 and 奖金>0, 1, 0)", {u"1", u"0", u"0"}},
        {u"iff(扣款<0 or 基本工资>2000 and 奖金>1, 1, 0)", {u"1", u"0", u"1"}},
        {u"iff(基本工资<=奖金, 1, 0)", {u"0", u"0", u"1"}},
        {u"iff(奖金1<>0, 奖金1, -1)", {u"20", u"-1", u"-1"}},
        {u"iff(备注=\"abc 中文 \", 1, 0)", {u"0", u"1", u"0"}},
        {u"iff(备注<\"b\", 1, 0)", {u"0", u"1", u"1"}},
        // nested iff, in numbers and in texts
        {u"iff(基本工资>2000, iff(奖金>500, 3, 2), iff(扣款<0, 1, 0))", {u"3", u"0", u"1"}},
        {u"iff(人员类别=\"工人\", \"工\", iif(部门=\"销售二部\", \"销\", \"其他\"))",
         {u"工", u"销", u"其他"}},
        // every function
        {u"abs(扣款)", {u"0", u"100", u"50"}},
        {u"int(基本工资/7)", {u"428", u"176", u"0"}},
        {u"int(扣款/3)", {u"0", u"33", u"-17"}},
        {u"exp(扣款/100)", {u"1", u"2.7183", u"0.6065"}},
        {u"sqr(基本工资)", {u"54.7723", u"35.1363", u"0"}},
        {u"round(奖金/4, 2)", {u"125.13", u"0", u"0.13"}},
        {u"round(-奖金/4, 2)", {u"-125.13", u"0", u"-0.13"}},
        {u"round(基本工资/7)", {u"429", u"176", u"0"}},
        {u"round(奖金/4, 天数)", {u"125.125", u"0", u"0"}},
        {u"str(基本工资/8) + \"|\" + str(-奖金)", {u"375|-500.5", u"154.32|0", u"0|-0.5"}},
        {u"len(备注)", {u"11", u"7", u"0"}},
        {u"lower(备注)", {u"o'brien \"x\"", u"abc 中文 ", u""}},
        {u"upper(备注) + upper(\"äb\")", {u"O'BRIEN \"X\"äB", u"ABC 中文 äB", u"äB"}},
        {u"trim(\"  \" + 备注) + \"|\"", {u"O'Brien \"x\"|", u"AbC 中文|", u"|"}},
        {u"val(编号)", {u"12.5", u"-15", u"0"}},
        {u"val(入职日期)", {u"2020", u"2019", u"0"}},
        {u"substr(备注, 2, 3)", {u"'Br", u"bC ", u""}},
        {u"substr(备注, 0, 3)", {u"O'", u"Ab", u""}},
        {u"substr(编号, 天数-3, 4)", {u"5abc", u" -", u""}},
        {u"year()*10000+month()*100+day()", {u"20050307", u"20050307", u"20050307"}},
        {u"year(入职日期)*10000+month(入职日期)*100+day(入职日期)", {u"20200517", u"20191201", u"0"}},
        // 人员类别 and 部门
        {u"IIF(人员类别=\"工人\", 1, 0)", {u"1", u"0", u"0"}},
        {u"iff(人员类别<>\"工人\", 1, 0)", {u"0", u"1", u"0"}},
        {u"iff(\"干部\"=人员类别, 1, 0)", {u"0", u"1", u"0"}},
        {u"iff(部门=\"销售二部\", 1, 0)", {u"0", u"1", u"0"}},
        {u"iff(部门=\"办公室\", 1, 0)", {u"0", u"0", u"0"}},
        {u"iff(部门=\"销售部\", 1, 0) + iff(部门<>\"销售部\", 10, 0)", {u"10", u"10", u"10"}},
        {u"iff(部门>=\"销售二部\", 1, 0)", {u"0", u"1", u"1"}},
        // string literals are data
        {u"iff(备注=\"O'Brien \"\"x\"\"\", 1, 0)", {u"1", u"0", u"0"}},
        {u"\"It's \"\"ok\"\"\"", {u"It's \"ok\"", u"It's \"ok\"", u"It's \"ok\""}},
        {u"'a''b' + \"c\"\"d\" + 备注", {u"a'bc\"dO'Brien \"x\"", u"a'bc\"dAbC 中文 ", u"a'bc\"d"}},
        {u"\"'); DROP TABLE WA_WjData; --\"",
         {u"'); DROP TABLE WA_WjData; --", u"'); DROP TABLE WA_WjData; --", u"'); DROP TABLE WA_WjData; --"}},
        {u"备注+\"!\"", {u"O'Brien \"x\"!", u"AbC 中文 !", u"!"}},
        // an empty literal is an empty text, never Null
        {u"iff(备注=\"\", 1, 0)", {u"0", u"0", u"1"}},
        {u"\"\"+备注", {u"O'Brien \"x\"", u"AbC 中文 ", u""}},
        {u"len(\"\")", {u"0", u"0", u"0"}},
        {u"len('')/(基本工资+1)", {u"0", u"0", u"0"}},
        // positions, lengths and places far out of range are held alike everywhere
        {u"substr(\"abc\", 1, 天数*1000000)", {u"abc", u"abc", u""}},
        {u"substr(\"abcdef\", 2, 10000000000)", {u"bcdef", u"bcdef", u"bcdef"}},
        {u"substr(备注, -天数*1000000000, 天数*1000000000+3)", {u"O'", u"Ab", u""}},
        {u"substr(备注+\"xyz\", 天数*3000000000, 2)", {u"", u"", u"x"}},
        {u"substr(备注, 天数-99999999999999, 99999999999999+2)", {u"", u"", u""}},
        {u"round(奖金/4, 天数*1000000)", {u"125.125", u"0", u"0"}},
        {u"round(奖金/3, -天数*1000000)", {u"167", u"0", u"0"}},
    };
    const SqlOptions opts = options();
    // Read once, ahead of the updates. That is enough because the statements write to F_20 or
    // F_21, which are not among the items read.
    const QList<PayrollRow> rows = payrollRows();
    ASSERT_EQ(rows.size(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.formula));
        const Formula f = Formula::check(q(c.formula), context);
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        // The type of the checked formula chooses the column; the same flag then tells the
        // comparison helpers how to read the stored value.
        const bool text = f.type() == ValueType::Text;
        const int target = text ? TextTarget : NumberTarget;
        const Emission e = emitSql(f, db().dialect(), opts);
        ASSERT_TRUE(e) << str(e.error.describe());
        // One statement computes all three rows, so a formula that fails for any of them stops the
        // test here and its SQL is printed.
        ASSERT_TRUE(update(target, e.expression)) << str(db().lastError()) << "\n" << str(e.expression.sql);
        const QVariantList values = stored(target);
        ASSERT_EQ(values.size(), 3);
        for (int r = 0; r < 3; ++r) {
            SCOPED_TRACE("P" + std::to_string(r + 1) + ": " + str(e.expression.sql));
            const std::string expected = shownExpected(c.expected[r], text);
            EXPECT_EQ(shownValue(evaluate(f, rows[r], Today)), expected);
            EXPECT_EQ(shownStored(values[r], text), expected);
        }
    }
    // Checked once after all cases: a single statement that reached too far would have overwritten
    // a marker for good.
    EXPECT_EQ(untouchedRows(), 2);
}

TEST_P(FormulaSqlTest, WorkedExampleGivesTheSameAmountsThroughTheUpdateAndTheEvaluator)
{
    // Category '001', month 5: 基本工资 is item 7, 工人 person category 2; the formula is 岗位工资's (item
    // 8).
    const Formula f = Formula::check(u"iff(人员类别=\"工人\",200,基本工资*0.1)"_s, testdata::category());
    ASSERT_TRUE(f.isValid()) << str(f.error().describe());
    const Emission e = emitSql(f, db().dialect(), options());
    ASSERT_TRUE(e) << str(e.error.describe());
    // SQLite gets wj_mul where PostgreSQL keeps the plain operator on numeric, and PostgreSQL's
    // literals carry a decimal point, 200.0, so they are not integers.
    EXPECT_EQ(str(e.expression.sql),
              isSqlite() ? "(CASE WHEN (iPsnGrd_id = 2) THEN 200 ELSE wj_mul(coalesce(F_7,0), 0.1) END)"
                         : "(CASE WHEN (iPsnGrd_id = 2) THEN 200.0 ELSE (coalesce(F_7,0) * 0.1) END)");
    // The category name has become the id 2 inside the SQL text, so nothing is left to bind,
    // unlike department codes and string literals.
    EXPECT_TRUE(e.expression.params.isEmpty());

    // Writes to F_8, which payrollRows() does read, but the formula uses only the category and
    // 基本工资, so reading the rows afterwards does no harm.
    ASSERT_TRUE(update(8, e.expression)) << str(db().lastError());
    const QVariantList values = stored(8);
    const QList<PayrollRow> rows = payrollRows();
    ASSERT_EQ(values.size(), 3);
    ASSERT_EQ(rows.size(), 3);
    // 1234.56 * 0.1 = 123.456 lands on the item's 2 decimals half away from zero.
    const char* expected[] = {"200.00", "123.46", "0.00"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE("P" + std::to_string(r + 1));
        const Evaluation v = evaluate(f, rows[r], Today);
        ASSERT_TRUE(v) << str(v.error.describe());
        // The evaluator returns 123.456 unrounded; the rounding to two decimals that the column
        // does on storing has to be repeated here by hand.
        EXPECT_EQ(str(v.value->number().round(2).toString(2)), expected[r]);
        EXPECT_EQ(str(Currency::fromDouble(values[r].toDouble()).toString(2)), expected[r]);
    }
    EXPECT_EQ(untouchedRows(), 2);
}

// Pairs each formula with the first row on which it cannot be computed. One such row must fail the
// whole UPDATE and leave every row as it was, and a failure hidden in an untaken branch must not
// count.
TEST_P(FormulaSqlTest, FailingFormulaFailsTheStatementWhereTheEvaluatorFails)
{
    const FormulaContext context = testdata::category();
    struct Case
    {
        const char16_t* formula;
        // Zero-based, so 2 is P3. 基本工资/天数 first fails there, as its Null 天数 counts as 0;
        // substr(备注, 1, 天数-3) already fails at 1, where P2 has 2-3 = -1 as the length.
        int failingRow; // the first row the evaluator refuses; -1 for none
        ErrorKind kind;
    } cases[] = {
        {u"基本工资/天数", 2, ErrorKind::DivisionByZero},
        {u"iff(天数>0, 基本工资/天数, 0)", -1, ErrorKind::None},
        // A constant 1/0 fails only for the rows that reach it, also on PostgreSQL,
        // whose planner would otherwise fold it into an error for every row.
        {u"iff(基本工资>0, 1, 1/0)", 2, ErrorKind::DivisionByZero},
        {u"iff(1=0, 1/0, 基本工资)", -1, ErrorKind::None},
        {u"iff(1/0>1, 1, 基本工资)", 0, ErrorKind::DivisionByZero},
        {u"substr(\"abc\", 1, -1) + 备注", 0, ErrorKind::InvalidArgument},
        {u"sqr(扣款)", 2, ErrorKind::InvalidArgument},
        {u"substr(备注, 1, 天数-3)", 1, ErrorKind::InvalidArgument},
        {u"day(编号)", 0, ErrorKind::InvalidArgument},
        {u"exp(基本工资)", 0, ErrorKind::Overflow},
    };
    const SqlOptions opts = options();
    const QList<PayrollRow> rows = payrollRows();
    ASSERT_EQ(rows.size(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.formula));
        const Formula f = Formula::check(q(c.formula), context);
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        const bool text = f.type() == ValueType::Text;
        const int target = text ? TextTarget : NumberTarget;
        // Puts known values into both result columns before each case. Without this, a row changed
        // by a failed statement could not be told from the leftovers of the case before.
        ASSERT_TRUE(db().execute(
            u"UPDATE WA_WjData SET F_20 = 7, F_21 = 'before' WHERE cWjGradeNum = '001' AND iMonth = 5"_s));

        int firstFailure = -1;
        // Stops at the first row that fails, so the error kind is checked for that row only; later
        // rows may fail as well.
        for (int r = 0; r < 3 && firstFailure < 0; ++r) {
            const Evaluation v = evaluate(f, rows[r], Today);
            if (!v) {
                firstFailure = r;
                EXPECT_EQ(v.error.kind, c.kind) << str(v.error.describe());
            }
        }
        EXPECT_EQ(firstFailure, c.failingRow);

        const Emission e = emitSql(f, db().dialect(), opts);
        ASSERT_TRUE(e) << str(e.error.describe());
        const wj::db::ExecResult result = update(target, e.expression);
        // The statement must succeed exactly when no row fails in the evaluator.
        EXPECT_EQ(result.ok, c.failingRow < 0) << str(result.error) << "\n" << str(e.expression.sql);
        const QVariantList values = stored(target);
        // After a failure all three rows must still show 7 or 'before', including those ahead of
        // the failing one; after a success each must match the evaluator.
        for (int r = 0; r < values.size(); ++r) {
            if (c.failingRow >= 0)
                EXPECT_EQ(shownStored(values[r], text), text ? "[before]" : "7.0000") << "row " << r;
            else
                EXPECT_EQ(shownStored(values[r], text), shownValue(evaluate(f, rows[r], Today)))
                    << "row " << r;
        }
    }

    // Rows that never reach the constant 1/0 compute on both backends.
    const Formula guarded = Formula::check(u"iff(基本工资>0, 1, 1/0)"_s, context);
    const Emission e = emitSql(guarded, db().dialect(), opts);
    ASSERT_TRUE(e);
    // Without P3, the one person with no salary above 0, the same SQL must go through, which shows
    // that 1/0 is not computed ahead of the rows.
    EXPECT_TRUE(update(NumberTarget, e.expression, u" AND cPsn_Num <> 'P3'"_s)) << str(db().lastError());
    EXPECT_EQ(untouchedRows(), 2);
}

// A result too large for its amount column fails the whole statement on both
// backends; no row keeps a value, not even those that would fit.
TEST_P(FormulaSqlTest, AnAmountTooLargeForItsColumnFailsTheStatementAlike)
{
    const FormulaContext context = testdata::category();
    // Kept to compare the column as a whole after each refused update.
    const QVariantList before = stored(NumberTarget);
    // For P1 the fifth power of 3000 is 2.43e17 and the fourth times ten 8.1e14, both beyond
    // fourteen whole digits. In the second formula P2 would fit with about 2.3e13, so it shows
    // that a fitting row is not kept either.
    for (const char16_t* formula : {u"基本工资*基本工资*基本工资*基本工资*基本工资", u"基本工资*基本工资*基本工资*基本工资*10"}) {
        SCOPED_TRACE(str(formula));
        const Formula f = Formula::check(q(formula), context);
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        const Emission e = emitSql(f, db().dialect(), options());
        ASSERT_TRUE(e) << str(e.error.describe());
        const wj::db::ExecResult result = update(NumberTarget, e.expression);
        EXPECT_FALSE(result.ok);
        // Both backends have to report the same wording, so the test looks for one text without
        // asking which database is running.
        EXPECT_TRUE(result.error.contains(u"numeric field overflow"_s)) << str(result.error);
        EXPECT_EQ(stored(NumberTarget), before);
    }
    // The fourth power still fits the column's fourteen whole digits.
    const Formula fits = Formula::check(u"基本工资*基本工资*基本工资*基本工资"_s, context);
    const Emission e = emitSql(fits, db().dialect(), options());
    ASSERT_TRUE(e);
    EXPECT_TRUE(update(NumberTarget, e.expression)) << str(db().lastError());
    // 3000 to the fourth power is 81,000,000,000,000, exactly fourteen digits before the point.
    EXPECT_EQ(shownStored(stored(NumberTarget).value(0), false), "81000000000000.0000");
    EXPECT_EQ(untouchedRows(), 2);
}

// Products and quotients that binary floating point puts just under a whole
// number or a threshold (300 × 0.57 is 170.99999999999997 there) are exact
// decimals in the statement, as in the evaluator: int() truncates them,
// comparisons and equality judge them, and functions take them as it does.
TEST_P(FormulaSqlTest, ProductsJustUnderAWholeNumberComputeAsTheEvaluatorComputesThem)
{
    const FormulaContext context = testdata::category();
    struct Case
    {
        // Written to P1's F_7 ahead of the formula; the other two persons keep their salaries.
        int salary; // 基本工资 of P1
        const char16_t* formula;
        const char16_t* expected; // the evaluator's value, stated to show what the case is about
    } cases[] = {
        {300, u"int(基本工资*0.57)", u"171"},
        {-2833, u"int(基本工资*0.07*100)", u"-19831"},
        {100, u"int(基本工资*1.15)", u"115"},
        {350, u"int(基本工资*0.7)", u"245"},
        {100, u"int(基本工资*0.29)", u"29"},
        {300, u"int(基本工资/3*0.57)", u"57"},
        {300, u"int(基本工资*0.57*100)", u"17100"},
        {300, u"iff(基本工资*0.57>=171, 1, 0)", u"1"},
        {300, u"iff(基本工资*0.57<171, 1, 0)", u"0"},
        {300, u"iff(基本工资*0.57=171, 1, 0)", u"1"},
        {100, u"iff(基本工资*1.1*1.1<>121, 1, 0)", u"0"},
        {350, u"iff(基本工资*0.7>=245 and 基本工资*0.7<=245, 1, 0)", u"1"},
        {-2833, u"iff(基本工资*0.07*100>-19831, 1, 0)", u"0"},
        {300, u"int(sqr(基本工资*0.57*基本工资*0.57))", u"171"},
        {300, u"abs(int(-基本工资*0.57*100))", u"17100"},
        {300, u"round(int(基本工资*0.57)/2, 0)", u"86"},
        {100, u"substr(\"abcdefghij\", 基本工资*0.57-50, 1)", u"g"},
        {300, u"str(int(基本工资*0.57))", u"171"},
    };
    const SqlOptions opts = options();
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.formula) + " at " + std::to_string(c.salary));
        // The new salary stays until the next case replaces it, so the cases do not depend on the
        // seeded 3000.
        ASSERT_TRUE(db().execute(u"UPDATE WA_WjData SET F_7 = ? WHERE cWjGradeNum = '001' AND iMonth = 5 "
                                 "AND cPsn_Num = 'P1'"_s,
                                 {c.salary}));
        const Formula f = Formula::check(q(c.formula), context);
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        const bool text = f.type() == ValueType::Text;
        const Emission e = emitSql(f, db().dialect(), opts);
        ASSERT_TRUE(e) << str(e.error.describe());
        // The update still covers P2 and P3, so a case formula must be computable for them too,
        // although only P1's result is compared.
        ASSERT_TRUE(update(text ? TextTarget : NumberTarget, e.expression)) << str(db().lastError());
        // The rows have to be read again for each case, because 基本工资 was just changed in the
        // table. Index 0 is P1.
        const Evaluation evaluated = evaluate(f, payrollRows().value(0), Today);
        EXPECT_EQ(shownValue(evaluated), shownExpected(c.expected, text));
        // The stored value is held to the evaluator's result, which the line above has already
        // tied to the written one. For example 100*0.57-50 is 7, and the seventh letter of
        // "abcdefghij" is "g".
        EXPECT_EQ(shownStored(stored(text ? TextTarget : NumberTarget).value(0), text), shownValue(evaluated))
            << str(e.expression.sql);
    }
    EXPECT_EQ(untouchedRows(), 2);
}

// SQLite's decimal functions read a REAL as the evaluator reads a column, by its
// 15-digit form, also where they find it without printing the double.
// PostgreSQL's numeric needs no such functions.
class SqliteDecimalTest : public FormulaSqlTest
{};

TEST_P(SqliteDecimalTest, TheDecimalFunctionsReadARealAsTheEvaluatorReadsIt)
{
    // A mix of values whose binary form strays from the short decimal, such as 0.1 + 0.2, which
    // reads as 0.3 at 15 digits, with very small, very large, negative-zero and long-fraction ones
    // that a shortcut in the reading code could miss.
    const double values[] = {0.57, 170.99, -2833.07, 1234.56, 0.1 + 0.2, 300 * 0.57, 1e-7, 0.000001,
                             123456789012.345, 1.0 / 3, 9999999999999.99, -0.0, 2.675, 1e20, 12345678.1234567};
    for (double v : values) {
        SCOPED_TRACE(v);
        // Adding 0 leaves the number alone, so the result shows how the function read its REAL
        // argument.
        const auto read = db().scalar(u"SELECT wj_add(?, 0)"_s, {v});
        ASSERT_TRUE(read.ok()) << str(read.error().text());
        // The expected decimal comes from the same conversion the C++ side uses for doubles.
        const std::optional<Decimal> expected = Decimal::fromDouble(v);
        ASSERT_TRUE(expected);
        EXPECT_EQ(str(Decimal::fromVariant(*read).value_or(Decimal()).toString()), str(expected->toString()));
    }
    // Values beyond a REAL's 15 digits pass from function to function as the text of their decimal.
    const Decimal three = Decimal::fromInt(3);
    const struct
    {
        const char* sql;
        // Built with Decimal's own operators in the same order as the SQL, so that any rounding
        // between the steps happens in both.
        Decimal expected;
    } chains[] = {
        {"wj_mul(wj_div(100, 3), 3)", Decimal::fromInt(100) / three * three},
        {"wj_mul(wj_div(-2, 3), 3)", Decimal::fromInt(-2) / three * three},
        {"wj_div(1, 7000)", Decimal::fromInt(1) / Decimal::fromInt(7000)},
        {"wj_mul(wj_div(1, 3), 0.000001)", Decimal::fromInt(1) / three * Decimal::fromUnscaled(1, 6)},
        {"wj_add('0.1234567890123456789', 0)", *Decimal::fromText(u"0.1234567890123456789")},
    };
    for (const auto& c : chains) {
        SCOPED_TRACE(c.sql);
        // The SQL is pure ASCII, which makes the Latin-1 conversion exact. The chain has no
        // parameters, as its literals are part of what is tested.
        const auto read = db().scalar(u"SELECT "_s + QString::fromLatin1(c.sql));
        ASSERT_TRUE(read.ok()) << str(read.error().text());
        EXPECT_EQ(str(Decimal::fromVariant(*read).value_or(Decimal()).toString()), str(c.expected.toString()));
    }
}

// A value that is not exact passes from function to function with its mark,
// and is judged by the formula language's rule where it is truncated,
// compared, rounded, stored or made text; SQL itself reads it as its number.
// An exact value never moves, and val() reads every digit of a text.
TEST_P(SqliteDecimalTest, AValueThatIsNotExactKeepsItsMarkFromFunctionToFunction)
{
    const struct
    {
        const char* sql;
        // Compared after settled(). 1000/30 has no finite decimal form, yet multiplied by 30 it
        // must floor to 1000 rather than 999. The exact 2.9999 floors to 2, and the exact text of
        // nines to 0, since exact values are not nudged upwards.
        const char* expected;
    } cases[] = {
        {"wj_floor(wj_mul(wj_div(1000, 30), 30))", "1000"},
        {"wj_floor(wj_mul(wj_div(5000, 21.75), 21.75))", "5000"},
        {"wj_floor(wj_mul(wj_div(-20, 0.07), 0.07))", "-20"},
        {"wj_floor(wj_mul(wj_div(200, '1.005'), '1.005'))", "200"},
        {"wj_cmp(wj_mul(wj_div(6000, 22), 22), 6000)", "0"},
        {"wj_store(wj_mul(wj_div(1000, 30), 30), 2)", "1000"},
        {"wj_whole(wj_mul(wj_div(6, 7), 7))", "6"},
        {"wj_round(wj_div(100, 3), 2)", "33.33"},
        {"wj_str(wj_mul(wj_div(1, 3), 3))", "1"},
        {"wj_floor(wj_div(1000, 3))", "333"},
        {"wj_floor(2.9999)", "2"},
        {"wj_floor(wj_mul(300, 0.57))", "171"},
        {"wj_sub(wj_val('110101199003071234'), wj_mul(wj_floor(wj_div(wj_val('110101199003071234'), 10)), "
         "10))",
         "4"},
        {"wj_floor(wj_val('0.9999999999999999'))", "0"},
        {"wj_val(' -1.5e1x')", "-15"},
        {"CAST(wj_div(1, 4) AS REAL) + CAST(wj_div(1, 3) AS REAL)", "0.583333333333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto read = db().scalar(u"SELECT "_s + QString::fromLatin1(c.sql));
        ASSERT_TRUE(read.ok()) << str(read.error().text());
        // settled() is applied to the value that came back, so a result still carrying its mark is
        // judged by the same rule before its digits are compared.
        EXPECT_EQ(str(Decimal::fromVariant(*read).value_or(Decimal()).settled().toString()), c.expected);
    }
}

// Nesting is where an emitter that repeats an argument grows out of hand. The test uses the number
// of bound values and the length of the SQL as evidence, then runs the statement to show that the
// compact form still computes the right value.
TEST_P(FormulaSqlTest, NestedCallsWriteEachArgumentOnceAndAgreeWithTheEvaluator)
{
    const FormulaContext context = testdata::category();
    const SqlOptions opts = options();
    const QList<PayrollRow> rows = payrollRows();
    ASSERT_EQ(rows.size(), 3);
    // Levels with a bound text each: 2020 and 2019 for P1 and P2; P3's empty date gives
    // year("0-01-01"), which is no date. (SQLite 3.40's parser stack holds no more than two.)
    const Formula dated = Formula::check(nestedYears(2, u"year(入职日期)", u" + \"-01-01\""), context);
    ASSERT_TRUE(dated.isValid()) << str(dated.error().describe());
    const Emission e = emitSql(dated, db().dialect(), opts);
    ASSERT_TRUE(e) << str(e.error.describe());
    // One "-01-01" per level. An argument written twice would bring its bound text twice and raise
    // this count.
    EXPECT_EQ(e.expression.params.size(), 2);
    EXPECT_LT(e.expression.sql.size(), 100 * dated.text().size());
    // P3's year is 0, so its text is "0-01-01" and the whole statement must fail; the next line
    // repeats it without that person.
    EXPECT_FALSE(update(NumberTarget, e.expression)) << "P3 fails the statement";
    ASSERT_TRUE(update(NumberTarget, e.expression, u" AND cPsn_Num <> 'P3'"_s)) << str(db().lastError());
    const QVariantList values = stored(NumberTarget);
    // P3 is still in the list, as stored() reads all persons in scope; its value is left out of
    // the checks below because no update reached it.
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(shownStored(values[0], false), "2020.0000");
    EXPECT_EQ(shownStored(values[1], false), "2019.0000");
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(shownStored(values[r], false), shownValue(evaluate(dated, rows[r], Today))) << "row " << r;
    EXPECT_EQ(evaluate(dated, rows[2], Today).error.kind, ErrorKind::InvalidArgument);

    // The 129 characters that once emitted gigabytes: no row gives a date, so every
    // row fails, in the evaluator and in the statement.
    const Formula generated = Formula::check(nestedYears(11, u"year(备注)"), context);
    // 11 levels of 11 characters each plus the 8 of year(备注) make 129. The assertion pins the
    // input, so a change to nestedYears() cannot quietly make this case easier.
    ASSERT_EQ(generated.text().size(), 129);
    ASSERT_TRUE(generated.isValid()) << str(generated.error().describe());
    for (const PayrollRow& row : rows)
        EXPECT_EQ(evaluate(generated, row, Today).error.kind, ErrorKind::InvalidArgument);
    // Emitting must succeed although no row can be computed: the failure depends on the data and
    // belongs to the statement, not to the emitter.
    const Emission g = emitSql(generated, db().dialect(), opts);
    ASSERT_TRUE(g) << str(g.error.describe());
    EXPECT_FALSE(update(NumberTarget, g.expression));
    EXPECT_EQ(untouchedRows(), 2);
}

// A TEST_P body runs only for the parameters supplied here, so a new fixture needs a line of its
// own.
WJ_INSTANTIATE_DB_TEST(FormulaSqlTest);
// Kept to SQLite because these tests call wj_ functions by name, and PostgreSQL's SQL is generated
// without them.
WJ_INSTANTIATE_SQLITE_TEST(SqliteDecimalTest);

TEST(FormulaSqlText, TheSqlGrowsLinearlyWithTheFormula)
{
    const FormulaContext context = testdata::category();
    // Builds n copies of open, then inner, then n copies of close: "int(", "基本工资", "/2)" with n =
    // 2 gives int(int(基本工资/2)/2).
    const auto nested = [](QStringView open, QStringView inner, QStringView close, int n) -> QString {
        return open.toString().repeated(n) + inner + close.toString().repeated(n);
    };
    // Calls that once wrote an argument three or four times, nested n deep.
    const std::function<QString(int)> shapes[] = {
        [](int n) { return nestedYears(n, u"year(备注)"); },
        [&](int n) { return nested(u"substr(", u"备注", u",1,天数)", n); },
        [&](int n) { return nested(u"int(", u"基本工资", u"/2)", n); },
    };
    for (const wj::db::Dialect* dialect : dialects()) {
        SCOPED_TRACE(dialect->name().toStdString());
        // Only the date is set; the other options keep their defaults, as no connection is there
        // to supply them.
        SqlOptions opts;
        opts.today = Today;
        for (const auto& shape : shapes) {
            qsizetype size[3] = {};
            int i = 0;
            // Each depth is twice the one before, which the comparison of the sizes after this
            // loop relies on.
            for (int n : {5, 10, 20}) {
                const Formula f = Formula::check(shape(n), context);
                SCOPED_TRACE(str(f.text()));
                ASSERT_TRUE(f.isValid()) << str(f.error().describe());
                const Emission e = emitSql(f, *dialect, opts);
                ASSERT_TRUE(e) << str(e.error.describe());
                size[i++] = e.expression.sql.size();
                // A generous ceiling on the overall factor. Steady growth alone would still allow
                // a very long text for each level.
                EXPECT_LT(e.expression.sql.size(), 100 * f.text().size());
            }
            // Each level adds the same text.
            EXPECT_EQ(size[2] - size[1], 2 * (size[1] - size[0]));
        }
    }
}

// Compares the SQL letter by letter, so any change to spacing, brackets or literal form in the
// emitter has to be repeated here. Department names and string literals must appear as
// placeholders, with their content in params.
TEST(FormulaSqlText, NamesBecomeColumnsAndLiteralsAreBoundValues)
{
    const FormulaContext context = testdata::category();
    struct Case
    {
        const char16_t* formula;
        const char* sqlite;
        const char* postgres;
        // In the order of the placeholders and the same for both dialects. A department with a
        // code is bound as that code, 销售二部 as "0102", while 销售部 is bound as the name itself.
        QVariantList params;
    } cases[] = {
        {u"iff(部门=\"销售二部\" and 奖金1>0, 奖金, iff(奖金>1, 1, 2))",
         "(CASE WHEN ((cDept_Num = ?) AND (wj_cmp(coalesce(F_10,0), 0) > 0)) THEN coalesce(F_9,0) ELSE (CASE "
         "WHEN (wj_cmp(coalesce(F_9,0), 1) > 0) THEN 1 ELSE 2 END) END)",
         "(CASE WHEN ((cDept_Num = ?) AND (coalesce(F_10,0) > 0.0)) THEN coalesce(F_9,0) ELSE (CASE WHEN "
         "(coalesce(F_9,0) > 1.0) THEN 1.0 ELSE 2.0 END) END)",
         {u"0102"_s}},
        {u"iff(部门=\"销售部\", 备注, \"O'Brien\")",
         "(CASE WHEN (cDept_Num = ?) THEN coalesce(F_11,'') ELSE ? END)",
         "(CASE WHEN (cDept_Num = ?) THEN coalesce(F_11,'') ELSE ? END)",
         {u"销售部"_s, u"O'Brien"_s}},
        {u"iff(备注=\"x\", 1, 基本工资)",
         "(CASE WHEN (lower(coalesce(F_11,'')) = lower(?)) THEN 1 ELSE coalesce(F_7,0) END)",
         "(CASE WHEN (translate(coalesce(F_11,''), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', "
         "'abcdefghijklmnopqrstuvwxyz') = "
         "translate(?, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')) THEN 1.0 ELSE "
         "coalesce(F_7,0) END)",
         {u"x"_s}},
        {u"year()+month()+day()", "wj_add(wj_add(2005, 3), 7)", "((2005.0 + 3.0) + 7.0)", {}},
        // a literal beyond the 15 digits a REAL keeps goes in as the text of its decimal
        {u"基本工资*0.1234567890123456789", "wj_mul(coalesce(F_7,0), '0.1234567890123456789')",
         "(coalesce(F_7,0) * 0.1234567890123456789)", {}},
        {u"基本工资/天数", "wj_div(coalesce(F_7,0), coalesce(F_14,0))",
         "(coalesce(F_7,0) / coalesce(F_14,0))",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.formula));
        const Formula f = Formula::check(q(c.formula), context);
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        for (const wj::db::Dialect* dialect : dialects()) {
            SqlOptions opts;
            // year(), month() and day() are written into the SQL as the numbers 2005, 3 and 7, so
            // every row of a statement sees the same date.
            opts.today = Today;
            const Emission e = emitSql(f, *dialect, opts);
            ASSERT_TRUE(e) << str(e.error.describe());
            // Picks the expected text by backend, because SQLite gets the wj_ function calls and
            // lower() where PostgreSQL gets operators and translate().
            EXPECT_EQ(str(e.expression.sql), dialect->backend() == wj::db::Backend::Sqlite ? c.sqlite : c.postgres);
            EXPECT_EQ(e.expression.params, c.params);
        }
    }
}

TEST(FormulaSqlText, WhatCannotBeComputedIsReportedNotEmitted)
{
    const FormulaContext context = testdata::category();
    SqlOptions opts;
    opts.today = Today;
    const wj::db::SqliteDialect dialect;
    const Emission lssj =
        emitSql(Formula::check(u"基本工资+LSSJ(001,2005,002,1,3,\"基本工资\")"_s, context), dialect, opts);
    EXPECT_FALSE(lssj);
    EXPECT_EQ(lssj.error.kind, ErrorKind::NotAvailable);
    // The zero-based index of LSSJ, after the four characters of 基本工资 and the plus sign.
    EXPECT_EQ(lssj.error.position, 5);
    // Nothing of the part already translated may be left over, so a caller that overlooked the
    // error has no half expression to run.
    EXPECT_TRUE(lssj.expression.sql.isEmpty());

    // The formula goes to the emitter without an isValid() test on purpose: one that names an
    // unknown item must come back as that error, with the name, and not as SQL.
    const Emission unknown = emitSql(Formula::check(u"基本工资+工资"_s, context), dialect, opts);
    EXPECT_FALSE(unknown);
    EXPECT_EQ(unknown.error.kind, ErrorKind::UnknownName);
    EXPECT_EQ(str(unknown.error.name), str(u"工资"));
    EXPECT_TRUE(unknown.expression.sql.isEmpty());
}

} // namespace
