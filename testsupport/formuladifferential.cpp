/*
 * Draws random payroll formulas and checks the figures that three ways of running them store
 * against a reference. FormulaGenerator builds a tree by mutual recursion of number, text and
 * condition; FormulaMonth holds a month of 14 persons both in the database and as m_rows.
 * differenceFromReference writes the tree as text, runs it through calculated, replaced and
 * replacedRowByRow, and compares the stored column 结果 row by row with formulaFigure's answer for
 * the tree. The ways share that column, so each clears it first. A FormulaMonth whose set-up left
 * an error must not be run, since m_data may be missing.
 */
#include "testsupport/formuladifferential.h"

#include "payroll/calcengine.h"
#include "payroll/calcstore.h"
#include "payroll/datareplace.h"
#include "payroll/datareplacestore.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/formula/evaluator.h"
#include "platform/money/decimal.h"
#include "testsupport/payrollmonthbuilder.h"
#include "testsupport/rowbyrowreplace.h"

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

namespace {

using Kind = FormulaNode::Kind;

// The first item matters: operand gives it most of its draws.
const char16_t* const kNumberItems[] = {u"基本工资", u"出勤天数", u"奖金", u"天数"};
const char16_t* const kTextItems[] = {u"备注", u"编号"};
const char16_t* const kNumbers[] = {u"0",     u"1",     u"2",    u"3",    u"7",      u"10",
                                    u"22",    u"30",    u"100",  u"1000", u"0.5",    u"0.01",
                                    u"21.75", u"1.005", u"0.07", u"0.57", u"2.9999", u"12345678.9",
                                    u"1.05",  u"0.005", u"1.5"};
// What clerks divide by: days of a month, 21.75 working days, rates; the
// item last, as it is 0 on some rows (which refuses the month).
const char16_t* const kDivisors[] = {u"30", u"21.75", u"22", u"7",    u"1.005", u"0.07",
                                     u"3",  u"1.05",  u"12", u"0.57", u"出勤天数"};
const char16_t* const kTexts[] = {
    u"",           u"abc",        u"110101199003071234", u"0.9999999999999999",
    u" 12.50 ",    u"Ab中文",     u"2024-03-15",         u"-1.5e1x"};
// ID and card numbers, the widest amount as text.
const char16_t* const kLongDigits[] = {u"6222021234567890123", u"110101199003071234", u"999999999999999999",
                                       u"123456789012345", u"-6222021234567890123", u"9999999999999.99"};
const char16_t* const kComparisons[] = {u"=", u"<>", u"<", u">", u"<=", u">="};

// i is not checked; callers keep it inside the list by drawing it with pick or, in divisor, by
// taking the last index.
template<std::size_t N> QString oneOf(const char16_t* const (&list)[N], int i)
{
    return QString::fromUtf16(list[i]);
}

FormulaNode op(Kind kind, FormulaNode a, FormulaNode b)
{
    return FormulaNode::binary(kind, std::move(a), std::move(b));
}

// The vector is filled by push_back because the elements of an initializer list are const and
// would be copied, whole subtree and all.
FormulaNode call(const QString& name, FormulaNode a)
{
    std::vector<FormulaNode> args;
    args.push_back(std::move(a));
    return FormulaNode::call(name, std::move(args));
}

FormulaNode call(const QString& name, FormulaNode a, FormulaNode b, FormulaNode c)
{
    std::vector<FormulaNode> args;
    args.push_back(std::move(a));
    args.push_back(std::move(b));
    args.push_back(std::move(c));
    return FormulaNode::call(name, std::move(args));
}

// The number travels as text, so 21.75 or 1.005 enters the tree as written, without passing
// through a double.
FormulaNode literal(const QString& n)
{
    return FormulaNode::number(n);
}

FormulaNode compare(FormulaNode a, const QString& how, FormulaNode b)
{
    return FormulaNode::binary(Kind::Compare, std::move(a), std::move(b), how);
}

// The flag marks the two text items. Their names are repeated in kTextItems, textItems(),
// firstRefusedRow and the FormulaMonth constructor, so a new text item has to be entered in each
// of them.
FormulaNode item(const QString& name)
{
    return FormulaNode::item(name, name == u"备注" || name == u"编号");
}

// The depth next() starts from. Each level passes a smaller one down, and at 0 or below the draws
// are cut to the first few kinds, which end the recursion.
constexpr int kDepth = 4;

} // namespace

FormulaGenerator::FormulaGenerator(quint32 seed)
    : m_random(seed)
{}

