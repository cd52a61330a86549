/*
 * Runs formulas over hand-built payroll rows and compares what comes out with written answers,
 * with no database involved. A formula text goes through Formula::check with the shared category
 * context, the result is asserted valid, and evaluate() computes it for a PayrollRow on a fixed
 * date. Values are compared as text through shown() or exact(), as Number objects, or, for
 * failures, by error kind and position. The last two tests also compile the checked formula and
 * run it on slot arrays holding the same data as the row, so that the tree evaluator supplies the
 * expected answer.
 */
#include "platform/formula/evaluator.h"
#include "platform/tests/formula_testdata.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::formula;
using testdata::str;

namespace {

// Fixed so that formulas which ask for the current date give the same answer on any day:
// day()+基本工资 on a salary of 5000 is 5007.
const QDate Today(2005, 3, 7);

// Takes no length, so s must end in a null character, as the u"" literals in the case tables do.
QString q(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// The value as text: numbers with 4 decimals, so that "12.5" and "12.5000" are told apart from 12.
std::string shown(const Evaluation& e)
{
    // The error has to be ruled out first, because the lines below dereference e.value.
    if (!e)
        return "error: " + str(e.error.describe());
    switch (e.value->type()) {
    case ValueType::Number:
        // toFixed pads as well as rounds: a whole 12 comes out as "12.0000", so expected numbers
        // must carry all four decimals.
        return str(e.value->number().toFixed(4));
    case ValueType::Text:
        // The brackets keep a text apart from a number with the same digits and make an empty text
        // visible as "[]".
        return str(u'[' + e.value->text() + u']');
    default:
        return e.value->boolean() ? "true" : "false";
    }
}

// One formula with its answer in the notation of shown(): four decimals for a number, brackets for
// a text, "error: ..." for a failure.
struct Case
{
    const char16_t* formula;
    const char* expected;
};

// Evaluates all cases against the same row. The ASSERT inside leaves this helper only: the
// remaining cases of the list are skipped, but the calling test goes on with its next statement.
void expectValues(const PayrollRow& row, std::initializer_list<Case> cases)
{
    const FormulaContext context = testdata::category();
    for (const Case& c : cases) {
        SCOPED_TRACE(str(c.formula));
        // A formula that check() refuses ends the list, whereas a failure in evaluate() is an
        // ordinary result that a case may expect as text.
        const Formula f = Formula::check(q(c.formula), context);
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        EXPECT_EQ(shown(evaluate(f, row, Today)), c.expected);
    }
}

TEST(FormulaEvaluate, ItemValuesComeAsTheDriversGiveThemAndNullCountsAsZero)
{
    PayrollRow row;
    // Null comes in two shapes here: item 13 holds an invalid QVariant, item 11 a null one typed
    // as QString. Both must count as nothing, so 扣款+1 is 1 and 备注+"|" is just "|".
    row.items = {
        {7, QVariant(3000.5)},        // SQLite REAL, PostgreSQL numeric as double
        {9, QVariant(qlonglong(12))}, // a whole number stored as INTEGER
        {10, QVariant(u"12.50"_s)},   // numeric read at high precision
        {13, QVariant()},             // Null
        {11, QVariant(QMetaType(QMetaType::QString))},
        {12, QVariant(u"x"_s)},
    };
    // 天数 and 编号 have no entry in the row at all. They act like Null: 0-1 gives -1, and an empty
    // text joined with "x" gives "x".
    expectValues(row, {
                          {u"基本工资", "3000.5000"},
                          {u"奖金", "12.0000"},
                          {u"奖金1", "12.5000"},
                          {u"扣款+1", "1.0000"},
                          {u"天数-1", "-1.0000"}, // not in the row at all
                          {u"备注+\"|\"", "[|]"},
                          {u"编号+入职日期", "[x]"},
                      });
}

// With a salary of 0, 100/基本工资 fails as soon as it is reached. The first three formulas put it
// behind a part that already decides the outcome; the last puts it in front, and the error names
// position 7, the zero-based index of the slash.
TEST(FormulaEvaluate, ConditionsStopAtTheFirstDecidingPart)
{
    PayrollRow row;
    row.items = {{7, 0.0}};
    expectValues(row, {
                          {u"iff(基本工资>0, 100/基本工资, -1)", "-1.0000"},
                          {u"iff(基本工资>0 and 100/基本工资>1, 1, 0)", "0.0000"},
                          {u"iff(基本工资=0 or 100/基本工资>1, 1, 0)", "1.0000"},
                          {u"iff(100/基本工资>1 and 基本工资>0, 1, 0)", "error: division by zero at 7"},
                      });
}

TEST(FormulaEvaluate, RowWithoutDepartmentOrCategoryMatchesNoComparison)
{
    PayrollRow row; // no department, no person category: SQL compares Null as unknown
    // An unknown comparison takes the else branch, and so does its opposite. Even "<> or =" on the
    // same name gives 0, which an evaluator that simply negated "=" would get wrong.
    expectValues(row, {
                          {u"iff(部门=\"销售一部\", 1, 0)", "0.0000"},
                          {u"iff(部门<>\"销售一部\", 1, 0)", "0.0000"},
                          {u"iff(人员类别<>\"工人\" or 人员类别=\"工人\", 1, 0)", "0.0000"},
                      });
    // The same row now gets a department and a category. The row holds a code and an id while the
    // formulas write names, so a match proves that the name was resolved: 办公室 stands for 0201
    // here.
    row.departmentCode = u"0201"_s;
    row.personCategoryId = 3;
    expectValues(row, {
                          {u"iff(部门=\"办公室\", 1, 0)", "1.0000"},
                          {u"iff(部门<>\"销售一部\", 1, 0)", "1.0000"},
                          {u"iff(人员类别>\"工人\", 1, 0)", "1.0000"}, // ids compare: 3 > 2
                      });
}

TEST(FormulaEvaluate, FailuresNameTheirKindAndPlace)
{
    const FormulaContext context = testdata::category();
    PayrollRow row;
    // The Null in item 13 makes 扣款 zero, so it serves as a divisor of 0 and, as 扣款-1, as the
    // negative argument for sqr() and substr(). The text "abc" is there to be refused as a date.
    row.items = {{7, 3000.0}, {13, QVariant()}, {11, u"abc"_s}};
    struct Failure
    {
        const char16_t* formula;
        ErrorKind kind;
        // Zero-based index into the formula text. A division is reported at its slash, as in
        // 1+基本工资/(扣款*2) with 6, and a failing function at the start of its name, here 0.
        qsizetype position;
    } cases[] = {
        {u"基本工资/扣款", ErrorKind::DivisionByZero, 4},
        {u"1+基本工资/(扣款*2)", ErrorKind::DivisionByZero, 6},
        {u"sqr(扣款-1)", ErrorKind::InvalidArgument, 0},
        {u"substr(备注, 1, 扣款-1)", ErrorKind::InvalidArgument, 0},
        {u"day(备注)", ErrorKind::InvalidArgument, 0},
        {u"month(\"2024-02-30\")", ErrorKind::InvalidArgument, 0},
        {u"year(\"2024/02/03\")", ErrorKind::InvalidArgument, 0},
        {u"exp(基本工资)", ErrorKind::Overflow, 0},
        {u"LSSJ(001,2005,002,1,3,\"基本工资\")", ErrorKind::NotAvailable, 0},
    };
    for (const Failure& c : cases) {
        SCOPED_TRACE(str(c.formula));
        const Formula f = Formula::check(q(c.formula), context);
        // Every formula in the table must pass the check, LSSJ included: these are failures of
        // evaluation, not of syntax or names.
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        const Evaluation e = evaluate(f, row, Today);
        EXPECT_FALSE(e);
        EXPECT_EQ(e.error.kind, c.kind) << str(e.error.describe());
        EXPECT_EQ(e.error.position, c.position);
    }
}

// The value: every digit of an exact one that ends, an inexact one as the
// decimal it holds, marked "~".
std::string exact(const Evaluation& e)
{
    if (!e)
        return "error: " + str(e.error.describe());
    // Reads the value as a number without looking at its type, so callers must hand in a number or
    // a failure. The mark keeps an inexact value from matching an exact one with the same digits.
    const Number& n = e.value->number();
    return n.isExact() ? str(n.toString()) : str(n.approximate()->toString()) + "~";
}

TEST(FormulaEvaluate, ArithmeticIsExactAndRoundsOnlyWhenAsked)
{
    const FormulaContext context = testdata::category();
    PayrollRow row;
    // 5000 and 20.5 feed the salary formulas. Item 11 is a 19-digit card number kept as text, more
    // digits than a double can hold, so val() shows any loss in its last digits.
    row.items = {{7, QVariant(5000.0)}, {14, QVariant(u"20.5"_s)}, {11, u"6222021234567890123"_s}};
    // Expected values that do not end as decimals are given as fractions: 20.5/21.75*5000 =
    // 102500/21.75 = 410000/87.
    const auto fraction = [](qint64 n, qint64 d) { return Number::fromFraction({n, d}); };
    // Dereferences the parse result unchecked, so each literal passed in must be a well-formed
    // number.
    const auto decimal = [](const char* t) { return *Number::fromText(QString::fromLatin1(t)); };
    const struct
    {
        const char16_t* formula;
        Number expected;
    } cases[] = {
        // 天数/21.75*基本工资: four decimals after the division gave 4712.50.
        {u"天数/21.75*基本工资", fraction(410000, 87)},
        {u"1/3", fraction(1, 3)},
        {u"-2/3", fraction(-2, 3)},
        // A quotient multiplied back is the number it came from.
        {u"1/3*3", decimal("1")},
        {u"基本工资/30*30-基本工资", decimal("0")},
        {u"int(基本工资/21.75*21.75-基本工资)", decimal("0")},
        {u"iff(基本工资-基本工资/30*30>0,0,200)", decimal("200")},
        {u"基本工资/7/11/13*1001", decimal("5000")},
        {u"0.0005*0.5", decimal("0.00025")},
        // A literal is taken as written, six decimals and more.
        {u"基本工资*0.123456", decimal("617.28")},
        {u"0.1234567890123", decimal("0.1234567890123")},
        // round(): half away from zero, places beyond four, none beyond eighteen.
        {u"round(2.675, 2)", decimal("2.68")},
        {u"round(-2.675, 2)", decimal("-2.68")},
        {u"round(0.1234565, 6)", decimal("0.123457")},
        {u"round(2.5) - round(-2.5)", decimal("6")},
        {u"round(1/3, 40)", decimal("0.333333333333333333")},
        {u"round(2/3, 2)", decimal("0.67")},
        {u"int(-2.5)", decimal("-3")},
        {u"int(2.99)", decimal("2")},
        {u"int(-1/3)", decimal("-1")},
        // Every digit of a card number, and values past 36 digits.
        {u"val(备注)-int(val(备注)/100)*100", decimal("23")},
        {u"val(备注)*1000000000000000000000-val(备注)*1000000000000000000000+1", decimal("1")},
        {u"val(\"12.345678\")", decimal("12.345678")},
        // A root that comes out exact is exact.
        {u"sqr(0.0004)", decimal("0.02")},
        {u"sqr(1/9)*3", decimal("1")},
        {u"exp(0)", decimal("1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(str(c.formula));
        const Formula f = Formula::check(q(c.formula), context);
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        const Evaluation e = evaluate(f, row, Today);
        ASSERT_TRUE(e) << str(e.error.describe());
        // Equality alone is not enough for this table: the result must also be marked exact, so a
        // right-looking value reached through an approximation is caught.
        EXPECT_TRUE(e.value->number().isExact());
        EXPECT_EQ(e.value->number(), c.expected) << exact(e) << " against " << str(c.expected.toString());
    }

    // A root or an exponential that is not exact holds about 18 digits, and
    // is judged at 15: a sum keeps no digit below its larger operand's 15th.
    const struct
    {
        const char16_t* formula;
        // In the notation of exact(), with "~" for an inexact value, or in brackets where the
        // formula gives a text.
        const char* expected;
    } inexact[] = {
        {u"sqr(2)", "1.414213562373095049~"},
        {u"int(sqr(基本工资)*sqr(基本工资)-基本工资)", "0"},
        {u"iff(sqr(2)*sqr(2)=2,1,0)", "1"},
        {u"round(sqr(2), 40)", "1.4142135623731"},
        {u"str(sqr(2)*sqr(2)-2)", "[0]"},
    };
    for (const auto& c : inexact) {
        SCOPED_TRACE(str(c.formula));
        const Evaluation e = evaluate(Formula::check(q(c.formula), context), row, Today);
        // Only a successful text is put in brackets here. Numbers and failures go to exact(),
        // which would misread a text as a number. For round(sqr(2), 40), 1.414213562373095049 is
        // first cut to 15 digits, 1.41421356237310, which prints as 1.4142135623731.
        EXPECT_EQ(e && e.value->type() == ValueType::Text ? str(u'[' + e.value->text() + u']') : exact(e),
                  c.expected);
    }
    // e to 20 significant digits and more.
    const Formula e = Formula::check(u"exp(1)"_s, context);
    // Compares a prefix only: 21 characters are the leading digit, the point and 19 decimals, so
    // further digits and the "~" do not matter.
    EXPECT_EQ(exact(evaluate(e, row, Today)).substr(0, 21), "2.7182818284590452353");
    const Formula inverse = Formula::check(u"exp(-2)"_s, context);
    EXPECT_EQ(exact(evaluate(inverse, row, Today)).substr(0, 20), "0.135335283236612692");
    // str() keeps its four decimals.
    const Formula s = Formula::check(u"str(2/3)"_s, context);
    EXPECT_EQ(shown(evaluate(s, row, Today)), "[0.6667]");
}

TEST(FormulaEvaluate, CompiledFormulasReadSlotsAndAgreeWithTheEvaluator)
{
    const FormulaContext context = testdata::category();
    // Slots: 基本工资 (7) at 0, 天数 (14) at 2, 备注 (11) at 1.
    const auto slotOf = [](int id) { return id == 7 ? 0 : id == 11 ? 1 : id == 14 ? 2 : -1; };
    // Numbers and texts share one slot numbering. Slot 1 is the text 备注, so its number stays at
    // the default, just as slots 0 and 2 have empty texts.
    const wj::money::Decimal numbers[] = {*wj::money::Decimal::fromText(u"5000"), {},
                                          *wj::money::Decimal::fromText(u"20.5")};
    const QString texts[] = {{}, u"病假"_s, {}};
    SlotRow slots;
    slots.numbers = numbers;
    slots.texts = texts;
    slots.personCategoryId = 2;
    // The same data for the tree evaluator, keyed by item id instead of slot. Any value changed in
    // one of the two rows must be changed in the other, or the comparison loses its meaning.
    PayrollRow row;
    row.items = {{7, u"5000"_s}, {11, u"病假"_s}, {14, u"20.5"_s}};
    row.personCategoryId = 2;
    for (const char16_t* text : {u"天数/21.75*基本工资", u"iff(人员类别=\"干部\",基本工资*0.1,200)",
                                 u"iff(备注=\"病假\",-天数,天数)", u"备注+\"!\""}) {
        SCOPED_TRACE(str(text));
        const Formula f = Formula::check(q(text), context);
        ASSERT_TRUE(f.isValid()) << str(f.error().describe());
        const auto compiled = CompiledFormula::compile(f, slotOf);
        ASSERT_TRUE(compiled);
        // shown() rounds numbers to four decimals, so agreement here is to that precision; the
        // next test compares through exact().
        EXPECT_EQ(shown(compiled->evaluate(slots, Today)), shown(evaluate(f, row, Today)));
    }
    // A name the layout has no slot for, and LSSJ, are refused when compiling.
    FormulaError error;
    // slotOf returns -1 for 奖金 (9), and compile() answers with an empty result and fills in the
    // error. The formula itself is valid, so the refusal comes from the slot layout.
    EXPECT_FALSE(CompiledFormula::compile(Formula::check(u"奖金+1"_s, context), slotOf, &error));
    EXPECT_EQ(error.kind, ErrorKind::UnknownName);
    EXPECT_FALSE(CompiledFormula::compile(Formula::check(u"LSSJ(001,2005,002,1,3,\"基本工资\")"_s, context), slotOf,
                                          &error));
    // The kind differs from the tree evaluator's, which accepts the call and reports NotAvailable
    // when it runs.
    EXPECT_EQ(error.kind, ErrorKind::UnknownFunction);
    // A division by zero fails the row, not the program.
    const auto zero = CompiledFormula::compile(Formula::check(u"基本工资/(天数-20.5)"_s, context), slotOf);
    // Compiling succeeds because the divisor depends on the row: 天数-20.5 is 0 only for the 20.5
    // stored in slot 2.
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->evaluate(slots, Today).error.kind, ErrorKind::DivisionByZero);
}

// Number formulas run as flattened steps: every construct they take, on rows
// with and without department, category and values, gives what the tree
// gives, failures included with their kind and place.
TEST(FormulaEvaluate, CompiledNumberFormulasAgreeWithTheTreeOnEveryConstruct)
{
    const FormulaContext context = testdata::category();
    // Slots by id: 基本工资 7, 岗位工资 8, 奖金 9, 扣款 13, 天数 14, 备注 11.
    const QList<int> ids = {7, 8, 9, 13, 14, 11};
    const auto slotOf = [&](int id) { return int(ids.indexOf(id)); };
    struct Row
    {
        const char* values[5]; // 基本工资, 岗位工资, 奖金, 扣款, 天数; nullptr: Null
        std::optional<int> category;
        QString department;
    };
    // The rows are chosen to drive the formulas down different branches. 扣款 is 0, 3 and -7, so
    // 基本工资/扣款 fails on the first row only; the second row lacks category and department, and its
    // large 奖金 is cubed by one formula.
    const Row rows[] = {
        {{"5000", "-1234.565", "0.5", "0", "20.5"}, 2, u"0201"_s},
        {{"-2.5", nullptr, "999999999999999999", "3", "0"}, std::nullopt, QString()},
        {{"1666.67", "0.005", "-0.5", "-7", "21.75"}, 3, u"0101"_s},
    };
    const char16_t* formulas[] = {
        u"天数/21.75*基本工资",
        u"-基本工资+岗位工资*2-奖金/4",
        u"iff(人员类别=\"工人\",200,基本工资*0.1)",
        u"iff(人员类别<>\"工人\" and 部门=\"办公室\",1,iff(部门>\"销售一部\" or 扣款<0,2,3))",
        u"iff(扣款=0 or 基本工资/扣款>1, 1, 0)",
        u"iff(扣款<>0 and 基本工资/扣款>1, 1, 0)",
        u"iff(基本工资, 奖金, 岗位工资)",
        u"iff(基本工资>=岗位工资 and 奖金<=扣款 or 天数<>0, abs(岗位工资), int(岗位工资))",
        u"round(岗位工资, 2)+round(奖金)+round(基本工资/3, 天数/10)+round(岗位工资, -1)",
        u"int(奖金)-int(-奖金)+abs(-扣款)",
        u"基本工资/扣款",
        u"奖金*奖金*奖金",
        u"round(奖金*奖金, 40)",
        u"((((基本工资+1)*2+3)*4+5)*6+7)/((扣款+1)*(天数+2))",
        u"len(备注)+基本工资",
        u"day()+基本工资",
    };
    for (const Row& r : rows) {
        wj::money::Decimal numbers[6];
        PayrollRow tree;
        for (int c = 0; c < 5; ++c) {
            // A Null is left out on both sides: the slot keeps its default Decimal and the tree
            // row gets no entry. The two must still agree, so the default has to count as 0.
            if (r.values[c]) {
                numbers[c] = *wj::money::Decimal::fromText(QString::fromLatin1(r.values[c]));
                tree.items.insert(ids[c], QString::fromLatin1(r.values[c]));
            }
        }
        const QString texts[6] = {{}, {}, {}, {}, {}, u"病假"_s};
        tree.items.insert(11, texts[5]);
        tree.personCategoryId = r.category;
        tree.departmentCode = r.department;
        SlotRow slots;
        slots.numbers = numbers;
        slots.texts = texts;
        slots.personCategoryId = r.category;
        // A row without a department is told by a null QString, and the slot row needs the
        // separate flag to say so.
        slots.hasDepartment = !r.department.isNull();
        slots.departmentCode = r.department;
        for (const char16_t* text : formulas) {
            // values[0] is appended to a std::string, so the first value of a row must not be
            // nullptr.
            SCOPED_TRACE(str(text) + " on " + r.values[0]);
            const Formula f = Formula::check(q(text), context);
            ASSERT_TRUE(f.isValid()) << str(f.error().describe());
            const auto compiled = CompiledFormula::compile(f, slotOf);
            ASSERT_TRUE(compiled);
            const Evaluation fast = compiled->evaluate(slots, Today);
            const Evaluation slow = evaluate(f, tree, Today);
            // As text this covers digits, the exactness mark and the error description at once. It
            // requires formulas that give numbers, since exact() reads nothing else.
            EXPECT_EQ(exact(fast), exact(slow));
            EXPECT_EQ(fast.error.kind, slow.error.kind);
            EXPECT_EQ(fast.error.position, slow.error.position);
        }
    }
}

} // namespace
