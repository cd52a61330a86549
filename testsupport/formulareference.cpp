/*
 * Works out with exact fractions what a payroll formula should store, as a figure to compare other
 * computations with. A formula is a tree of nodes: one part writes a tree as text, a
 * recursive-descent parser reads text back into a tree, and an evaluator walks the tree for one
 * row of item values. Arithmetic runs on unlimited rationals, so nothing is rounded until a
 * function asks for it or the result is cut to two decimals. Evaluation stops by throwing one of
 * two private types, for a formula that refuses and for a value without an exact answer, and the
 * entry point turns both into kinds of figure.
 */
#include "testsupport/formulareference.h"

#include "platform/formula/textrules_p.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;
using boost::multiprecision::cpp_int;
using boost::multiprecision::cpp_rational;
namespace text = formula::detail;

namespace {

// ---- rendering --------------------------------------------------------------

QString binaryOperator(FormulaNode::Kind kind)
{
    // The blanks around the two words are needed: without them an item name and the word would run
    // together into one longer name when read back.
    switch (kind) {
    case FormulaNode::Kind::Add:
        return u"+"_s;
    case FormulaNode::Kind::Subtract:
        return u"-"_s;
    case FormulaNode::Kind::Multiply:
        return u"*"_s;
    case FormulaNode::Kind::Divide:
        return u"/"_s;
    case FormulaNode::Kind::And:
        return u" and "_s;
    case FormulaNode::Kind::Or:
        return u" or "_s;
    default:
        return {};
    }
}

// ---- parsing ------------------------------------------------------------------

class Parser
{
public:
    Parser(QStringView text, const QSet<QString>& textItems)
        : m_text(text)
        , m_textItems(textItems)
    {}

    // The whole text has to be used up. Something left over, such as the second operator in 1<2<3,
    // makes the parse fail rather than return the part read so far.
    std::optional<FormulaNode> formula()
    {
        std::optional<FormulaNode> f = orExpression();
        skipBlanks();
        if (!f || m_at != m_text.size())
            return std::nullopt;
        return f;
    }

private:
    void skipBlanks()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }
    // Moves past the token only when it matches. After a failed try only blanks have been skipped,
    // so callers can try one token after another from the same place.
    bool accept(QStringView token)
    {
        skipBlanks();
        if (!m_text.mid(m_at).startsWith(token))
            return false;
        m_at += token.size();
        return true;
    }
    static bool isNameCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
    QString name()
    {
        skipBlanks();
        const qsizetype start = m_at;
        while (m_at < m_text.size() && isNameCharacter(m_text[m_at]))
            ++m_at;
        return m_text.mid(start, m_at - start).toString();
    }
    // A keyword as a whole word.
    bool acceptWord(QStringView word)
    {
        skipBlanks();
        // The character after the word must not be able to continue a name, so an item called
        // "order" is not read as the operator "or" followed by "der".
        const qsizetype end = m_at + word.size();
        if (m_text.mid(m_at, word.size()).compare(word, Qt::CaseInsensitive) != 0 ||
            (end < m_text.size() && isNameCharacter(m_text[end])))
            return false;
        m_at = end;
        return true;
    }