// Uniform over 0 to n - 1; n must be at least 1. The standard leaves the distribution's algorithm
// to the library, so a seed repeats its formulas within one standard library but may not across
// two.
int FormulaGenerator::pick(int n)
{
    return int(std::uniform_int_distribution<int>(0, n - 1)(m_random));
}

bool FormulaGenerator::chance(int percent)
{
    return pick(100) < percent;
}

// A text that opens with a digit, a minus or a point is put in parentheses; one that opens with an
// item or function name is left as it is. differenceFromReference runs this same text, so the
// length next() measures includes the parentheses.
QString FormulaGenerator::written(const FormulaNode& formula)
{
    const QString f = render(formula);
    if (f.front().isDigit() || f.front() == u'-' || f.front() == u'.')
        return u'(' + f + u')';
    return f;
}

FormulaNode FormulaGenerator::next()
{
    for (;;) {
        // At two bytes a character, 189 characters count 378 and pass; 190 count 380, and the
        // formula is thrown away for a new draw.
        FormulaNode f = number(kDepth);
        // Well below the 400 bytes a stored formula may have.
        if (written(f).size() * 2 < 380)
            return f;
    }
}

FormulaNode FormulaGenerator::divisor()
{
    // Mostly a literal: the item is 0 on some rows.
    const int n = int(std::size(kDivisors));
    // The list has 11 entries: pick(n - 1) chooses among the ten literals, and index 10 is the
    // item, taken in 15 of 100 draws.
    const QString d = oneOf(kDivisors, chance(85) ? pick(n - 1) : n - 1);
    return d == u"出勤天数" ? item(d) : literal(d);
}

FormulaNode FormulaGenerator::longDigits()
{
    if (chance(40))
        return item(oneOf(kTextItems, pick(std::size(kTextItems))));
    return FormulaNode::textLiteral(oneOf(kLongDigits, pick(std::size(kLongDigits))));
}

FormulaNode FormulaGenerator::operand(int depth)
{
    // At depth 0 just the three leaves are drawn; above it 3 and 4 both fall to default, so two
    // draws in five go deeper.
    switch (depth <= 0 ? pick(3) : pick(5)) {
    case 0:
        // The first item comes directly from 70 draws in 100 and from a quarter of the other 30,
        // 77.5 together.
        return item(oneOf(kNumberItems, chance(70) ? 0 : pick(std::size(kNumberItems))));
    case 1:
        return call(u"val"_s, longDigits());
    case 2:
        return literal(oneOf(kNumbers, pick(std::size(kNumbers))));
    default:
        return number(depth - 1);
    }
}

