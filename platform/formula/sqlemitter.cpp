/*
 * Turns a parsed formula into one SQL expression and the list of values bound to its placeholders.
 * emitSql starts an Emitter at the root node; emit recurses through the node array and hands
 * function calls to call, substr and datePart. Each step returns text and values together, and
 * whoever joins two pieces must join both in the same order, as the '?' marks carry no names. An
 * error known while emitting is thrown and ends up in Emission::error, whereas one that depends on
 * the row is written into the SQL by raise. Spelling that differs between databases is left to
 * Dialect and FormulaNumbers.
 */
#include "platform/formula/sqlemitter.h"

#include "platform/db/formulanumbers.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/formula/evaluator_p.h"
#include "platform/formula/numberrules.h"
#include "platform/formula/textrules_p.h"

#include <algorithm>

namespace wj::formula {

using namespace Qt::Literals::StringLiterals;

namespace {

// Invariant: params holds one value for each '?' in text, in the same order.
struct Sql
{
    QString text;
    QVariantList params;
};

// Joins pieces of SQL, keeping the bound values in the order their '?' appear,
// also when a piece is used twice.
class Out
{
public:
    // Callable only on a temporary, so a chain is built and converted to Sql within one
    // expression. The returned reference dies with that expression and must not be kept.
    Out&& operator<<(QStringView s) &&
    {
        m_sql.text += s;
        return std::move(*this);
    }
    Out&& operator<<(const Sql& s) &&
    {
        m_sql.text += s.text;
        m_sql.params += s.params;
        return std::move(*this);
    }
    // Moves the result out, which ends the chain; the return statements in Emitter rely on this
    // conversion.
    operator Sql() && { return std::move(m_sql); }

private:
    Sql m_sql;
};

// Thrown by Emitter::fail and caught in emitSql, so the recursive methods can return a plain Sql
// without checking each child for an error.
struct EmitFailure
{
    FormulaError error;
};

QStringView sqlOp(CompareOp op)
{
    switch (op) {
    case CompareOp::Eq:
        return u"=";
    case CompareOp::Ne:
        return u"<>";
    case CompareOp::Lt:
        return u"<";
    case CompareOp::Gt:
        return u">";
    case CompareOp::Le:
        return u"<=";
    case CompareOp::Ge:
        return u">=";
    }
    return u"=";
}

// Only <, >, <= and >= depend on how text sorts, so only they are given the dialect's order
// clause.
bool isOrdering(CompareOp op)
{
    return op != CompareOp::Eq && op != CompareOp::Ne;
}

QString raiseMessage(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::DivisionByZero:
        return u"formula division by zero"_s;
    case ErrorKind::Overflow:
        return u"formula overflow"_s;
    // Any other kind that the probe in emit reports shares this message.
    default:
        return u"formula invalid argument"_s;
    }
}

// A failure expression stands where a value was expected, so it needs the SQL type of that value.
db::Dialect::SqlType sqlType(ValueType type)
{
    switch (type) {
    case ValueType::Text:
        return db::Dialect::SqlType::Text;
    case ValueType::Boolean:
        return db::Dialect::SqlType::Boolean;
    default:
        return db::Dialect::SqlType::Number;
    }
}

// Positions and lengths beyond these change nothing: the evaluator holds them there,
// and the SQL too, before it hands them to substr as 32-bit integers.
constexpr qint64 PositionLimit = qint64(1) << 40;
// Below 2^31 - 1 = 2147483647, so a number held to this limit fits a 32-bit argument.
constexpr qint64 TextLimit = 1000000000;
// round() takes at most this many places, as the evaluator does.
constexpr qint64 MaxPlaces = MaxRoundPlaces;

// Keeps references to the nodes, the dialect and the options, so it must not outlive them; emitSql
// uses it as a temporary for one formula.
class Emitter
{
public:
    Emitter(const std::vector<Node>& nodes, const db::Dialect& dialect, const SqlOptions& options)
        : m_nodes(nodes)
        , m_dialect(dialect)
        , m_numbers(dialect)
        , m_options(options)
    {}

