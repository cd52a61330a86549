/*
 * Computes the value of a parsed formula for one payroll row, in one of two ways. The general way
 * walks the node tree recursively with Evaluator, which reads the row through MappedRow (values by
 * item id) or SlottedRow (values by slot). CompiledFormula::compile() also tries to turn a number
 * formula into a flat list of stack steps over 128-bit fractions. Its evaluate() runs those steps
 * first and walks the tree when there are none or they give up, so errors come from the tree.
 * Failures travel as exceptions inside the walk and end in evaluated() as an Evaluation with an
 * error.
 */
#include "platform/formula/evaluator.h"

#include "platform/formula/numberrules.h"
#include "platform/formula/textrules_p.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wj::formula {

using namespace Qt::Literals::StringLiterals;

namespace {

// Thrown from any depth of the walk and caught in evaluated(), so the recursive methods can return
// plain values without checking for an error at each level.
struct EvalFailure
{
    FormulaError error;
};

// Takes the error's position from the node. The name stays empty for operators; callers pass
// n.text when the message can name an item or function. Being noreturn, it may end a switch case
// without a break.
[[noreturn]] void fail(ErrorKind kind, const Node& at, QString name = {})
{
    throw EvalFailure{FormulaError{kind, at.position, std::move(name)}};
}

// Number arithmetic answers nullopt when it has no result to give; here that becomes Overflow at
// the operator's position. Other reasons, such as a zero divisor or a negative root, must be
// tested before the call.
Number orFail(std::optional<Number> v, const Node& at)
{
    if (!v)
        fail(ErrorKind::Overflow, at);
    return *v;
}

// What the evaluator reads of a row given as item values by id.
class MappedRow
{
public:
    MappedRow(const PayrollRow& row, HistorySource* history)
        : m_row(row)
        , m_history(history)
    {}

    // An item that the row lacks or holds as null reads as 0 or as empty text, depending on the
    // node's type. A value that does not convert to Decimal fails as Overflow under the item's
    // name.
    Value item(const Node& n, int /*node*/) const
    {
        const QVariant v = m_row.items.value(n.id);
        if (n.type == ValueType::Text)
            return Value::text(v.isNull() ? QString(u""_s) : v.toString());
        if (v.isNull())
            return Value::number(Number());
        const std::optional<Decimal> d = Decimal::fromVariant(v);
        if (!d)
            fail(ErrorKind::Overflow, n, n.text);
        return Value::number(Number::fromDecimal(*d));
    }
    const std::optional<int>& personCategoryId() const { return m_row.personCategoryId; }
    bool hasDepartment() const { return !m_row.departmentCode.isNull(); }
    QStringView departmentCode() const { return m_row.departmentCode; }
    const PayrollRow* payrollRow() const { return &m_row; }
    HistorySource* history() const { return m_history; }

private:
    // Held by reference: the row must outlive this object, which is built for a single evaluation.
    const PayrollRow& m_row;
    HistorySource* m_history;
};

// What the evaluator reads of a row given as values by slot.
class SlottedRow
{
public:
    SlottedRow(const SlotRow& row, const std::vector<int>& slotOfNode)
        : m_row(row)
        , m_slots(slotOfNode)
    {}