FormulaNode FormulaGenerator::number(int depth)
{
    // Has to equal the number of kinds below, 26 and 27 being the default; a case numbered 28
    // would not be drawn until this grows.
    const int kinds = 28;
    const int kind = depth <= 0 ? pick(3) : pick(kinds);
    const int d = depth - 1;
    switch (kind) {
    case 0:
        return item(oneOf(kNumberItems, pick(std::size(kNumberItems))));
    case 1:
        return literal(oneOf(kNumbers, pick(std::size(kNumbers))));
    case 2: {
        const QString f = chance(50) ? u"len"_s : u"val"_s;
        // text(0) gives a leaf, so this kind can also be drawn at depth 0 without going on.
        return call(f, text(0));
    }
    case 3:
    case 4: {
        static const Kind ops[] = {Kind::Add, Kind::Subtract, Kind::Multiply, Kind::Divide};
        const Kind k = ops[pick(4)];
        // The left side is drawn into a local first: C++ does not fix the order in which arguments
        // are evaluated, and two draws in one call could give different formulas for the same
        // seed. The other cases with two drawn operands do the same.
        FormulaNode left = number(d);
        return op(k, std::move(left), k == Kind::Divide && chance(70) ? divisor() : number(d));
    }
    case 5:
    case 6: {
        // A day's pay times the days: x / d * d.
        const FormulaNode by = divisor();
        // by is one drawn divisor copied into both places, so x is divided and multiplied by the
        // same number. 1000 / 30 has no finite decimal form, and what its rounding loses can show
        // in the product.
        FormulaNode x = number(d);
        return op(Kind::Multiply, op(Kind::Divide, std::move(x), by), by);
    }
    case 7: {
        // The same subtree b is compared with 0 and divided by, so a row where b is 0 selects the
        // literal 0. This shows whether a way lets a division in the branch not selected refuse
        // the row.
        const FormulaNode b = number(d);
        FormulaNode cond = compare(b, u"<>"_s, literal(u"0"_s));
        FormulaNode quotient = op(Kind::Divide, number(d), b);
        return call(u"iff"_s, std::move(cond), std::move(quotient), literal(u"0"_s));
    }
    case 8:
        return {Kind::Negate, {}, {}, {number(d)}};
    case 9:
        return call(u"int"_s, number(d));
    case 10:
        return call(u"abs"_s, number(d));
    case 11: {
        FormulaNode x = number(d);
        if (chance(50))
            return call(u"round"_s, std::move(x));
        std::vector<FormulaNode> args;
        args.push_back(std::move(x));
        // The digits are 0 to 4 in 70 draws of 100, otherwise a drawn expression, which may turn
        // out negative, fractional or large.
        args.push_back(chance(70) ? literal(QString::number(pick(5))) : number(d - 1));
        return FormulaNode::call(u"round"_s, std::move(args));
    }
    case 12:
        // abs keeps a negative operand from sqr in 70 draws of 100; the rest can let one through.
        return chance(70) ? call(u"sqr"_s, call(u"abs"_s, number(d))) : call(u"sqr"_s, number(d));
    case 13:
        // A pay of 4500 becomes exp(4.5); undivided, exp(4500) is far beyond the range of a
        // double.
        return chance(70) ? call(u"exp"_s, op(Kind::Divide, number(d), literal(u"1000"_s)))
                          : call(u"exp"_s, number(d));
    case 14:
    case 15: {
        FormulaNode c = condition(d);
        FormulaNode a = number(d);
        return call(u"iff"_s, std::move(c), std::move(a), number(d));
    }
    case 16: {
        const QString f = chance(50) ? u"len"_s : u"val"_s;
        return call(f, text(d));
    }
    case 17: {
        static const QString parts[] = {u"year"_s, u"month"_s, u"day"_s};
        const QString& part = parts[pick(3)];
        if (chance(30))
            return FormulaNode::call(part, {});
        return call(part, text(d));
    }
    case 18: {
        // The last digit, as of an ID number held in a text item.
        const FormulaNode x = chance(60) ? call(u"val"_s, chance(50) ? text(0) : longDigits()) : number(d);
        // 110101199003071234 less 11010119900307123 * 10 leaves 4. The number has 18 digits, more
        // than a double is sure to hold, so arithmetic in doubles can lose that digit.
        return op(Kind::Subtract, x,
                  op(Kind::Multiply, call(u"int"_s, op(Kind::Divide, x, literal(u"10"_s))), literal(u"10"_s)));
    }
    case 19:
        return call(u"int"_s, call(u"val"_s, text(d)));
    case 20: {
        // x / d * e - x * e / d
        const FormulaNode x = operand(d);
        const FormulaNode by = divisor();
        // The two terms are equal in exact arithmetic, so a figure other than 0 comes from
        // rounding, as in 1000 / 30 * 7 against 1000 * 7 / 30. operand(0) keeps e a leaf and the
        // formula short, since x, by and e are each written twice.
        const FormulaNode e = operand(0);
        return op(Kind::Subtract, op(Kind::Multiply, op(Kind::Divide, x, by), e),
                  op(Kind::Divide, op(Kind::Multiply, x, e), by));
    }
    case 21: {
        // x - x / d * d, or int(x / d * e - x)
        const FormulaNode x = operand(d);
        const FormulaNode by = divisor();
        if (chance(50))
            return op(Kind::Subtract, x, op(Kind::Multiply, op(Kind::Divide, x, by), by));
        // When e is the divisor itself, the argument is 0 in exact arithmetic, and what int() sees
        // is the rounding error alone.
        const FormulaNode e = chance(50) ? by : operand(0);
        return call(u"int"_s, op(Kind::Subtract, op(Kind::Multiply, op(Kind::Divide, x, by), e), x));
    }
    case 22: {
        // iff(x - x / d * d > 0, …): a bonus decided by a residue.
        const FormulaNode x = operand(d);
        const FormulaNode by = divisor();
        FormulaNode residue = op(Kind::Subtract, x, op(Kind::Multiply, op(Kind::Divide, x, by), by));
        FormulaNode c = compare(std::move(residue), oneOf(kComparisons, pick(std::size(kComparisons))),
                                literal(u"0"_s));
        FormulaNode a = number(d);
        return call(u"iff"_s, std::move(c), std::move(a), number(d));
    }
    case 23: {
        // Chains of divisions, multiplied back or not.
        FormulaNode x = operand(d);
        const FormulaNode first = divisor();
        const FormulaNode second = divisor();
        FormulaNode q = op(Kind::Divide, op(Kind::Divide, std::move(x), first), second);
        if (chance(50))
            return q;
        // Multiplied back in reverse order, second before first: x / 21.75 / 7 * 7 * 21.75 is x
        // again but for rounding.
        return op(Kind::Multiply, op(Kind::Multiply, std::move(q), second), first);
    }
    case 24: {
        // The last digits of a long digit text.
        const FormulaNode v = call(u"val"_s, longDigits());
        const QString by = chance(50) ? u"100"_s : u"10"_s;
        // From 6222021234567890123 this leaves 23 with 100 and 3 with 10.
        return op(Kind::Subtract, v,
                  op(Kind::Multiply, call(u"int"_s, op(Kind::Divide, v, literal(by))), literal(by)));
    }
    case 25: {
        // A long number times a rate, its last digit; through a rate back and by 7.
        const FormulaNode v = call(u"val"_s, longDigits());
        if (chance(50)) {
            // 110101199003071234 * 1.05 is 115606258953224795.7, so the difference below is 5.7:
            // the last whole digit and the decimal after it.
            const FormulaNode scaled = op(Kind::Multiply, v, literal(u"1.05"_s));
            return op(Kind::Subtract, scaled,
                      op(Kind::Multiply, call(u"int"_s, op(Kind::Divide, scaled, literal(u"10"_s))),
                         literal(u"10"_s)));
        }
        // back equals v in exact arithmetic, and so does back / 7 * 7; the difference holds just
        // what the two quotients lost.
        const FormulaNode back =
            op(Kind::Multiply, op(Kind::Divide, v, literal(u"1.005"_s)), literal(u"1.005"_s));
        return op(Kind::Subtract, v,
                  op(Kind::Multiply, op(Kind::Divide, back, literal(u"7"_s)), literal(u"7"_s)));
    }
    default: {
        FormulaNode a = number(d);
        const Kind k = chance(50) ? Kind::Multiply : Kind::Add;
        return op(k, std::move(a), number(d));
    }
    }
}