    // Writes the SQL of node i and, through recursion, of all it contains. verified is true once
    // an enclosing part that reads no row has been evaluated without failing; it is handed down so
    // that the parts inside are not evaluated again at every level.
    Sql emit(int i, bool verified)
    {
        const Node& n = m_nodes[i];
        // A part that reads no row either works for every row or fails for every row
        // that reaches it. PostgreSQL folds such parts while planning, also inside a
        // branch no row takes, so a failing one is replaced by a failure it cannot fold.
        if (!verified && n.rowIndependent && n.kind != NodeKind::Number && n.kind != NodeKind::Text) {
            // An empty row is enough because the part reads none. The date is the one datePart
            // writes, so probe and SQL agree. For 1/0 the probe reports DivisionByZero and the
            // whole part becomes a failure expression of its own type.
            const Evaluation probe = detail::evaluateNode(m_nodes, i, PayrollRow{}, m_options.today);
            if (!probe)
                return raise(n.type, probe.error.kind);
            verified = true;
        }
        auto sub = [&](std::size_t k) {
            return emit(n.children[k], verified);
        };
        switch (n.kind) {
        case NodeKind::Number:
            // Numbers are written into the text and text literals are bound, so only the latter
            // add to params.
            return number(n.number);
        case NodeKind::Text:
            // An empty literal is an empty text: a null string would be bound as Null.
            return Sql{u"?"_s, {n.text.isNull() ? QString(u""_s) : n.text}};
        case NodeKind::Item:
            // Without coalesce a Null item would make the arithmetic or concatenation around it
            // Null as well. The fallback is a constant in the text and binds nothing.
            return Sql{u"coalesce("_s + db::ident::itemColumn(n.id) +
                           (n.type == ValueType::Text ? u",'')"_s : u",0)"_s),
                       {}};
        case NodeKind::ContextName:
            // fail never returns, so control cannot run on into the next case.
            fail(ErrorKind::MisplacedName, n, n.text);
        case NodeKind::Negate:
            // The function given to through must write its argument exactly once, since the
            // argument's values are passed on once.
            return through(sub(0), [&](const QString& x) { return m_numbers.negate(x); });
        case NodeKind::Add:
            return both(&db::FormulaNumbers::add, sub(0), sub(1));
        case NodeKind::Subtract:
            return both(&db::FormulaNumbers::subtract, sub(0), sub(1));
        case NodeKind::Multiply:
            return both(&db::FormulaNumbers::multiply, sub(0), sub(1));
        case NodeKind::Divide: {
            const Sql a = sub(0);
            const Sql b = sub(1);
            // The order of the values is right only as long as the dialect writes a before b, each
            // of them once.
            return {m_dialect.divide(a.text, b.text), a.params + b.params};
        }
        case NodeKind::Concat:
            return Out() << u"(" << sub(0) << u" || " << sub(1) << u")";
        case NodeKind::Compare: {
            // The left operand's type decides for both sides: numbers go through FormulaNumbers,
            // anything else is compared as case-folded text.
            if (m_nodes[n.children[0]].type == ValueType::Number) {
                const Sql a = sub(0);
                const Sql b = sub(1);
                return {m_numbers.compare(a.text, sqlOp(n.op), b.text), a.params + b.params};
            }
            // The order clause, when there is one, follows the left operand directly, before the
            // operator. Both sides are folded, so 'B' > 'a' is tested as 'b' > 'a'.
            return Out() << u"(" << folded(sub(0)) << ordering(n.op) << u" " << sqlOp(n.op) << u" "
                         << folded(sub(1)) << u")";
        }
        case NodeKind::And:
            // AND and OR need Boolean operands in SQL, so each side goes through condition, which
            // turns a number into a test.
            return Out() << u"(" << condition(n.children[0], verified) << u" AND "
                         << condition(n.children[1], verified) << u")";
        case NodeKind::Or:
            return Out() << u"(" << condition(n.children[0], verified) << u" OR "
                         << condition(n.children[1], verified) << u")";
        case NodeKind::DepartmentCompare:
            // Codes are data: bound, never pasted.
            return Out() << u"(cDept_Num" << ordering(n.op) << u" " << sqlOp(n.op) << u" "
                         << Sql{u"?"_s, {n.code.isNull() ? QString(u""_s) : n.code}} << u")";
        case NodeKind::CategoryCompare:
            // The id is an integer, so its digits can go straight into the text without a bound
            // value.
            return Out() << u"(iPsnGrd_id " << sqlOp(n.op) << u" " << QString::number(n.id) << u")";
        case NodeKind::Call:
            return call(n, verified);
        }
        fail(ErrorKind::InvalidArgument, n, n.text);
    }

private:
    // Stops the emission with an error that points at the node's position in the formula. Use
    // raise instead when the failure should depend on the rows.
    [[noreturn]] static void fail(ErrorKind kind, const Node& at, QString name)
    {
        throw EmitFailure{FormulaError{kind, at.position, std::move(name)}};
    }

    // A failure raised only when a row reaches it.
    Sql raise(ValueType type, ErrorKind kind) const
    {
        return Sql{m_dialect.failure(sqlType(type), raiseMessage(kind)), {}};
    }

    // formulaNumber gets the decimal's own text, so the value never passes through a double.
    Sql number(const Decimal& value) const { return Sql{m_dialect.formulaNumber(value.toString()), {}}; }