    // Finds the slot by the node's index, not by its item id. compile() refuses a formula with an
    // item that has no slot, so the -1 entries of other nodes are not read here. A row without a
    // texts array gives empty text; numbers has no such fallback and must cover each slot used.
    Value item(const Node& n, int node) const
    {
        const int slot = m_slots[static_cast<size_t>(node)];
        if (n.type == ValueType::Text)
            return Value::text(m_row.texts ? m_row.texts[slot] : QString(u""_s));
        return Value::number(Number::fromDecimal(m_row.numbers[slot]));
    }
    const std::optional<int>& personCategoryId() const { return m_row.personCategoryId; }
    bool hasDepartment() const { return m_row.hasDepartment; }
    QStringView departmentCode() const { return m_row.departmentCode; }
    // There is no payroll row or history to offer here; compile() turns down formulas that call
    // LSSJ for that reason.
    const PayrollRow* payrollRow() const { return nullptr; }
    HistorySource* history() const { return nullptr; }

private:
    const SlotRow& m_row;
    const std::vector<int>& m_slots;
};

template<typename T> bool compared(CompareOp op, const T& a, const T& b)
{
    switch (op) {
    case CompareOp::Eq:
        return a == b;
    case CompareOp::Ne:
        return a != b;
    case CompareOp::Lt:
        return a < b;
    case CompareOp::Gt:
        return a > b;
    case CompareOp::Le:
        return a <= b;
    case CompareOp::Ge:
        return a >= b;
    }
    return false;
}

// Applies the operator to a three-way result that is negative, zero or positive: Le with order -1
// tests -1 <= 0 and is true, Gt with the same order is false.
bool comparedOrder(CompareOp op, int order)
{
    return compared(op, order, 0);
}

// The row class is a template parameter, so both kinds of row share one walk without virtual
// calls. A row class has to offer item(), the category and department getters, payrollRow() and
// history().
template <class Row>
class Evaluator
{
public:
    Evaluator(const std::vector<Node>& nodes, const Row& row, const QDate& today)
        : m_nodes(nodes)
        , m_row(row)
        , m_today(today)
    {}

    // Children are indexes into m_nodes, so the recursion passes ints around. Operand types are
    // not checked again: the tree must already be typed so that num() meets numbers and text()
    // meets texts.
    Value eval(int i)
    {
        const Node& n = m_nodes[i];
        switch (n.kind) {
        case NodeKind::Number:
            return Value::number(Number::fromDecimal(n.number));
        case NodeKind::Text:
            return Value::text(n.text);
        case NodeKind::Item:
            return m_row.item(n, i);
        case NodeKind::ContextName:
            // A context name has no value by itself; it has meaning as part of a department or
            // category comparison, which are node kinds of their own.
            fail(ErrorKind::MisplacedName, n, n.text);
        case NodeKind::Negate:
            return Value::number(num(n.children[0]).negated());
        case NodeKind::Add:
            return Value::number(orFail(num(n.children[0]).plus(num(n.children[1])), n));
        case NodeKind::Subtract:
            return Value::number(orFail(num(n.children[0]).minus(num(n.children[1])), n));
        case NodeKind::Multiply:
            return Value::number(orFail(num(n.children[0]).times(num(n.children[1])), n));
        case NodeKind::Divide: {
            const Number a = num(n.children[0]);
            const Number b = num(n.children[1]);
            // Both operands are evaluated by now, so a failure inside either one is reported
            // before the zero divisor. Without this test the error would depend on what
            // dividedBy() makes of zero.
            if (b.isZero())
                fail(ErrorKind::DivisionByZero, n);
            return Value::number(orFail(a.dividedBy(b), n));
        }
        case NodeKind::Concat:
            return Value::text(text(n.children[0]) + text(n.children[1]));
        case NodeKind::Compare: {
            const Value a = eval(n.children[0]);
            const Value b = eval(n.children[1]);
            // The left operand's type picks the comparison for both sides, which therefore have to
            // be of the same type.
            if (a.type() == ValueType::Number)
                return Value::boolean(comparedOrder(n.op, numbers::compare(a.number(), b.number())));
            return Value::boolean(comparedOrder(n.op, detail::compareFolded(a.text(), b.text())));
        }
        // Left to right and only as far as needed, as both databases run AND and OR.
        case NodeKind::And:
            // For x = 0, a condition "x is not 0 and 1 / x is above 2" is false and not a
            // DivisionByZero, because the right side is never evaluated.
            return Value::boolean(condition(n.children[0]) && condition(n.children[1]));
        case NodeKind::Or:
            return Value::boolean(condition(n.children[0]) || condition(n.children[1]));
        // A row without a department or category compares as SQL's Null: false.
        case NodeKind::DepartmentCompare:
            // This covers Ne as well: "department is not 10" is false, not true, for a row without
            // a department.
            if (!m_row.hasDepartment())
                return Value::boolean(false);
            return Value::boolean(
                comparedOrder(n.op, detail::compareCodePoints(m_row.departmentCode(), n.code)));
        case NodeKind::CategoryCompare:
            if (!m_row.personCategoryId())
                return Value::boolean(false);
            // The category to compare with sits in the node's id, the field that holds the item id
            // on an item node.
            return Value::boolean(compared(n.op, *m_row.personCategoryId(), n.id));
        case NodeKind::Call:
            return call(n);
        }
        fail(ErrorKind::InvalidArgument, n);
    }

private:
    Number num(int i) { return eval(i).number(); }
    QString text(int i) { return eval(i).text(); }