FormulaNode FormulaGenerator::text(int depth)
{
    const int kind = depth <= 0 ? pick(3) : pick(10);
    const int d = depth - 1;
    switch (kind) {
    case 0:
        return item(oneOf(kTextItems, pick(std::size(kTextItems))));
    case 1:
        return FormulaNode::textLiteral(oneOf(kTexts, pick(std::size(kTexts))));
    case 2:
        return longDigits();
    case 3:
        return call(u"str"_s, number(d));
    case 4: {
        FormulaNode t = text(d);
        // Nothing ties the start to the text's length: it may be 0, negative, fractional or past
        // the end, and the length drawn below may be 0.
        FormulaNode start = number(d - 1);
        return call(u"substr"_s, std::move(t), std::move(start),
                    chance(70) ? literal(QString::number(pick(6))) : call(u"abs"_s, number(d - 1)));
    }
    case 5:
        return call(u"trim"_s, text(d));
    case 6: {
        const QString f = chance(50) ? u"lower"_s : u"upper"_s;
        return call(f, text(d));
    }
    case 7:
    case 8: {
        FormulaNode a = text(d);
        return op(Kind::Add, std::move(a), text(d));
    }
    default: {
        FormulaNode c = condition(d);
        FormulaNode a = text(d);
        return call(u"iff"_s, std::move(c), std::move(a), text(d));
    }
    }
}

FormulaNode FormulaGenerator::condition(int depth)
{
    const int kind = depth <= 0 ? pick(2) : pick(8);
    const int d = depth - 1;
    // Drawn before the switch even when the kind makes no use of it; moving it would change the
    // sequence of draws and with it the formulas a seed gives.
    const QString how = oneOf(kComparisons, pick(std::size(kComparisons)));
    switch (kind) {
    case 0:
    case 2:
    case 3: {
        // At depth 0 this passes -1 down, which number treats like 0, so both sides are leaves.
        FormulaNode a = number(d);
        return compare(std::move(a), how, number(d));
    }
    case 1:
        // These nodes carry the name of the department or category, not its code, and the names
        // have to match those the FormulaMonth constructor sets up.
        return chance(50) ? FormulaNode{Kind::Department, u"办公室"_s, u"="_s, {}}
                          : FormulaNode{Kind::Category, u"工人"_s, u"<>"_s, {}};
    case 4: {
        FormulaNode a = text(d);
        return compare(std::move(a), how, text(d));
    }
    case 5:
    case 6: {
        FormulaNode a = condition(d);
        return op(kind == 5 ? Kind::And : Kind::Or, std::move(a), condition(d));
    }
    default:
        // A number is true when it is not 0.
        return number(d);
    }
}