    // Lowest rung of the precedence ladder: or, and, comparison, + and -, * and /, sign, primary.
    // Each rung reads its operands from the next one, so the tighter operator ends up deeper in
    // the tree. Once an operator has been taken, a missing right operand fails the whole parse.
    std::optional<FormulaNode> orExpression()
    {
        std::optional<FormulaNode> left = andExpression();
        while (left && acceptWord(u"or")) {
            std::optional<FormulaNode> right = andExpression();
            if (!right)
                return std::nullopt;
            left = FormulaNode::binary(FormulaNode::Kind::Or, std::move(*left), std::move(*right));
        }
        return left;
    }
    std::optional<FormulaNode> andExpression()
    {
        std::optional<FormulaNode> left = comparison();
        while (left && acceptWord(u"and")) {
            std::optional<FormulaNode> right = comparison();
            if (!right)
                return std::nullopt;
            left = FormulaNode::binary(FormulaNode::Kind::And, std::move(*left), std::move(*right));
        }
        return left;
    }
    std::optional<QString> comparisonOperator()
    {
        // The two-character operators come first. With "<" ahead of "<=", the text "a<=5" would
        // match "<" and leave "=5", which no operand can start with.
        for (const char16_t* op : {u"<>", u"<=", u">=", u"=", u"<", u">"})
            if (accept(op))
                return QString::fromUtf16(op);
        return std::nullopt;
    }
    std::optional<FormulaNode> comparison()
    {
        skipBlanks();
        // These two words are tried before an ordinary operand, since primary() would take them
        // for item names. They must be followed by an operator and a quoted text; anything else
        // fails the parse instead of falling back to an item.
        for (const auto& [word, kind] : {std::pair{u"部门"_s, FormulaNode::Kind::Department},
                                         std::pair{u"人员类别"_s, FormulaNode::Kind::Category}}) {
            if (!acceptWord(word))
                continue;
            const std::optional<QString> op = comparisonOperator();
            std::optional<FormulaNode> other = op ? primary() : std::nullopt;
            if (!other || other->kind != FormulaNode::Kind::Text)
                return std::nullopt;
            return FormulaNode{kind, other->text, *op, {}};
        }
        std::optional<FormulaNode> left = additive();
        if (!left)
            return std::nullopt;
        const std::optional<QString> op = comparisonOperator();
        // Without an operator the operand itself is the result, which is how plain number formulas
        // pass through this rung. At most one comparison is read here; chaining needs parentheses.
        if (!op)
            return left;
        std::optional<FormulaNode> right = additive();
        if (!right)
            return std::nullopt;
        return FormulaNode::binary(FormulaNode::Kind::Compare, std::move(*left), std::move(*right), *op);
    }
    std::optional<FormulaNode> additive()
    {
        std::optional<FormulaNode> left = multiplicative();
        while (left) {
            const bool plus = accept(u"+");
            if (!plus && !accept(u"-"))
                break;
            std::optional<FormulaNode> right = multiplicative();
            if (!right)
                return std::nullopt;
            // The tree so far becomes the left operand, so equal operators group from the left:
            // 10-4-3 is (10-4)-3 = 3, not 10-(4-3) = 9.
            left = FormulaNode::binary(plus ? FormulaNode::Kind::Add : FormulaNode::Kind::Subtract,
                                       std::move(*left), std::move(*right));
        }
        return left;
    }
    std::optional<FormulaNode> multiplicative()
    {
        std::optional<FormulaNode> left = unary();
        while (left) {
            const bool times = accept(u"*");
            if (!times && !accept(u"/"))
                break;
            std::optional<FormulaNode> right = unary();
            if (!right)
                return std::nullopt;
            left = FormulaNode::binary(times ? FormulaNode::Kind::Multiply : FormulaNode::Kind::Divide,
                                       std::move(*left), std::move(*right));
        }
        return left;
    }
    std::optional<FormulaNode> unary()
    {
        // A leading plus leaves no node behind. Signs may be stacked, and they bind tighter than *
        // and /, so -2*3 is read as (-2)*3.
        if (accept(u"+"))
            return unary();
        if (!accept(u"-"))
            return primary();
        std::optional<FormulaNode> operand = unary();
        if (!operand)
            return std::nullopt;
        return FormulaNode{FormulaNode::Kind::Negate, {}, {}, {std::move(*operand)}};
    }
    std::optional<FormulaNode> primary()
    {
        skipBlanks();
        if (m_at >= m_text.size())
            return std::nullopt;
        const QChar c = m_text[m_at];
        if (c.isDigit() || c == u'.') {
            const qsizetype start = m_at;
            while (m_at < m_text.size() && (m_text[m_at].isDigit() || m_text[m_at] == u'.'))
                ++m_at;
            return FormulaNode::number(m_text.mid(start, m_at - start).toString());
        }
        if (c == u'"') {
            // There is no escape: a text ends at the next quotation mark, so no literal can
            // contain one.
            const qsizetype close = m_text.indexOf(u'"', m_at + 1);
            if (close < 0)
                return std::nullopt;
            const QString t = m_text.mid(m_at + 1, close - m_at - 1).toString();
            m_at = close + 1;
            return FormulaNode::textLiteral(t);
        }
        if (accept(u"(")) {
            std::optional<FormulaNode> inner = orExpression();
            if (!inner || !accept(u")"))
                return std::nullopt;
            return inner;
        }
        const QString word = name();
        if (word.isEmpty())
            return std::nullopt;
        // A name is a function call only if a parenthesis follows. Otherwise it is an item, and
        // the given set decides whether it is a text item; a name outside the set becomes a number
        // item, with no check that such an item exists.
        if (!accept(u"("))
            return FormulaNode::item(word, m_textItems.contains(word));
        std::vector<FormulaNode> args;
        // An empty argument list is accepted, which day(), month() and year() need for today's
        // date.
        if (!accept(u")")) {
            do {
                std::optional<FormulaNode> a = orExpression();
                if (!a)
                    return std::nullopt;
                args.push_back(std::move(*a));
            } while (accept(u","));
            if (!accept(u")"))
                return std::nullopt;
        }
        // Lower case here, because the evaluator compares function names with lower-case ones
        // exactly.
        return FormulaNode::call(word.toLower(), std::move(args));
    }