    // A value that is not Boolean is read as a number, so a text must not get here.
    bool condition(int i)
    {
        const Value v = eval(i);
        return v.type() == ValueType::Boolean ? v.boolean() : !v.number().isZero();
    }

    // Without an argument the part comes from m_today. An empty text gives 0, as a missing date is
    // not an error, while a text that is no valid date fails. Month of "2024-03-15" gives 3.
    Number datePart(const Node& n)
    {
        int year = m_today.year(), month = m_today.month(), day = m_today.day();
        if (!n.children.empty()) {
            const QString t = text(n.children[0]);
            if (t.isEmpty())
                return Number();
            const QDate d = detail::isoDate(t);
            if (!d.isValid())
                fail(ErrorKind::InvalidArgument, n, n.text);
            year = d.year(), month = d.month(), day = d.day();
        }
        const int part = n.function == Function::Year ? year : n.function == Function::Month ? month : day;
        return Number::fromInt(part);
    }

    Value call(const Node& n)
    {
        const auto& args = n.children;
        switch (n.function) {
        case Function::Abs:
            return Value::number(num(args[0]).abs());
        case Function::Int:
            return Value::number(numbers::whole(num(args[0])));
        case Function::Sqr: {
            const Number x = num(args[0]);
            // Tested before the root is taken, since orFail() would report a missing result as
            // Overflow and not as a bad argument.
            if (x.isNegative())
                fail(ErrorKind::InvalidArgument, n, n.text);
            return Value::number(orFail(x.squareRoot(), n));
        }
        case Function::Exp: {
            // Does not go through orFail(), which passes no name: this error is to carry the
            // function's name.
            const std::optional<Number> v = num(args[0]).exponential();
            if (!v)
                fail(ErrorKind::Overflow, n, n.text);
            return Value::number(*v);
        }
        case Function::Round: {
            // The places are clamped while still 64 bits wide, so the narrowing to int cannot
            // wrap. A request for -2 places rounds to 0 places, and one above MaxRoundPlaces is
            // cut to that limit.
            const Number x = num(args[0]);
            const qint64 places =
                args.size() > 1 ? std::clamp<qint64>(numbers::wholeUnits(num(args[1])), 0, MaxRoundPlaces)
                                : 0;
            const std::optional<Number> r = numbers::rounded(x, int(places));
            if (!r)
                fail(ErrorKind::Overflow, n, n.text);
            return Value::number(*r);
        }
        case Function::Str:
            return Value::text(numbers::text(num(args[0])));
        case Function::Len:
            return Value::number(Number::fromInt(detail::codePointCount(text(args[0]))));
        case Function::Lower:
            return Value::text(detail::asciiLower(text(args[0])));
        case Function::Upper:
            return Value::text(detail::asciiUpper(text(args[0])));
        case Function::Trim:
            return Value::text(detail::trimBlanks(text(args[0])));
        case Function::Val: {
            const auto v = numbers::leadingNumber(text(args[0]));
            if (!v)
                fail(ErrorKind::Overflow, n, n.text);
            return Value::number(*v);
        }
        case Function::Substr: {
            const QString t = text(args[0]);
            const qint64 start = numbers::wholeUnits(num(args[1]));
            const qint64 length = numbers::wholeUnits(num(args[2]));
            // Only the length is refused when negative; the start goes to substring() as it is.
            if (length < 0)
                fail(ErrorKind::InvalidArgument, n, n.text);
            return Value::text(detail::substring(t, start, length));
        }
        case Function::Day:
        case Function::Month:
        case Function::Year:
            return Value::number(datePart(n));
        case Function::Iff:
            // Just the chosen branch is evaluated, so a division by zero in the other one does no
            // harm.
            return condition(args[0]) ? eval(args[1]) : eval(args[2]);
        case Function::Lssj:
            return history(n, args);
        }
        fail(ErrorKind::InvalidArgument, n, n.text);
    }