    // Empty for = and <>, so callers can insert the result without testing the operator.
    QString ordering(CompareOp op) const { return isOrdering(op) ? m_dialect.codePointOrder() : QString(); }

    Sql folded(const Sql& text) const { return {m_dialect.asciiLower(text.text), text.params}; }

    // One argument through a function of the dialect.
    template<typename F> static Sql through(const Sql& arg, F f) { return {f(arg.text), arg.params}; }

    // Emits node i for a place where SQL wants a truth value. A Boolean node is used as it is; a
    // number x becomes a comparison with zero, so 5 counts as true and 0 as false.
    Sql condition(int i, bool verified)
    {
        if (m_nodes[i].type == ValueType::Boolean)
            return emit(i, verified);
        return through(emit(i, verified), [&](const QString& x) { return m_numbers.compare(x, u"<>", u"0"_s); });
    }

    // a and b may be emitted in either order, as they are arguments of one call. That does no
    // harm, because each carries its own values and they are joined here, a first.
    Sql both(QString (db::FormulaNumbers::*op)(const QString&, const QString&) const, const Sql& a,
             const Sql& b) const
    {
        return {(m_numbers.*op)(a.text, b.text), a.params + b.params};
    }

    // Null for everything but a plain number node. A negated number is a Negate node, so -1 takes
    // the computed path.
    const Node* literal(int i) const { return m_nodes[i].kind == NodeKind::Number ? &m_nodes[i] : nullptr; }

    Sql call(const Node& n, bool verified)
    {
        auto arg = [&](std::size_t k) {
            return emit(n.children[k], verified);
        };
        const db::Dialect& d = m_dialect;
        switch (n.function) {
        case Function::Abs:
            return through(arg(0), [&](const QString& x) { return m_numbers.absolute(x); });
        case Function::Int:
            return through(arg(0), [&](const QString& x) { return m_numbers.floor(x); });
        case Function::Sqr:
            return through(arg(0), [&](const QString& x) {
                // Taking only the text of raise is enough, as a failure expression binds no
                // values.
                return d.squareRoot(x, raise(ValueType::Number, ErrorKind::InvalidArgument).text);
            });
        case Function::Exp:
            return through(arg(0), [&](const QString& x) {
                return d.exponential(x, raise(ValueType::Number, ErrorKind::Overflow).text);
            });
        case Function::Round: {
            if (n.children.size() == 1)
                return through(arg(0), [&](const QString& x) { return m_numbers.round(x, u"0"_s); });
            // Literal places are clamped now and written as a constant; computed places need the
            // same clamp in SQL, below.
            if (const Node* places = literal(n.children[1]))
                return through(arg(0), [&](const QString& x) {
                    return m_numbers.round(x, QString::number(std::clamp<qint64>(
                                                  numbers::wholeUnits(places->number), 0, MaxPlaces)));
                });
            // Both arguments may hold placeholders, so they are emitted separately and their
            // values joined in the order round receives them.
            const Sql x = arg(0);
            const Sql places = through(
                arg(1), [&](const QString& p) { return d.wholeWithin(m_numbers.whole(p), 0, MaxPlaces); });
            return {m_numbers.round(x.text, places.text), x.params + places.params};
        }
        case Function::Str:
            return through(arg(0), [&](const QString& x) { return d.numberText(x); });
        case Function::Len:
            return through(arg(0), [&](const QString& x) { return d.textLength(x); });
        case Function::Lower:
            return through(arg(0), [&](const QString& x) { return d.asciiLower(x); });
        case Function::Upper:
            return through(arg(0), [&](const QString& x) { return d.asciiUpper(x); });
        case Function::Trim:
            return through(arg(0), [&](const QString& x) { return d.trimBlanks(x); });
        case Function::Val:
            return through(arg(0), [&](const QString& x) { return m_numbers.leadingNumber(x); });
        case Function::Substr:
            return substr(n, verified);
        case Function::Day:
        case Function::Month:
        case Function::Year:
            return datePart(n, verified);
        case Function::Iff:
            // Both results stay inside the CASE, so a failure expression in one of them is raised
            // only for rows that take it. The values follow the text: condition, THEN, ELSE.
            return Out() << u"(CASE WHEN " << condition(n.children[0], verified) << u" THEN " << arg(1)
                         << u" ELSE " << arg(2) << u" END)";
        case Function::Lssj:
            // This function has no SQL form here, so a formula using it is refused as a whole,
            // even if no row would reach the call.
            fail(ErrorKind::NotAvailable, n, n.text);
        }
        fail(ErrorKind::InvalidArgument, n, n.text);
    }