    // The view and the set below are borrowed, so both must outlive the parser. The nodes hold
    // texts of their own and may outlive it.
    QStringView m_text;
    const QSet<QString>& m_textItems;
    qsizetype m_at = 0;
};

// ---- exact numbers ------------------------------------------------------------

// Beyond this magnitude a value is taken as one the language cannot hold exactly.
const cpp_int& holdLimit()
{
    static const cpp_int limit = boost::multiprecision::pow(cpp_int(10), 36);
    return limit;
}

const cpp_rational& widthLimit()
{
    // 18 long with 2 decimals: 15 digits before the point.
    static const cpp_rational limit = cpp_rational(boost::multiprecision::pow(cpp_int(10), 17) - 1, 100);
    return limit;
}

// n must not be negative, as it is cast to unsigned; callers with a negative power divide by
// pow10(-n) instead.
cpp_int pow10(int n)
{
    return boost::multiprecision::pow(cpp_int(10), unsigned(n));
}

// Integer division drops the fraction toward zero: -7/2 gives -3, where floored() gives -4.
cpp_int truncated(const cpp_rational& x)
{
    return boost::multiprecision::numerator(x) / boost::multiprecision::denominator(x);
}

cpp_int floored(const cpp_rational& x)
{
    const cpp_int& n = boost::multiprecision::numerator(x);
    const cpp_int& d = boost::multiprecision::denominator(x);
    cpp_int q = n / d;
    // The division has already cut toward zero, which is too high for a negative fraction. For
    // -7/2 it gives -3 with a remainder, so one more is taken off to reach -4. The denominator of
    // a cpp_rational is positive, so the sign of n is the sign of the value.
    if (n % d != 0 && n < 0)
        q -= 1;
    return q;
}

// x times 10^places rounded half away from zero: the whole number of units.
cpp_int roundedUnits(const cpp_rational& x, int places)
{
    // Rounding works on the magnitude and puts the sign back at the end; adding a half to a
    // negative value directly would send halves up. For -2.345 and 2 places: 234.5 + 0.5 = 235, so
    // the result is -235 units, or -2.35.
    const cpp_rational scaled = boost::multiprecision::abs(x) * pow10(places);
    const cpp_int units = floored(scaled + cpp_rational(1, 2));
    return x < 0 ? cpp_int(-units) : units;
}

// units / 10^places as plain digits with exactly `places` decimals.
QString unitsText(const cpp_int& units, int places)
{
    const bool negative = units < 0;
    QString digits = QString::fromStdString(cpp_int(boost::multiprecision::abs(units)).str());
    // Pads with zeros so that one digit is left before the point: 5 units at 2 places become "005"
    // and then "0.05".
    if (digits.size() <= places)
        digits = QString(places + 1 - digits.size(), u'0') + digits;
    QString out = places == 0 ? digits : digits.left(digits.size() - places) + u'.' + digits.right(places);
    return units == 0 ? out : (negative ? u"-"_s + out : out);
}