    // An argument of LSSJ as written: account 001 stays "001".
    QString written(int i)
    {
        const Node& a = m_nodes[i];
        // Only a bare number literal keeps its spelling. Anything computed, a negated literal
        // included, goes through num() and loses leading zeros.
        if (a.kind == NodeKind::Number && !a.text.isEmpty())
            return a.text;
        return numbers::text(num(i));
    }

    Value history(const Node& n, const std::vector<int>& args)
    {
        HistorySource* source = m_row.history();
        // Checked before the arguments are evaluated, so a missing history is reported even when
        // an argument would fail too.
        if (!source || !m_row.payrollRow())
            fail(ErrorKind::NotAvailable, n, n.text);
        HistoryQuery q;
        q.account = written(args[0]);
        q.year = written(args[1]);
        q.category = written(args[2]);
        q.firstMonth = static_cast<int>(numbers::wholeUnits(num(args[3])));
        q.lastMonth = static_cast<int>(numbers::wholeUnits(num(args[4])));
        q.item = text(args[5]);
        FormulaError error;
        const std::optional<Currency> sum = source->sum(q, *m_row.payrollRow(), &error);
        if (!sum) {
            // Guards against a source that gives no sum and no reason: an error of kind None would
            // look like success to the caller.
            if (error.kind == ErrorKind::None)
                error.kind = ErrorKind::NotAvailable;
            // The source knows nothing of the formula's text, so the position is set here to that
            // of the call.
            error.position = n.position;
            throw EvalFailure{error};
        }
        return Value::number(Number::fromDecimal(Decimal::fromCurrency(*sum)));
    }

    const std::vector<Node>& m_nodes;
    const Row& m_row;
    QDate m_today;
};

// A node's value, or the failure that stopped it.
template <class Row>
Evaluation evaluated(const std::vector<Node>& nodes, int node, const Row& row, const QDate& today)
{
    Evaluation out;
    try {
        out.value = Evaluator<Row>(nodes, row, today).eval(node);
    } catch (const EvalFailure& failure) {
        out.error = failure.error;
    } catch (const money::DecimalError& e) {
        // A DecimalError comes from the arithmetic and knows no node, hence position 0 and no
        // name. Kinds other than DivisionByZero are reported as Overflow.
        out.error = {e.kind() == money::DecimalError::Kind::DivisionByZero ? ErrorKind::DivisionByZero
                                                                            : ErrorKind::Overflow,
                     0, {}};
    }
    return out;
}

} // namespace


namespace {

// The steps stand in postfix order, operands before their operator: item a plus 2 becomes
// PushItem, PushNumber, AddTop. A step has room for one int, so comparisons carry a node index and
// look up the operator and the compared value there.
enum StepOp
{
    PushNumber, // arg: node
    PushItem,   // arg: slot
    NegateTop,
    AddTop,
    SubtractTop,
    MultiplyTop,
    DivideTop,
    CompareTop,       // arg: node (its operator)
    CompareCategory,  // arg: node
    CompareDepartment, // arg: node
    AndJump,          // arg: where to go on with false when the left side is false
    OrJump,           // arg: where to go on with true when the left side is true
    Truth,            // the top as 1 or 0
    JumpIfZero,       // arg: step
    Jump,             // arg: step
    AbsTop,
    IntTop,
    RoundTop,   // round(x)
    RoundPlaces // round(x, places)
};

// Deep enough for any payroll formula; a deeper one keeps the tree.
constexpr int MaxStackDepth = 32;

using detail::Fraction;

// With conditions stored as 1/1 or 0/1, the jump steps can test any value, number or condition, by
// its numerator alone.
Fraction truth(bool b)
{
    return {b ? 1 : 0, 1};
}

} // namespace

