#include "platform/formula/sqlemitter.h"

#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/formula/evaluator_p.h"
#include "platform/formula/textrules_p.h"

#include <algorithm>

namespace wj::formula {

using namespace Qt::Literals::StringLiterals;

namespace {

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
    operator Sql() && { return std::move(m_sql); }

private:
    Sql m_sql;
};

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
    default:
        return u"formula invalid argument"_s;
    }
}

// val() on PostgreSQL: the leading number that SQLite's CAST AS REAL reads. The
// blank class holds the control characters themselves; no '?' so that nothing in
// it looks like a placeholder.
const QString PgLeadingNumber =
    u"'^[ \t\n\v\f\r]*([-+]{0,1}(?:[0-9]+[.]{0,1}[0-9]*|[.][0-9]+)(?:[eE][-+]{0,1}[0-9]+){0,1})'"_s;
const QString PgIsoDate = u"'^[0-9]{4}-[0-9]{2}-[0-9]{2}$'"_s;

class Emitter
{
public:
    Emitter(const std::vector<Node>& nodes, const SqlOptions& options)
        : m_nodes(nodes)
        , m_options(options)
        , m_pg(options.backend == db::Backend::Postgres)
    {}

    Sql emit(int i, bool verified)
    {
        const Node& n = m_nodes[i];
        // A part that reads no row either works for every row or fails for every row
        // that reaches it. PostgreSQL folds such parts while planning, also inside a
        // branch no row takes, so a failing one is replaced by a failure it cannot fold.
        if (!verified && n.rowIndependent && n.kind != NodeKind::Number && n.kind != NodeKind::Text) {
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
            return number(n.number);
        case NodeKind::Text:
            return Sql{u"?"_s, {n.text}};
        case NodeKind::Item:
            return Sql{u"coalesce("_s + db::ident::itemColumn(n.id) +
                           (n.type == ValueType::Text ? u",'')"_s : u",0)"_s),
                       {}};
        case NodeKind::ContextName:
            fail(ErrorKind::MisplacedName, n, n.text);
        case NodeKind::Negate:
            return Out() << u"(-" << sub(0) << u")";
        case NodeKind::Add:
            return Out() << u"(" << sub(0) << u" + " << sub(1) << u")";
        case NodeKind::Subtract:
            return Out() << u"(" << sub(0) << u" - " << sub(1) << u")";
        case NodeKind::Multiply:
            return Out() << u"(" << sub(0) << u" * " << sub(1) << u")";
        case NodeKind::Divide:
            // PostgreSQL raises by itself. SQLite gives Null, which is never a value of
            // these expressions otherwise; and a REAL dividend keeps 7/2 from being 3.
            if (m_pg)
                return Out() << u"(" << sub(0) << u" / " << sub(1) << u")";
            return Out() << u"coalesce(CAST(" << sub(0) << u" AS REAL) / " << sub(1) << u", "
                         << raise(ValueType::Number, ErrorKind::DivisionByZero) << u")";
        case NodeKind::Concat:
            return Out() << u"(" << sub(0) << u" || " << sub(1) << u")";
        case NodeKind::Compare: {
            if (m_nodes[n.children[0]].type == ValueType::Number)
                return Out() << u"(" << sub(0) << u" " << sqlOp(n.op) << u" " << sub(1) << u")";
            return Out() << u"(" << folded(sub(0)) << (m_pg && isOrdering(n.op) ? u" COLLATE \"C\" " : u" ")
                         << sqlOp(n.op) << u" " << folded(sub(1)) << u")";
        }
        case NodeKind::And:
            return Out() << u"(" << condition(n.children[0], verified) << u" AND "
                         << condition(n.children[1], verified) << u")";
        case NodeKind::Or:
            return Out() << u"(" << condition(n.children[0], verified) << u" OR "
                         << condition(n.children[1], verified) << u")";
        case NodeKind::DepartmentCompare:
            // Codes are data: bound, never pasted.
            return Out() << u"(cDept_Num" << (m_pg && isOrdering(n.op) ? u" COLLATE \"C\" " : u" ")
                         << sqlOp(n.op) << u" " << Sql{u"?"_s, {n.code}} << u")";
        case NodeKind::CategoryCompare:
            return Out() << u"(iPsnGrd_id " << sqlOp(n.op) << u" " << QString::number(n.id) << u")";
        case NodeKind::Call:
            return call(n, verified);
        }
        fail(ErrorKind::InvalidArgument, n, n.text);
    }

private:
    [[noreturn]] static void fail(ErrorKind kind, const Node& at, QString name)
    {
        throw EmitFailure{FormulaError{kind, at.position, std::move(name)}};
    }