bool isAsciiSpace(QChar c)
{
    // Narrower than the isSpace() the parser uses: a number text that starts with an ideographic
    // space is not skipped into, and so reads as 0.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool digitAt(QStringView t, qsizetype i)
{
    return i < t.size() && t[i] >= u'0' && t[i] <= u'9';
}

// Thrown where the formula has to refuse for this row, such as a division by zero. formulaFigure()
// turns it into a Refused figure with this reason.
struct Refusal
{
    QString why;
};
// Thrown where the reference has no exact answer to give, as for the root of 2. It becomes an
// Inexact figure, which says nothing about what the value should be.
struct NotExact
{
    QString why;
};

// The number at the start of the text after white space: [sign] digits
// [. digits] [e [sign] digits], 0 without digits.
cpp_rational leadingNumber(QStringView t)
{
    qsizetype i = 0;
    while (i < t.size() && isAsciiSpace(t[i]))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    // All digits are gathered as one whole number and the point is only counted, which keeps long
    // digit texts exact. For " -1.25e1" that is 125 with 2 fraction digits and exponent 1, so the
    // shift is -1 and the value -(125/10) = -12.5. Whatever follows the number is ignored: "12abc"
    // is 12.
    cpp_int digits = 0;
    int count = 0;
    int fraction = 0;
    for (; digitAt(t, i); ++i, ++count)
        digits = digits * 10 + (t[i].unicode() - u'0');
    if (i < t.size() && t[i] == u'.') {
        for (++i; digitAt(t, i); ++i, ++count, ++fraction)
            digits = digits * 10 + (t[i].unicode() - u'0');
    }
    // Checked before the exponent, so "e5", "-" and an empty text are all 0.
    if (count == 0)
        return 0;
    long exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        // A separate index: an "e" without digits after it leaves the exponent at 0, so "3e" is 3.
        qsizetype j = i + 1;
        bool down = false;
        if (j < t.size() && (t[j] == u'+' || t[j] == u'-'))
            down = t[j++] == u'-';
        for (; digitAt(t, j); ++j) {
            exponent = exponent * 10 + (t[j].unicode() - u'0');
            // Checked at each digit, so the exponent cannot overflow however long the text is, and
            // the power of ten built below stays of bounded size.
            if (exponent > 1000)
                throw NotExact{u"val() of an exponent past the language's numbers"_s};
        }
        exponent = down ? -exponent : exponent;
    }
    const long shift = exponent - fraction;
    cpp_rational v = shift >= 0 ? cpp_rational(digits * pow10(int(shift)))
                                : cpp_rational(digits, pow10(int(-shift)));
    return negative ? cpp_rational(-v) : v;
}

// ---- evaluation -----------------------------------------------------------------

struct Value
{
    enum class Type
    {
        Number,
        Text,
        Boolean
    };
    // The type says which one of the three fields counts; the others keep their defaults. Reading
    // the number of a truth value therefore gives 0, which is why condition() and formulaFigure()
    // look at the type first.
    Type type = Type::Number;
    cpp_rational number;
    QString text;
    bool truth = false;

    static Value of(cpp_rational n) { return {Type::Number, std::move(n), {}, false}; }
    static Value ofText(QString t) { return {Type::Text, {}, std::move(t), false}; }
    static Value ofTruth(bool b) { return {Type::Boolean, {}, {}, b}; }
};

// Turns a three-way order (negative, zero, positive) into the operator's answer, so numbers and
// texts share one table. An operator not listed above the last line is taken as ">=".
bool compared(const QString& op, int order)
{
    if (op == u"=")
        return order == 0;
    if (op == u"<>")
        return order != 0;
    if (op == u"<")
        return order < 0;
    if (op == u">")
        return order > 0;
    if (op == u"<=")
        return order <= 0;
    return order >= 0;
}

