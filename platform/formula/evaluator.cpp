#include "platform/formula/evaluator.h"

#include "platform/formula/evaluator_p.h"
#include "platform/formula/textrules_p.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wj::formula {

using namespace Qt::Literals::StringLiterals;

namespace {

struct EvalFailure
{
    FormulaError error;
};

[[noreturn]] void fail(ErrorKind kind, const Node& at, QString name = {})
{
    throw EvalFailure{FormulaError{kind, at.position, std::move(name)}};
}

Currency orFail(std::optional<Currency> v, const Node& at)
{
    if (!v)
        fail(ErrorKind::Overflow, at);
    return *v;
}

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

bool comparedOrder(CompareOp op, int order)
{
    return compared(op, order, 0);
}

class Evaluator
{
public:
    Evaluator(const std::vector<Node>& nodes, const PayrollRow& row, const QDate& today, HistorySource* history)
        : m_nodes(nodes)
        , m_row(row)
        , m_today(today)
        , m_history(history)
    {}

    Value eval(int i)
    {
        const Node& n = m_nodes[i];
        switch (n.kind) {
        case NodeKind::Number:
            return Value::number(n.number);
        case NodeKind::Text:
            return Value::text(n.text);
        case NodeKind::Item:
            return item(n);
        case NodeKind::ContextName:
            fail(ErrorKind::MisplacedName, n, n.text);
        case NodeKind::Negate:
            return Value::number(orFail(num(n.children[0]).checkedNeg(), n));
        case NodeKind::Add:
            return Value::number(orFail(num(n.children[0]).checkedAdd(num(n.children[1])), n));
        case NodeKind::Subtract:
            return Value::number(orFail(num(n.children[0]).checkedSub(num(n.children[1])), n));
        case NodeKind::Multiply:
            return Value::number(orFail(num(n.children[0]).checkedMul(num(n.children[1])), n));
        case NodeKind::Divide: {
            const Currency a = num(n.children[0]);
            const Currency b = num(n.children[1]);
            if (b.raw() == 0)
                fail(ErrorKind::DivisionByZero, n);
            return Value::number(orFail(a.checkedDiv(b), n));
        }
        case NodeKind::Concat:
            return Value::text(text(n.children[0]) + text(n.children[1]));
        case NodeKind::Compare: {
            const Value a = eval(n.children[0]);
            const Value b = eval(n.children[1]);
            if (a.type() == ValueType::Number)
                return Value::boolean(compared(n.op, a.number(), b.number()));
            return Value::boolean(comparedOrder(n.op, detail::compareFolded(a.text(), b.text())));
        }
        // Left to right and only as far as needed, as both databases run AND and OR.
        case NodeKind::And:
            return Value::boolean(condition(n.children[0]) && condition(n.children[1]));
        case NodeKind::Or:
            return Value::boolean(condition(n.children[0]) || condition(n.children[1]));
        // A row without a department or category compares as SQL's Null: false.
        case NodeKind::DepartmentCompare:
            if (m_row.departmentCode.isNull())
                return Value::boolean(false);
            return Value::boolean(
                comparedOrder(n.op, detail::compareCodePoints(m_row.departmentCode, n.code)));
        case NodeKind::CategoryCompare:
            if (!m_row.personCategoryId)
                return Value::boolean(false);
            return Value::boolean(compared(n.op, *m_row.personCategoryId, n.id));
        case NodeKind::Call:
            return call(n);
        }
        fail(ErrorKind::InvalidArgument, n);
    }

private:
    Currency num(int i) { return eval(i).number(); }
    QString text(int i) { return eval(i).text(); }

    bool condition(int i)
    {
        const Value v = eval(i);
        return v.type() == ValueType::Boolean ? v.boolean() : v.number().raw() != 0;
    }

    Value item(const Node& n) const
    {
        const QVariant v = m_row.items.value(n.id);
        if (n.type == ValueType::Text)
            return Value::text(v.isNull() ? QString(u""_s) : v.toString());
        if (v.isNull())
            return Value::number(Currency());
        bool ok = false;
        Currency c;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
            c = Currency::fromInt(v.toLongLong(), &ok);
            break;
        case QMetaType::QString:
            c = Currency::fromText(v.toString().trimmed(), &ok);
            if (!ok)
                c = Currency::fromDouble(v.toDouble(&ok), &ok);
            break;
        default:
            c = Currency::fromDouble(v.toDouble(), &ok);
        }
        if (!ok)
            fail(ErrorKind::Overflow, n, n.text);
        return Value::number(c);
    }

    Currency datePart(const Node& n)
    {
        int year = m_today.year(), month = m_today.month(), day = m_today.day();
        if (!n.children.empty()) {
            const QString t = text(n.children[0]);
            if (t.isEmpty())
                return Currency();
            const QDate d = detail::isoDate(t);
            if (!d.isValid())
                fail(ErrorKind::InvalidArgument, n, n.text);
            year = d.year(), month = d.month(), day = d.day();
        }
        const int part = n.function == Function::Year ? year : n.function == Function::Month ? month : day;
        return Currency::fromInt(part);
    }