    // A failure raised only when a row reaches it. SQLite: a JSON path error with the
    // message in it. PostgreSQL: a failing cast made volatile by random(), so that
    // the planner cannot fold it.
    Sql raise(ValueType type, ErrorKind kind) const
    {
        const QString message = raiseMessage(kind);
        if (!m_pg)
            return Sql{u"json_extract('{}', '$ "_s + message + u"')"_s, {}};
        const QString failing =
            u"CAST('"_s + message + u"' || substr(CAST(random() AS text), 1, 0) AS integer)"_s;
        switch (type) {
        case ValueType::Text:
            return Sql{u"CAST("_s + failing + u" AS text)"_s, {}};
        case ValueType::Boolean:
            return Sql{u"("_s + failing + u" = 0)"_s, {}};
        default:
            return Sql{u"CAST("_s + failing + u" AS numeric)"_s, {}};
        }
    }

    // PostgreSQL reads 200 as an integer, and 7/2 as 3: every number there is numeric.
    Sql number(Currency value) const
    {
        QString t = detail::numberText(value);
        if (m_pg && !t.contains(u'.'))
            t += u".0"_s;
        return Sql{t, {}};
    }

    Sql folded(const Sql& text) const
    {
        if (!m_pg)
            return Out() << u"lower(" << text << u")";
        return Out() << u"translate(" << text
                     << u", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')";
    }

    Sql condition(int i, bool verified)
    {
        if (m_nodes[i].type == ValueType::Boolean)
            return emit(i, verified);
        return Out() << u"(" << emit(i, verified) << u" <> 0)";
    }

    Sql integer(const Sql& x) const
    {
        if (m_pg)
            return Out() << u"CAST(trunc(" << x << u") AS integer)";
        return Out() << u"CAST(" << x << u" AS INTEGER)";
    }

    const Node* literal(int i) const { return m_nodes[i].kind == NodeKind::Number ? &m_nodes[i] : nullptr; }

    Sql call(const Node& n, bool verified)
    {
        auto arg = [&](std::size_t k) {
            return emit(n.children[k], verified);
        };
        const bool math = m_pg || m_options.sqliteMathFunctions;
        switch (n.function) {
        case Function::Abs:
            return Out() << u"abs(" << arg(0) << u")";
        case Function::Int: {
            if (math)
                return Out() << u"floor(" << arg(0) << u")";
            const Sql x = arg(0);
            const Sql whole = integer(x);
            return Out() << u"(CASE WHEN " << x << u" < " << whole << u" THEN " << whole << u" - 1 ELSE "
                         << whole << u" END)";
        }
        case Function::Sqr:
            if (!math)
                fail(ErrorKind::NotAvailable, n, n.text);
            if (m_pg)
                return Out() << u"sqrt(" << arg(0) << u")";
            return Out() << u"coalesce(sqrt(" << arg(0) << u"), "
                         << raise(ValueType::Number, ErrorKind::InvalidArgument) << u")";
        case Function::Exp:
            if (!math)
                fail(ErrorKind::NotAvailable, n, n.text);
            if (m_pg)
                return Out() << u"exp(" << arg(0) << u")";
            // SQLite overflows to infinity; 9e999 is how it writes infinity.
            return Out() << u"coalesce(nullif(exp(" << arg(0) << u"), 9e999), "
                         << raise(ValueType::Number, ErrorKind::Overflow) << u")";
        case Function::Round: {
            if (n.children.size() == 1)
                return Out() << u"round(" << arg(0) << u")";
            if (const Node* places = literal(n.children[1]))
                return Out() << u"round(" << arg(0) << u", "
                             << QString::number(std::clamp<qint64>(detail::wholeUnits(places->number), 0, 4))
                             << u")";
            // Currency holds 4 decimals, so more places than that change nothing.
            const Sql places = integer(arg(1));
            if (m_pg)
                return Out() << u"round(" << arg(0) << u", greatest(0, least(4, " << places << u")))";
            return Out() << u"round(" << arg(0) << u", max(0, min(4, " << places << u")))";
        }
        case Function::Str:
            if (m_pg)
                return Out() << u"CAST(trim_scale(round(" << arg(0) << u", 4)) AS text)";
            // Adding 0.0 turns a rounded -0.0 into 0.0, which prints without a sign.
            return Out() << u"rtrim(rtrim(printf('%.4f', round(" << arg(0) << u", 4) + 0.0), '0'), '.')";
        case Function::Len:
            if (m_pg)
                return Out() << u"CAST(length(" << arg(0) << u") AS numeric)";
            return Out() << u"length(" << arg(0) << u")";
        case Function::Lower:
            if (m_pg)
                return folded(arg(0));
            return Out() << u"lower(" << arg(0) << u")";
        case Function::Upper:
            if (m_pg)
                return Out() << u"translate(" << arg(0)
                             << u", 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')";
            return Out() << u"upper(" << arg(0) << u")";
        case Function::Trim:
            return Out() << (m_pg ? u"btrim(" : u"trim(") << arg(0) << u")";
        case Function::Val:
            if (m_pg)
                return Out() << u"coalesce(CAST(substring(" << arg(0) << u", " << PgLeadingNumber
                             << u") AS numeric), 0.0)";
            return Out() << u"CAST(" << arg(0) << u" AS REAL)";
        case Function::Substr:
            return substr(n, verified);
        case Function::Day:
        case Function::Month:
        case Function::Year:
            return datePart(n, verified);
        case Function::Iff:
            return Out() << u"(CASE WHEN " << condition(n.children[0], verified) << u" THEN " << arg(1)
                         << u" ELSE " << arg(2) << u" END)";
        case Function::Lssj:
            fail(ErrorKind::NotAvailable, n, n.text);
        }
        fail(ErrorKind::InvalidArgument, n, n.text);
    }