// Appends the steps of node i, given that depth values already lie on the stack below it; when
// they have run, exactly one more value is there. For (a + b) * c, a starts at depth 0, b at 1 and
// c at 1 again, so two places are enough. On false the steps written so far are left behind and
// compile() discards them.
bool CompiledFormula::flatten(int i, int depth)
{
    const std::vector<Node>& nodes = m_formula.nodes();
    const Node& n = nodes[static_cast<size_t>(i)];
    auto emit = [&](int op, int arg = 0) { m_steps.push_back({op, arg}); };
    // Called wherever a step adds a value. The limit is the size of the array in runSteps(), which
    // pushes without a bounds check of its own and relies on this one.
    auto pushed = [&](int d) {
        m_depth = std::max(m_depth, d);
        return d <= MaxStackDepth;
    };
    // A condition is a comparison, and/or, or a number (true when not 0).
    auto condition = [&](int c) {
        const ValueType t = nodes[static_cast<size_t>(c)].type;
        return (t == ValueType::Boolean || t == ValueType::Number) && flatten(c, depth);
    };
    const auto& args = n.children;
    switch (n.kind) {
    case NodeKind::Number: {
        const Number literal = Number::fromDecimal(n.number);
        // The steps compute with fractions only, so a literal that has no fraction form leaves the
        // whole formula to the tree.
        if (!literal.fraction())
            return false;
        // The size before the push_back below is the index the constant is about to get.
        emit(PushNumber, int(m_constants.size()));
        m_constants.push_back(*literal.fraction());
        return pushed(depth + 1);
    }
    case NodeKind::Item:
        if (n.type != ValueType::Number)
            return false;
        emit(PushItem, m_slotOfNode[static_cast<size_t>(i)]);
        return pushed(depth + 1);
    case NodeKind::Negate:
        if (!flatten(args[0], depth))
            return false;
        emit(NegateTop);
        return true;
    case NodeKind::Add:
    case NodeKind::Subtract:
    case NodeKind::Multiply:
    case NodeKind::Divide:
        if (!flatten(args[0], depth) || !flatten(args[1], depth + 1))
            return false;
        emit(n.kind == NodeKind::Add        ? AddTop
             : n.kind == NodeKind::Subtract ? SubtractTop
             : n.kind == NodeKind::Multiply ? MultiplyTop
                                            : DivideTop);
        return true;
    case NodeKind::Compare:
        if (nodes[static_cast<size_t>(args[0])].type != ValueType::Number
            || nodes[static_cast<size_t>(args[1])].type != ValueType::Number)
            return false;
        if (!flatten(args[0], depth) || !flatten(args[1], depth + 1))
            return false;
        emit(CompareTop, i);
        return true;
    case NodeKind::And:
    case NodeKind::Or: {
        if (!condition(args[0]))
            return false;
        // Remembered as an index, since m_steps may move in memory as it grows. The target is
        // filled in once the right side is written: with items a and b the steps are 0 push a, 1
        // jump, 2 push b, 3 Truth, and the jump gets 4. It may skip Truth because a jump that is
        // taken has already made the value 1 or 0.
        const size_t jump = m_steps.size();
        emit(n.kind == NodeKind::And ? AndJump : OrJump);
        // Compiled at the same depth as the left side, because a jump that is not taken removes
        // the left value first.
        if (!condition(args[1]))
            return false;
        emit(Truth);
        m_steps[jump].arg = int(m_steps.size());
        return true;
    }
    case NodeKind::CategoryCompare:
        emit(CompareCategory, i);
        return pushed(depth + 1);
    case NodeKind::DepartmentCompare:
        emit(CompareDepartment, i);
        return pushed(depth + 1);
    case NodeKind::Call:
        switch (n.function) {
        case Function::Abs:
        case Function::Int:
            if (!flatten(args[0], depth))
                return false;
            emit(n.function == Function::Abs ? AbsTop : IntTop);
            return true;
        case Function::Round:
            if (!flatten(args[0], depth) || (args.size() > 1 && !flatten(args[1], depth + 1)))
                return false;
            emit(args.size() > 1 ? RoundPlaces : RoundTop);
            return true;
        case Function::Iff: {
            // An IFF that yields text or a condition stays with the tree.
            if (n.type != ValueType::Number || !condition(args[0]))
                return false;
            // With one step per part the layout is 0 condition, 1 JumpIfZero to 4, 2 first branch,
            // 3 Jump to 5, 4 second branch. Both branches start at the same depth, since
            // JumpIfZero removes the condition and one branch runs.
            const size_t toElse = m_steps.size();
            emit(JumpIfZero);
            if (!flatten(args[1], depth))
                return false;
            const size_t toEnd = m_steps.size();
            emit(Jump);
            m_steps[toElse].arg = int(m_steps.size());
            if (!flatten(args[2], depth))
                return false;
            m_steps[toEnd].arg = int(m_steps.size());
            return true;
        }
        // Functions of text, dates, roots and powers have no step, and one such call anywhere
        // leaves the whole formula to the tree.
        default:
            return false;
        }
    default:
        return false;
    }
}