namespace {

struct Person
{
    const char16_t* number;
    const char16_t* department;
    int category;
    // In order, the values of 基本工资, 出勤天数, 奖金, 天数, 备注 and 编号.
    QVariant pay, days, bonus, count, note, code;
};

// Text rather than a double, so that an amount such as 9999999999999.99 is handed over digit by
// digit.
QVariant amount(const char* text)
{
    return QString::fromLatin1(text);
}

const QVariant Null;

// The quotients clerks take: a month's pay by its days (1000 / 30, 4500 /
// 21.75 …), a negative one by 0.07, 200 by 1.005; long digit texts as val()
// reads them: an 18-digit ID number, 19-digit card numbers; the widest
// amounts, positive and negative.
QList<Person> persons()
{
    // Keep the numbers ascending: storedResults sorts by cPsn_Num, and differenceFromReference
    // pairs its lines with m_rows by position. P10 has 0 and P11 Null for 出勤天数, the item that also
    // serves as a divisor.
    return {
        {u"P01", u"01", 1, 1000, 30, 0, 30, u"110101199003071234"_s, u"0.9999999999999999"_s},
        {u"P02", u"02", 2, 4500, amount("21.75"), amount("200.5"), 22, u"0.9999999999999999"_s, u"12.5abc"_s},
        {u"P03", u"01", 2, 5000, amount("21.75"), amount("-12.34"), 7, u""_s, u" -1.5e1x"_s},
        {u"P04", u"02", 1, 6000, 22, Null, 0, Null, u"2024-03-15"_s},
        {u"P05", u"01", 1, 8000, amount("21.75"), amount("0.07"), 1, u"12.5abc"_s, u"110101199003071234"_s},
        {u"P06", u"02", 2, 10, 7, amount("1.01"), 3, u"Ab中文"_s, u""_s},
        {u"P07", u"01", 1, 200, 1, amount("99.99"), 2, u" 12.50 "_s, u"abc"_s},
        {u"P08", u"02", 2, -20, amount("0.07"), -300, -11, u"-0.5"_s, Null},
        {u"P09", u"01", 1, 300, amount("0.57"), amount("170.99"), 30, u"3.141592653589793238"_s,
         u"2024-02-30"_s},
        {u"P10", u"02", 1, 0, 0, 0, 0, u"0"_s, u"0"_s},
        {u"P11", u"01", 2, Null, Null, Null, Null, Null, Null},
        {u"P12", u"02", 1, amount("123456.78"), 3, amount("-0.01"), 12, u"999999999999999999"_s, u"1e5"_s},
        {u"P13", u"01", 2, amount("9999999999999.99"), 22, amount("-9999999999999.99"), 1,
         u"6222021234567890123"_s, u"-6222021234567890123"_s},
        {u"P14", u"02", 1, amount("-9999999999999.99"), amount("21.75"), amount("9999999999999.98"), 5,
         u"123456789012345"_s, u"6222021234567890123"_s},
    };
}

// Null shows as "-", apart from a stored 0; a value that does not read as a decimal keeps its text
// behind a "?".
QString shown(const QVariant& v)
{
    if (v.isNull())
        return u"-"_s;
    const std::optional<money::Decimal> d = money::Decimal::fromVariant(v);
    return d ? d->toString(2) : u"?"_s + v.toString();
}

} // namespace