    Sql substr(const Node& n, bool verified)
    {
        const Sql text = emit(n.children[0], verified);
        const Node* s = literal(n.children[1]);
        const Node* l = literal(n.children[2]);
        if (s && l) {
            const qint64 start = detail::wholeUnits(s->number);
            const qint64 length = detail::wholeUnits(l->number); // literals are never negative
            const qint64 from = std::max<qint64>(start, 1);
            return Out() << u"substr(" << text << u", " << QString::number(from) << u", "
                         << QString::number(std::max<qint64>(start + length - from, 0)) << u")";
        }
        const Sql start = integer(emit(n.children[1], verified));
        const Sql length = integer(emit(n.children[2], verified));
        // PostgreSQL's substr already takes a start before 1 the SQL way and refuses a
        // negative length; SQLite counts a negative start from the end.
        if (m_pg)
            return Out() << u"substr(" << text << u", " << start << u", " << length << u")";
        const Sql from = Out() << u"max(" << start << u", 1)";
        return Out() << u"(CASE WHEN " << length << u" < 0 THEN "
                     << raise(ValueType::Text, ErrorKind::InvalidArgument) << u" ELSE substr(" << text
                     << u", " << from << u", max(" << start << u" + " << length << u" - " << from
                     << u", 0)) END)";
    }

    Sql datePart(const Node& n, bool verified)
    {
        if (n.children.empty()) {
            const QDate& d = m_options.today;
            const int part = n.function == Function::Year    ? d.year()
                             : n.function == Function::Month ? d.month()
                                                             : d.day();
            return number(Currency::fromInt(part));
        }
        const Sql t = emit(n.children[0], verified);
        const Sql failure = raise(ValueType::Number, ErrorKind::InvalidArgument);
        if (m_pg) {
            const QStringView field = n.function == Function::Year    ? u"YEAR"
                                      : n.function == Function::Month ? u"MONTH"
                                                                      : u"DAY";
            return Out() << u"(CASE WHEN " << t << u" = '' THEN 0.0 WHEN " << t << u" ~ " << PgIsoDate
                         << u" THEN EXTRACT(" << field << u" FROM CAST(" << t << u" AS date)) ELSE "
                         << failure << u" END)";
        }
        // date() normalises what it can read, so only a real ISO date comes back unchanged.
        const QStringView format = n.function == Function::Year    ? u"%Y"
                                   : n.function == Function::Month ? u"%m"
                                                                   : u"%d";
        return Out() << u"(CASE WHEN " << t << u" = '' THEN 0 WHEN date(" << t << u") = " << t
                     << u" THEN CAST(strftime('" << format << u"', " << t << u") AS INTEGER) ELSE " << failure
                     << u" END)";
    }

    const std::vector<Node>& m_nodes;
    const SqlOptions& m_options;
    bool m_pg;
};

} // namespace

SqlOptions SqlOptions::forDatabase(db::SuiteDatabase& db, const QDate& today)
{
    SqlOptions o;
    o.backend = db.backend();
    o.today = today;
    if (db.isSqlite())
        o.sqliteMathFunctions = db.scalar(u"SELECT sqrt(4)"_s).isValid();
    return o;
}

Emission emitSql(const Formula& formula, const SqlOptions& options)
{
    Emission out;
    if (!formula.isValid()) {
        out.error = formula.error();
        return out;
    }
    try {
        Sql sql = Emitter(formula.nodes(), options).emit(formula.root(), false);
        out.expression = SqlExpression{std::move(sql.text), std::move(sql.params)};
    } catch (const EmitFailure& failure) {
        out.error = failure.error;
    }
    return out;
}

} // namespace wj::formula