// Computes a tree for one row. The row is held by reference and must outlive the evaluator; today
// is handed in, so results do not depend on the clock.
class Evaluator
{
public:
    Evaluator(const ReferenceRow& row, const QDate& today)
        : m_row(row)
        , m_today(today)
    {}

    // Expects nodes with the operands their kind calls for, as the arguments are indexed without a
    // look at their number. Operands are evaluated left to right in statements of their own: the
    // first exception thrown decides whether the outcome is Refused or Inexact, and C++ would
    // leave the order open inside one expression.
    Value eval(const FormulaNode& n)
    {
        using K = FormulaNode::Kind;
        switch (n.kind) {
        case K::Number:
            return Value::of(leadingNumber(n.text));
        case K::Text:
            return Value::ofText(n.text);
        case K::NumberItem: {
            // An item that is missing from the row or Null counts as 0. Other values go through
            // their text form, so a decimal text is read digit by digit and not by way of a
            // double.
            const QVariant v = m_row.values.value(n.text);
            return Value::of(v.isNull() ? cpp_rational(0) : leadingNumber(v.toString()));
        }
        case K::TextItem: {
            const QVariant v = m_row.values.value(n.text);
            return Value::ofText(v.isNull() ? QString(u""_s) : v.toString());
        }
        case K::Department:
        case K::Category: {
            // By name: the month's departments and categories have names of their own.
            const QString& held = n.kind == K::Department ? m_row.department : m_row.category;
            // A row without a department or category meets no condition at all, not even "<>".
            // These names are compared by code point, while the texts in a comparison below go
            // through compareFolded().
            return Value::ofTruth(!held.isNull() && compared(n.op, text::compareCodePoints(held, n.text)));
        }
        case K::Negate:
            return Value::of(-number(n.args[0]));
        case K::Add: {
            const Value a = eval(n.args[0]);
            // The left operand alone decides between joining texts and adding numbers.
            if (a.type == Value::Type::Text)
                return Value::ofText(a.text + eval(n.args[1]).text);
            return held(a.number + number(n.args[1]));
        }
        case K::Subtract: {
            const cpp_rational a = number(n.args[0]);
            return held(a - number(n.args[1]));
        }
        case K::Multiply: {
            const cpp_rational a = number(n.args[0]);
            return held(a * number(n.args[1]));
        }
        case K::Divide: {
            const cpp_rational a = number(n.args[0]);
            const cpp_rational b = number(n.args[1]);
            if (b == 0)
                throw Refusal{u"division by zero"_s};
            // The quotient stays a fraction, so 1000/3*3-1000 is exactly 0 with no rounding left
            // over.
            return held(a / b);
        }
        case K::Compare: {
            const Value a = eval(n.args[0]);
            const Value b = eval(n.args[1]);
            if (a.type == Value::Type::Text)
                return Value::ofTruth(compared(n.op, text::compareFolded(a.text, b.text)));
            return Value::ofTruth(compared(n.op, a.number < b.number ? -1 : a.number > b.number ? 1 : 0));
        }
        case K::And:
            // The right side is evaluated only if the left side has not settled the answer, so a
            // division by zero there does not refuse the formula when it is not reached.
            return Value::ofTruth(condition(n.args[0]) && condition(n.args[1]));
        case K::Or:
            return Value::ofTruth(condition(n.args[0]) || condition(n.args[1]));
        case K::Call:
            return call(n);
        }
        throw Refusal{u"unknown node"_s};
    }

private:
    cpp_rational number(const FormulaNode& n) { return eval(n).number; }
    QString textOf(const FormulaNode& n) { return eval(n).text; }
    bool condition(const FormulaNode& n)
    {
        const Value v = eval(n);
        // A number used as a condition holds when it is not zero.
        return v.type == Value::Type::Boolean ? v.truth : v.number != 0;
    }
    // Applied to the results of + - * / and val(), so an intermediate value that is too large ends
    // the evaluation even if a later step would bring it back into range.
    static Value held(cpp_rational v)
    {
        if (boost::multiprecision::abs(v) >= holdLimit())
            throw NotExact{u"a value past 10^36"_s};
        return Value::of(std::move(v));
    }
    // Positions, lengths and places: toward zero, within ±2^40.
    qint64 wholeUnits(const FormulaNode& n)
    {
        const cpp_int limit = cpp_int(1) << 40;
        // Clamped before the conversion, so that the value fits qint64 whatever its size. 2.9
        // gives 2 and -2.9 gives -2.
        const cpp_int units = std::clamp(truncated(number(n)), cpp_int(-limit), limit);
        return units.convert_to<qint64>();
    }
    Value datePart(const FormulaNode& n)
    {
        QDate date = m_today;
        if (!n.args.empty()) {
            const QString t = textOf(n.args[0]);
            // An empty text is not an error: its day, month and year are 0. Only a text that is
            // there but gives no valid date refuses.
            if (t.isEmpty())
                return Value::of(0);
            date = text::isoDate(t);
            if (!date.isValid())
                throw Refusal{n.text + u"() of an invalid date"_s};
        }
        return Value::of(n.text == u"year" ? date.year() : n.text == u"month" ? date.month() : date.day());
    }