// Enters each person twice, through the builder into the database and into m_rows for the
// reference, from the same values. The two copies have to stay equal, or the comparison would
// report the data and not the formula.
FormulaMonth::FormulaMonth(db::SuiteDatabase& db)
    : m_db(db)
{
    PayrollMonthBuilder b(db);
    b.category(u"001"_s).month(2024, 3).lastClosed(2024, 2);
    b.department(u"01"_s, u"办公室"_s).department(u"02"_s, u"销售部"_s);
    b.personCategory(1, u"工人"_s).personCategory(2, u"干部"_s);
    b.number(u"基本工资"_s, 2, 18).number(u"出勤天数"_s, 2).number(u"奖金"_s, 2, 18).number(u"天数"_s, 0);
    b.text(u"备注"_s).text(u"编号"_s);
    b.number(u"结果"_s, 2, 18);
    for (const Person& p : persons()) {
        const QString n = QString::fromUtf16(p.number);
        b.person(n, n, QString::fromUtf16(p.department), p.category,
                 {{u"基本工资"_s, p.pay},
                  {u"出勤天数"_s, p.days},
                  {u"奖金"_s, p.bonus},
                  {u"天数"_s, p.count},
                  {u"备注"_s, p.note},
                  {u"编号"_s, p.code}});
        // The reference row has department and category by name, where the builder is given the
        // codes. The choice is two-way, so a third department or category would need its own name
        // here.
        m_rows.append({n,
                       QString::fromUtf16(p.department) == u"01" ? u"办公室"_s : u"销售部"_s,
                       p.category == 1 ? u"工人"_s : u"干部"_s,
                       {{u"基本工资"_s, p.pay},
                        {u"出勤天数"_s, p.days},
                        {u"奖金"_s, p.bonus},
                        {u"天数"_s, p.count},
                        {u"备注"_s, p.note},
                        {u"编号"_s, p.code}}});
    }
    // After a failure here m_items is empty and m_data null, so the caller has to look at the
    // error before running a formula.
    if (!b.ok()) {
        m_error = b.error();
        return;
    }
    for (const char16_t* name : {u"基本工资", u"出勤天数", u"奖金", u"天数", u"备注", u"编号", u"结果"})
        m_items.insert(QString::fromUtf16(name), b.itemId(QString::fromUtf16(name)));
    m_grade.cWjGradeNum = u"001"_s;
    m_grade.iLastMonth = 2;
    m_grade.iLastYear = 2024;
    m_login.giAccYear = 2024;
    m_login.giMonth = 3;
    // m_grade and m_login are filled before this because the window's context is made from them.
    m_data =
        std::make_unique<payroll::ChangeWindowData>(db, payroll::ChangeWindowContext::of(m_grade, m_login));
    if (const Status opened = m_data->OpenWindowData(); !opened.ok())
        m_error = opened.error().text();
}

FormulaMonth::~FormulaMonth() = default;

int FormulaMonth::itemId(const QString& name) const
{
    return m_items.value(name);
}

QSet<QString> FormulaMonth::textItems() const
{
    return {u"备注"_s, u"编号"_s};
}

// Changes the item in m_rows and in the table together, so the reference and the three ways read
// the same input. The rows in memory change first: after a false return the two may differ.
bool FormulaMonth::setEveryRow(const QString& item, const QVariant& value)
{
    for (ReferenceRow& row : m_rows)
        row.values.insert(item, value);
    return m_db
        .execute(u"UPDATE WA_WjData SET "_s + db::ident::itemColumn(itemId(item)) +
                     u" = ? WHERE cWjGradeNum = '001' AND iMonth = 3"_s,
                 {value})
        .ok;
}

bool FormulaMonth::setRow(const QString& person, const QString& item, const QVariant& value)
{
    // Past the kit's rounding of amounts on SQLite: another program's double stays as it came.
    const db::RoundedWrites raw(m_db, u"WA_WjData"_s);
    for (ReferenceRow& row : m_rows)
        if (row.person == person)
            row.values.insert(item, value);
    return m_db
        .execute(u"UPDATE WA_WjData SET "_s + db::ident::itemColumn(itemId(item)) +
                     u" = ? WHERE cWjGradeNum = '001' AND iMonth = 3 AND cPsn_Num = ?"_s,
                 {value, person})
        .ok;
}

bool FormulaMonth::clearResult()
{
    // Without this a figure left by the previous formula or the previous way could pass for this
    // one's.
    return setEveryRow(u"结果"_s, QVariant());
}

// Gives one line a person, such as "P01=33.33", sorted by person number, which is the order of
// m_rows. A failed read gives a single line with the error instead.
QStringList FormulaMonth::storedResults()
{
    QStringList out;
    // Every digit PostgreSQL's numeric holds, not a double's fifteen.
    db::RowReader rows(m_db, u"SELECT cPsn_Num, "_s + db::ident::itemColumn(itemId(u"结果"_s)) +
                                 u" FROM WA_WjData WHERE cWjGradeNum = '001' AND iMonth = 3 ORDER BY cPsn_Num"_s);
    while (rows.next())
        out << rows.value(0).toString() + u'=' + shown(rows.value(1));
    if (!rows.error().isEmpty())
        return {u"read failed: "_s + rows.error()};
    return out;
}