// The steps' value, as the tree would give it; false wherever the tree is
// to decide (a failure, which it then says, or a value past 128 bits).
bool CompiledFormula::runSteps(const SlotRow& row, Fraction& out) const
{
    const std::vector<Node>& nodes = m_formula.nodes();
    // Left unset until written: zeroing the whole stack for every row would
    // cost more than most formulas.
    Fraction stack[MaxStackDepth];
    int top = -1; // the topmost value
    // Jump targets are absolute step indexes. One equal to m_steps.size() is valid and ends the
    // run, as when the formula itself is an IFF or an AND.
    for (size_t pc = 0; pc < m_steps.size();) {
        const Step& s = m_steps[pc++];
        switch (s.op) {
        case PushNumber:
            stack[++top] = m_constants[static_cast<size_t>(s.arg)];
            break;
        case PushItem:
            if (!detail::toFraction(row.numbers[s.arg], stack[++top]))
                return false;
            break;
        case NegateTop:
            // The smallest 128-bit integer has no positive counterpart, so negating it would
            // overflow.
            if (stack[top].num == detail::kInt128Min)
                return false;
            stack[top].num = -stack[top].num;
            break;
        case AddTop:
        case SubtractTop:
        case MultiplyTop:
        case DivideTop: {
            const Fraction& a = stack[top - 1];
            const Fraction& b = stack[top];
            // Kept apart from the stack while a and b still refer to it: the result then replaces
            // a, and b's place is given up.
            Fraction r;
            // A zero divisor never reaches divide(). The run gives up, and the tree then reports
            // DivisionByZero at the right node.
            const bool ok = s.op == AddTop        ? detail::add(a, b, r)
                            : s.op == SubtractTop ? detail::subtract(a, b, r)
                            : s.op == MultiplyTop ? detail::multiply(a, b, r)
                                                  : b.num != 0 && detail::divide(a, b, r);
            if (!ok)
                return false;
            stack[--top] = r;
            break;
        }
        case CompareTop: {
            int order = 0;
            if (!detail::compare(stack[top - 1], stack[top], order))
                return false;
            stack[--top] = truth(comparedOrder(nodes[static_cast<size_t>(s.arg)].op, order));
            break;
        }
        case CompareCategory: {
            const Node& n = nodes[static_cast<size_t>(s.arg)];
            stack[++top] = truth(row.personCategoryId && compared(n.op, *row.personCategoryId, n.id));
            break;
        }
        case CompareDepartment: {
            const Node& n = nodes[static_cast<size_t>(s.arg)];
            stack[++top] = truth(row.hasDepartment
                                 && comparedOrder(n.op, detail::compareCodePoints(row.departmentCode, n.code)));
            break;
        }
        case AndJump:
        case OrJump: {
            const bool left = stack[top].num != 0;
            // One test serves both operators. With 5 on the left, OrJump leaves 1 and jumps;
            // AndJump drops the 5 and goes on to the right side. With 0 on the left it is the
            // other way round.
            if (left == (s.op == OrJump)) {
                stack[top] = truth(left);
                pc = static_cast<size_t>(s.arg);
            } else {
                --top;
            }
            break;
        }
        case Truth:
            stack[top] = truth(stack[top].num != 0);
            break;
        case JumpIfZero:
            // The condition is removed whether or not the jump is taken, so each branch finds the
            // stack as it was before the condition.
            if (stack[top--].num == 0)
                pc = static_cast<size_t>(s.arg);
            break;
        case Jump:
            pc = static_cast<size_t>(s.arg);
            break;
        case AbsTop:
            if (stack[top].num < 0) {
                if (stack[top].num == detail::kInt128Min)
                    return false;
                stack[top].num = -stack[top].num;
            }
            break;
        case IntTop:
            stack[top] = detail::floor(stack[top]);
            break;
        case RoundTop:
            if (!detail::round(stack[top], 0, stack[top]))
                return false;
            break;
        case RoundPlaces: {
            const Fraction& p = stack[top];
            // The division drops the fraction, so 5/2 gives 2 places; a negative value ends as 0
            // after the clamp. Clamping at 128 bits comes before the cast, which could otherwise
            // cut off high bits.
            const qint64 places = qint64(std::clamp<detail::Int128>(p.num / p.den, 0, MaxRoundPlaces));
            // Must follow the reading of p, which refers to the topmost value; the number to round
            // is the one below.
            --top;
            if (!detail::round(stack[top], int(places), stack[top]))
                return false;
            break;
        }
        }
    }
    // flatten() leaves one value for the whole formula, so the result is at the bottom of the
    // stack.
    out = stack[0];
    return true;
}