    Value call(const FormulaNode& n)
    {
        const QString& f = n.text;
        const auto& a = n.args;
        // Only the chosen branch is evaluated. In iff(a=0,0,b/a) a row with a = 0 gives 0 and does
        // not refuse.
        if (f == u"iff" || f == u"iif")
            return condition(a[0]) ? eval(a[1]) : eval(a[2]);
        // Rounds down, not toward zero: int(-2.5) is -3.
        if (f == u"int")
            return Value::of(floored(number(a[0])));
        if (f == u"abs")
            return Value::of(boost::multiprecision::abs(number(a[0])));
        if (f == u"round") {
            const cpp_rational x = number(a[0]);
            // Places below 0 count as 0 and those above 18 as 18, so round(1234,-2) is 1234. The
            // rounded whole units are divided by the same power of ten: 2.675 at 2 places gives
            // 268 units, or 2.68.
            const int places = a.size() > 1 ? int(std::clamp<qint64>(wholeUnits(a[1]), 0, 18)) : 0;
            return Value::of(cpp_rational(roundedUnits(x, places), pow10(places)));
        }
        if (f == u"sqr") {
            const cpp_rational x = number(a[0]);
            if (x < 0)
                throw Refusal{u"sqr() of a negative number"_s};
            // A cpp_rational is kept in lowest terms, so its root is a fraction exactly when
            // numerator and denominator are both perfect squares. 2.25 is 9/4 and gives 3/2; for 2
            // the whole root 1 squared is not 2, so the value is not exact.
            const cpp_int& num = boost::multiprecision::numerator(x);
            const cpp_int& den = boost::multiprecision::denominator(x);
            const cpp_int rn = boost::multiprecision::sqrt(num);
            const cpp_int rd = boost::multiprecision::sqrt(den);
            if (rn * rn != num || rd * rd != den)
                throw NotExact{u"sqr()"_s};
            return Value::of(cpp_rational(rn, rd));
        }
        if (f == u"exp") {
            // Zero is the only rational whose exponential is rational as well.
            if (number(a[0]) != 0)
                throw NotExact{u"exp()"_s};
            return Value::of(1);
        }
        if (f == u"str") {
            const cpp_int units = roundedUnits(number(a[0]), 4);
            QString t = unitsText(units, 4);
            // Rounded to 4 decimals and then stripped of trailing zeros: 2.5 goes from "2.5000" to
            // "2.5". The point stops the loop, so 10 goes from "10.0000" to "10." and then "10",
            // keeping the zero that belongs to it.
            while (t.endsWith(u'0'))
                t.chop(1);
            if (t.endsWith(u'.'))
                t.chop(1);
            return Value::ofText(t);
        }
        if (f == u"val")
            return held(leadingNumber(textOf(a[0])));
        if (f == u"len")
            return Value::of(text::codePointCount(textOf(a[0])));
        if (f == u"substr") {
            const QString t = textOf(a[0]);
            const qint64 start = wholeUnits(a[1]);
            const qint64 length = wholeUnits(a[2]);
            // Looked at after cutting toward zero, so a length of -0.5 is 0 and does not refuse.
            if (length < 0)
                throw Refusal{u"substr() of a negative length"_s};
            return Value::ofText(text::substring(t, start, length));
        }
        if (f == u"trim")
            return Value::ofText(text::trimBlanks(textOf(a[0])));
        if (f == u"lower")
            return Value::ofText(text::asciiLower(textOf(a[0])));
        if (f == u"upper")
            return Value::ofText(text::asciiUpper(textOf(a[0])));
        if (f == u"day" || f == u"month" || f == u"year")
            return datePart(n);
        throw Refusal{u"unknown function "_s + f};
    }