// Makes the formula the category's only one, for 结果, and runs the engine over the month. A set-up
// that fails is returned as a refusal carrying its message.
FormulaMonth::Outcome FormulaMonth::calculated(const QString& formula)
{
    Outcome out;
    payroll::CalcStore store(m_db, u"001"_s, 3);
    if (!m_db.execute(u"DELETE FROM WA_Formula WHERE cWjGradeNum = '001'"_s) ||
        !store.addFormulas({{itemId(u"结果"_s), formula}}).ok() || !clearResult())
        return {true, u"set-up failed: "_s + m_db.lastError(), {}};
    const payroll::CalcResult r =
        payroll::CalcEngine(m_db, {u"001"_s, 3, QDate::currentDate(), {}, {}}).CalculateByFormulas();
    out.refused = !r.ok;
    out.message = r.message ? r.message->text : QString();
    out.stored = storedResults();
    return out;
}

FormulaMonth::Outcome FormulaMonth::replaced(const QString& formula)
{
    Outcome out;
    if (!clearResult())
        return {true, u"set-up failed: "_s + m_db.lastError(), {}};
    payroll::DataReplace replace(m_db, m_grade, m_login, *m_data);
    // As the function wizard hands it over: quotes and all.
    const payroll::DataReplace::Outcome r =
        replace.replace({u"结果"_s, formula, {}, true}, [](const QString&) { return true; });
    // SelState 1 alone counts as stored; each other state is taken as a refusal.
    out.refused = r.SelState != 1;
    out.message = r.message;
    out.stored = storedResults();
    return out;
}

// Makes the same request as replaced() but has replaceRowByRow carry it out, which gives a second
// result for the same replacement to compare with.
FormulaMonth::Outcome FormulaMonth::replacedRowByRow(const QString& formula)
{
    Outcome out;
    if (!clearResult())
        return {true, u"set-up failed: "_s + m_db.lastError(), {}};
    const payroll::DataReplace::Outcome r =
        replaceRowByRow(m_db, m_grade, m_login, *m_data, {u"结果"_s, formula, {}, true});
    out.refused = r.SelState != 1;
    out.message = r.message;
    out.stored = storedResults();
    return out;
}

// Serves the message of a difference: reads the month's rows through the replace store and
// evaluates the checked formula on each in memory, to name the person and error behind a refusal.
// It stores nothing.
QString FormulaMonth::firstRefusedRow(const QString& formula)
{
    const payroll::DataReplaceStore store(m_db, u"001"_s, 3, m_data->gridQuery({}));
    formula::FormulaContext context;
    {
        QList<formula::ItemDef> items;
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            items.append({it.value(), it.key(),
                          it.key() == u"备注" || it.key() == u"编号" ? formula::ItemKind::Text
                                                                     : formula::ItemKind::Number,
                          2});
        context = formula::FormulaContext(items, {{1, u"工人"_s}, {2, u"干部"_s}},
                                          {{u"01"_s, u"办公室"_s}, {u"02"_s, u"销售部"_s}});
    }
    const formula::Formula checked = formula::Formula::check(formula, context);
    QString found;
    const Status read = store.readRows(
        m_items.values(), std::nullopt, [&](payroll::ReplaceRowKey&& key, formula::PayrollRow&& row) {
            // The callback cannot be left for good after the first refusal, so later rows are
            // passed over and the first one stays.
            if (!found.isEmpty())
                return;
            const formula::Evaluation e = formula::evaluate(checked, row, QDate::currentDate());
            if (!e)
                found = key.person + u" (" + e.error.describe() + u')';
        });
    if (!read.ok())
        return read.error().text();
    return found.isEmpty() ? u"no row the evaluator refuses"_s : found;
}

// The figure as it reads after a double's 15 significant digits: 33.33 stays, while
// 115606258953224795.70 becomes 1.15606258953225e+17 before storedFigure writes it. On PostgreSQL
// the figure comes back unchanged.
QString FormulaMonth::heldOnSqlite(const QString& figure) const
{
    if (!m_db.isSqlite())
        return figure;
    return storedFigure(QString::number(figure.toDouble(), 'g', 15));
}