    // substr with SQL's rule for a start before 1 on both backends: SQLite would count
    // a negative start from the end, PostgreSQL takes only 32-bit arguments.
    Sql substr(const Node& n, bool verified)
    {
        const Sql text = emit(n.children[0], verified);
        const Node* s = literal(n.children[1]);
        const Node* l = literal(n.children[2]);
        // With both numbers known the range is worked out here. For start 0 and length 3, from is
        // 1 and count is 0 + 3 - 1 = 2, so the first two characters remain.
        if (s && l) {
            const qint64 start = numbers::wholeUnits(s->number);
            const qint64 length = numbers::wholeUnits(l->number); // literals are never negative
            const qint64 from = std::max<qint64>(start, 1);
            const qint64 count = std::max<qint64>(start + length - from, 0);
            return Out() << u"substr(" << text << u", " << QString::number(std::min(from, TextLimit)) << u", "
                         << QString::number(std::min(count, TextLimit)) << u")";
        }
        const db::Dialect& d = m_dialect;
        const Sql start = emit(n.children[1], verified);
        const Sql length = emit(n.children[2], verified);
        // The computed path applies the same rule in SQL. With wj_s = -1 and wj_l = 4, from is 1
        // and count is -1 + 4 - 1 = 2. Start and length are needed several times, so computedOnce
        // names them; repeating their text would repeat their placeholders too.
        const QString from = d.greatest(u"wj_s"_s, u"1"_s);
        const QString count = d.greatest(u"wj_s + wj_l - "_s + from, u"0"_s);
        // The sign of the length is tested before count is used, because count is raised to 0 and
        // would hide a negative length. Clamping to PositionLimit keeps the sign, so the test
        // still works on the clamped value.
        const QString body = u"CASE WHEN wj_l < 0 THEN "_s + raise(ValueType::Text, ErrorKind::InvalidArgument).text
                             + u" ELSE substr("_s + text.text + u", "_s + d.wholeWithin(from, 1, TextLimit) + u", "_s
                             + d.wholeWithin(count, 0, TextLimit) + u") END"_s;
        // The body, with the text in it, comes before the values in the statement.
        return {d.computedOnce(
                    {{d.wholeWithin(m_numbers.whole(start.text), -PositionLimit, PositionLimit), u"wj_s"_s},
                     {d.wholeWithin(m_numbers.whole(length.text), -PositionLimit, PositionLimit), u"wj_l"_s}},
                    body),
                text.params + start.params + length.params};
    }

    Sql datePart(const Node& n, bool verified)
    {
        // Without an argument the part of today is fixed while emitting, so every row gets the
        // same constant and nothing is bound.
        if (n.children.empty()) {
            const QDate& d = m_options.today;
            const int part = n.function == Function::Year    ? d.year()
                             : n.function == Function::Month ? d.month()
                                                             : d.day();
            return number(Decimal::fromInt(part));
        }
        // With an argument the date is a text that may differ by row. The dialect gets a failure
        // expression to use for a text that is no date.
        const Sql t = emit(n.children[0], verified);
        const auto part = n.function == Function::Year    ? db::Dialect::DatePart::Year
                          : n.function == Function::Month ? db::Dialect::DatePart::Month
                                                          : db::Dialect::DatePart::Day;
        const QString body =
            m_dialect.datePart(u"wj_t"_s, part, raise(ValueType::Number, ErrorKind::InvalidArgument).text);
        // Typed, as a bare placeholder in a select list has no type on PostgreSQL.
        return {m_dialect.computedOnce({{u"CAST("_s + t.text + u" AS text)"_s, u"wj_t"_s}}, body), t.params};
    }

    const std::vector<Node>& m_nodes;
    const db::Dialect& m_dialect;
    const db::FormulaNumbers m_numbers;
    const SqlOptions& m_options;
};

} // namespace

SqlOptions SqlOptions::forDatabase(db::SuiteDatabase&, const QDate& today)
{
    SqlOptions o;
    o.today = today;
    return o;
}

// Fills either the expression or the error. The expression is assigned only after the whole tree
// has been emitted, so a failure halfway leaves it empty.
Emission emitSql(const Formula& formula, const db::Dialect& dialect, const SqlOptions& options)
{
    Emission out;
    if (!formula.isValid()) {
        out.error = formula.error();
        return out;
    }
    try {
        // Starting with false makes the outermost part that reads no row the first one to be
        // probed.
        Sql sql = Emitter(formula.nodes(), dialect, options).emit(formula.root(), false);
        out.expression = SqlExpression{std::move(sql.text), std::move(sql.params)};
    } catch (const EmitFailure& failure) {
        out.error = failure.error;
    }
    return out;
}

} // namespace wj::formula