    Value call(const Node& n)
    {
        const auto& args = n.children;
        switch (n.function) {
        case Function::Abs: {
            const Currency x = num(args[0]);
            return Value::number(x.raw() < 0 ? orFail(x.checkedNeg(), n) : x);
        }
        case Function::Int: {
            const qint64 raw = num(args[0]).raw();
            qint64 units = raw / Currency::Scale;
            if (raw % Currency::Scale != 0 && raw < 0)
                --units;
            bool ok = false;
            const Currency v = Currency::fromInt(units, &ok);
            if (!ok)
                fail(ErrorKind::Overflow, n, n.text);
            return Value::number(v);
        }
        case Function::Sqr: {
            const Currency x = num(args[0]);
            if (x.raw() < 0)
                fail(ErrorKind::InvalidArgument, n, n.text);
            return Value::number(Currency::fromDouble(std::sqrt(x.toDouble())));
        }
        case Function::Exp: {
            bool ok = false;
            const Currency v = Currency::fromDouble(std::exp(num(args[0]).toDouble()), &ok);
            if (!ok)
                fail(ErrorKind::Overflow, n, n.text);
            return Value::number(v);
        }
        case Function::Round: {
            const Currency x = num(args[0]);
            const qint64 places =
                args.size() > 1 ? std::clamp<qint64>(detail::wholeUnits(num(args[1])), 0, 4) : 0;
            try {
                return Value::number(x.round(int(places)));
            } catch (const money::CurrencyError&) {
                fail(ErrorKind::Overflow, n, n.text);
            }
        }
        case Function::Str:
            return Value::text(detail::numberText(num(args[0])));
        case Function::Len:
            return Value::number(Currency::fromInt(detail::codePointCount(text(args[0]))));
        case Function::Lower:
            return Value::text(detail::asciiLower(text(args[0])));
        case Function::Upper:
            return Value::text(detail::asciiUpper(text(args[0])));
        case Function::Trim:
            return Value::text(detail::trimBlanks(text(args[0])));
        case Function::Val: {
            const auto v = detail::leadingNumber(text(args[0]));
            if (!v)
                fail(ErrorKind::Overflow, n, n.text);
            return Value::number(*v);
        }
        case Function::Substr: {
            const QString t = text(args[0]);
            const qint64 start = detail::wholeUnits(num(args[1]));
            const qint64 length = detail::wholeUnits(num(args[2]));
            if (length < 0)
                fail(ErrorKind::InvalidArgument, n, n.text);
            return Value::text(detail::substring(t, start, length));
        }
        case Function::Day:
        case Function::Month:
        case Function::Year:
            return Value::number(datePart(n));
        case Function::Iff:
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
        if (a.kind == NodeKind::Number && !a.text.isEmpty())
            return a.text;
        return detail::numberText(num(i));
    }

    Value history(const Node& n, const std::vector<int>& args)
    {
        if (!m_history)
            fail(ErrorKind::NotAvailable, n, n.text);
        HistoryQuery q;
        q.account = written(args[0]);
        q.year = written(args[1]);
        q.category = written(args[2]);
        q.firstMonth = static_cast<int>(detail::wholeUnits(num(args[3])));
        q.lastMonth = static_cast<int>(detail::wholeUnits(num(args[4])));
        q.item = text(args[5]);
        FormulaError error;
        const std::optional<Currency> sum = m_history->sum(q, m_row, &error);
        if (!sum) {
            if (error.kind == ErrorKind::None)
                error.kind = ErrorKind::NotAvailable;
            error.position = n.position;
            throw EvalFailure{error};
        }
        return Value::number(*sum);
    }

    const std::vector<Node>& m_nodes;
    const PayrollRow& m_row;
    QDate m_today;
    HistorySource* m_history = nullptr;
};

} // namespace

namespace detail {

Evaluation evaluateNode(const std::vector<Node>& nodes, int node, const PayrollRow& row, const QDate& today,
                        HistorySource* history)
{
    Evaluation out;
    try {
        out.value = Evaluator(nodes, row, today, history).eval(node);
    } catch (const EvalFailure& failure) {
        out.error = failure.error;
    }
    return out;
}

QString numberText(Currency value)
{
    QString t = value.toString(4);
    while (t.endsWith(u'0'))
        t.chop(1);
    if (t.endsWith(u'.'))
        t.chop(1);
    return t;
}

} // namespace detail

Evaluation evaluate(const Formula& formula, const PayrollRow& row, const QDate& today, HistorySource* history)
{
    if (!formula.isValid())
        return Evaluation{std::nullopt, formula.error()};
    return detail::evaluateNode(formula.nodes(), formula.root(), row, today, history);
}

} // namespace wj::formula