// Returns nothing when the three ways agree with the reference, otherwise one text with the
// formula and what differs. The reference works on the tree and the ways on its written text, so a
// slip in writing or parsing shows as well.
std::optional<QString> FormulaMonth::differenceFromReference(const FormulaNode& tree)
{
    using Kind = ReferenceFigure::Kind;
    const QString formula = FormulaGenerator::written(tree);
    const QDate today = QDate::currentDate();
    QList<ReferenceFigure> expected;
    // Points into expected, so that list must not change once this is set.
    const ReferenceFigure* refusing = nullptr;
    bool inexact = false;
    for (const ReferenceRow& row : m_rows)
        expected << formulaFigure(tree, row, today);
    for (const ReferenceFigure& f : expected) {
        if (f.kind == Kind::Refused && !refusing)
            refusing = &f;
        inexact = inexact || f.kind == Kind::Inexact;
    }
    // One refused row decides for the whole month, then one inexact row; Stored means that each
    // row has a figure.
    m_lastExpected = refusing ? Kind::Refused : inexact ? Kind::Inexact : Kind::Stored;

    // The ways run in the order written, one after another on the same column; each outcome holds
    // its own copy of the figures before the next way clears them.
    const struct
    {
        QString name;
        Outcome outcome;
    } ways[] = {{u"计算"_s, calculated(formula)},
                {u"数据替换"_s, replaced(formula)},
                {u"数据替换 row by row"_s, replacedRowByRow(formula)}};
    // Takes what follows the first "=", so "P01=33.33" gives "33.33"; a way that refused answers
    // "refused" for each row.
    const auto figure = [](const Outcome& o, qsizetype row) {
        return o.refused ? u"refused"_s : o.stored.value(row).section(u'=', 1);
    };
    const QString named = u"formula "_s + formula + u": "_s;
    const auto refusals = [&] {
        QStringList out;
        for (const auto& way : ways)
            if (way.outcome.refused)
                out << way.name + u" refuses ("_s + way.outcome.message.trimmed() + u')';
        return out;
    };

    // One refused row means that no way may store anything. The messages are not compared, just
    // the fact of refusing.
    if (refusing) {
        QStringList storing;
        for (const auto& way : ways)
            if (!way.outcome.refused)
                storing << way.name + u" stores "_s + way.outcome.stored.join(u' ');
        if (storing.isEmpty())
            return std::nullopt;
        const qsizetype row = expected.indexOf(*refusing);
        return named + u"row "_s + m_rows[row].person + u": the reference "_s + refusing->shown() + u"; "_s +
               storing.join(u"; "_s);
    }

    // Row by row: where the reference has a figure, each way that stores has
    // it (and when every row has one, every way stores); elsewhere the ways agree.
    bool refusedAlike = true;
    for (const auto& way : ways)
        refusedAlike = refusedAlike && way.outcome.refused == ways[0].outcome.refused;
    QStringList differences;
    // With a figure for each row, a single refusal is a difference. With an inexact row the ways
    // may refuse, but then all three have to.
    if (!inexact && !refusals().isEmpty())
        differences << u"the reference stores "_s + [&] {
            QStringList figures;
            for (qsizetype i = 0; i < expected.size(); ++i)
                figures << m_rows[i].person + u'=' + expected[i].figure;
            return figures.join(u' ');
        }() + u"; "_s + refusals().join(u"; "_s) + u"; the evaluator refuses at row "_s + firstRefusedRow(formula);
    else if (!refusedAlike)
        differences << u"the ways refuse apart: "_s + refusals().join(u"; "_s);
    int rowsDiffering = 0;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const ReferenceFigure& e = expected[i];
        QStringList figures;
        bool differs = false;
        for (const auto& way : ways) {
            const QString f = figure(way.outcome, i);
            figures << way.name + u' ' + f;
            if (way.outcome.refused)
                continue;
            // A reference figure is missed only when f matches neither it nor its 15-digit form.
            // For an inexact row the first way is the measure, and if that one refused, a way that
            // stores differs from it.
            differs = differs || (e.kind == Kind::Stored ? f != e.figure && f != heldOnSqlite(e.figure)
                                                         : f != figure(ways[0].outcome, i));
        }
        if (!differs)
            continue;
        // Five differing rows give three described in full and then "5 rows in all", which keeps
        // the message readable.
        if (++rowsDiffering <= 3)
            differences << u"row "_s + m_rows[i].person + u": reference "_s + e.shown() + u", "_s +
                               figures.join(u", "_s);
    }
    if (rowsDiffering > 3)
        differences << QString::number(rowsDiffering) + u" rows in all"_s;
    if (differences.isEmpty())
        return std::nullopt;
    return named + differences.join(u"; "_s);
}

} // namespace wj::test