// Binds each item of the formula to a slot through slotOf, where a negative answer means an
// unknown item. An invalid formula, a call of LSSJ or an unknown item is refused, with the reason
// in error when that is not null. A formula that cannot be flattened is no failure: it compiles
// without steps and is evaluated by the tree.
std::optional<CompiledFormula> CompiledFormula::compile(const Formula& formula, const std::function<int(int)>& slotOf,
                                                       FormulaError* error)
{
    auto refuse = [&](FormulaError e) -> std::optional<CompiledFormula> {
        if (error)
            *error = std::move(e);
        return std::nullopt;
    };
    if (!formula.isValid())
        return refuse(formula.error());
    CompiledFormula out;
    // Kept along with the steps, which refer to its nodes by index, and needed whenever evaluation
    // falls back to the tree.
    out.m_formula = formula;
    const std::vector<Node>& nodes = formula.nodes();
    out.m_slotOfNode.assign(nodes.size(), -1);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.kind == NodeKind::Call && n.function == Function::Lssj)
            return refuse({ErrorKind::UnknownFunction, n.position, n.text});
        if (n.kind != NodeKind::Item)
            continue;
        const int slot = slotOf(n.id);
        if (slot < 0)
            return refuse({ErrorKind::UnknownName, n.position, n.text});
        out.m_slotOfNode[i] = slot;
    }
    if (formula.type() == ValueType::Number && !out.flatten(formula.root(), 0)) {
        // flatten() may have stopped halfway, and evaluate() takes any non-empty step list for a
        // complete one. m_slotOfNode stays, as the tree reads items through it.
        out.m_steps.clear();
        out.m_constants.clear();
        out.m_depth = 0;
    }
    return out;
}

// today matters to the tree alone, because a formula with a date function has no steps. When
// runSteps() gives up, its partial work is dropped and the formula is evaluated again from the
// start.
Evaluation CompiledFormula::evaluate(const SlotRow& row, const QDate& today) const
{
    if (!m_steps.empty()) {
        Fraction value;
        if (runSteps(row, value))
            return Evaluation{Value::number(Number::fromFraction(value)), {}};
    }
    const SlottedRow access(row, m_slotOfNode);
    return evaluated<SlottedRow>(m_formula.nodes(), m_formula.root(), access, today);
}

// Works on a formula that was not compiled, looking items up by id in the row. history may be
// null; a call of LSSJ then ends as NotAvailable, and other formulas are not affected.
Evaluation evaluate(const Formula& formula, const PayrollRow& row, const QDate& today, HistorySource* history)
{
    if (!formula.isValid())
        return Evaluation{std::nullopt, formula.error()};
    const MappedRow access(row, history);
    return evaluated<MappedRow>(formula.nodes(), formula.root(), access, today);
}

} // namespace wj::formula