    const ReferenceRow& m_row;
    QDate m_today;
};

} // namespace

QString render(const FormulaNode& n)
{
    using K = FormulaNode::Kind;
    switch (n.kind) {
    case K::Number:
    case K::NumberItem:
    case K::TextItem:
        return n.text;
    case K::Text:
        return u'"' + n.text + u'"';
    case K::Department:
        return u"部门"_s + n.op + u'"' + n.text + u'"';
    case K::Category:
        return u"人员类别"_s + n.op + u'"' + n.text + u'"';
    case K::Negate:
        return u"(-"_s + render(n.args[0]) + u')';
    case K::Compare:
        // Without parentheses of its own, as a comparison binds tighter than and/or and reads back
        // the same between them.
        return render(n.args[0]) + n.op + render(n.args[1]);
    case K::Call: {
        QStringList args;
        for (const FormulaNode& a : n.args)
            args << render(a);
        return n.text + u'(' + args.join(u',') + u')';
    }
    default:
        // Every remaining kind has two operands and gets parentheses, so the grouping of the tree
        // survives in the text without regard to precedence: 1-(2-3) is written (1-(2-3)).
        return u'(' + render(n.args[0]) + binaryOperator(n.kind) + render(n.args[1]) + u')';
    }
}

std::optional<FormulaNode> parseFormula(QStringView text, const QSet<QString>& textItems)
{
    return Parser(text, textItems).formula();
}

QString ReferenceFigure::shown() const
{
    switch (kind) {
    case Kind::Stored:
        return figure;
    case Kind::Refused:
        return u"refused ("_s + why + u')';
    case Kind::Inexact:
        return u"inexact ("_s + why + u')';
    }
    return {};
}

// Brings a decimal text to the form formulaFigure() gives, so the two can be compared as strings:
// "12.345" becomes "12.35" and "7" becomes "7.00". A text without a leading number becomes "0.00".
QString storedFigure(QStringView decimalText)
{
    return unitsText(roundedUnits(leadingNumber(decimalText), 2), 2);
}

ReferenceFigure formulaFigure(const FormulaNode& formula, const ReferenceRow& row, const QDate& today)
{
    try {
        const Value v = Evaluator(row, today).eval(formula);
        // A formula that ends in a condition stores 1 for true and 0 for false.
        const cpp_rational x = v.type == Value::Type::Boolean ? cpp_rational(v.truth ? 1 : 0) : v.number;
        const cpp_int cents = roundedUnits(x, 2);
        // The width is judged after rounding to cents. 999999999999999.994 is stored as
        // 999999999999999.99, while 999999999999999.995 rounds up to sixteen digits before the
        // point and refuses. The same limit holds for negative amounts.
        if (boost::multiprecision::abs(cpp_rational(cents, 100)) > widthLimit())
            return {ReferenceFigure::Kind::Refused, {}, u"past the item's width: "_s + unitsText(cents, 2)};
        return {ReferenceFigure::Kind::Stored, unitsText(cents, 2), {}};
    } catch (const Refusal& r) {
        return {ReferenceFigure::Kind::Refused, {}, r.why};
    } catch (const NotExact& r) {
        return {ReferenceFigure::Kind::Inexact, {}, r.why};
    }
}

} // namespace wj::test
