#include "platform/db/condition.h"

#include <cmath>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

Condition joined(Condition::Kind kind, QList<Condition> parts)
{
    QList<Condition> kept;
    for (Condition& p : parts)
        if (!p.isEmpty())
            kept.append(std::move(p));
    if (kept.size() == 1)
        return kept.takeFirst();
    Condition c;
    if (!kept.isEmpty()) {
        c.kind = kind;
        c.parts = std::move(kept);
    }
    return c;
}

QString operatorText(CompareOp op)
{
    switch (op) {
    case CompareOp::Equal:
        return u" = "_s;
    case CompareOp::NotEqual:
        return u" <> "_s;
    case CompareOp::Less:
        return u" < "_s;
    case CompareOp::LessOrEqual:
        return u" <= "_s;
    case CompareOp::Greater:
        return u" > "_s;
    case CompareOp::GreaterOrEqual:
        return u" >= "_s;
    case CompareOp::Contains:
    case CompareOp::NotContains:
    case CompareOp::IsEmpty:
        break;
    }
    return {};
}

Result<BoundSql> compareSql(const Condition& c, const ColumnResolver& resolve)
{
    const std::optional<ConditionColumn> column = resolve ? resolve(c.column) : std::nullopt;
    if (!column || column->sql.isEmpty())
        return Error::invalid(u"unknown column in a condition"_s, c.column);
    const QString& col = column->sql;
    const bool text = column->type == ConditionColumn::Type::Text;
    if (c.op == CompareOp::IsEmpty)
        return BoundSql{text ? QString(u"("_s + col + u" IS NULL OR "_s + col + u" = '')"_s)
                             : QString(col + u" IS NULL"_s),
                        {}};
    if (c.op == CompareOp::Contains || c.op == CompareOp::NotContains) {
        if (!text)
            return Error::invalid(u"a number column cannot contain a text"_s, c.column);
        const QString pattern = u'%' + likeLiteral(c.value.toString()) + u'%';
        // LIKE folds letter case on SQLite only; lower() on both sides makes both backends alike.
        const QString like = u"lower("_s + col + u") LIKE lower(?) ESCAPE '\\'"_s;
        if (c.op == CompareOp::Contains)
            return BoundSql{like, {pattern}};
        // An empty or Null column contains nothing.
        return BoundSql{u"("_s + col + u" IS NULL OR NOT ("_s + like + u"))"_s, {pattern}};
    }
    if (!text) {
        bool ok = false;
        const double number = c.value.toDouble(&ok);
        if (!ok)
            return Error::invalid(u"not a number"_s, c.value.toString());
        // Whole numbers go in as integers, so an integer column compares with an integer.
        const bool whole = std::trunc(number) == number && std::abs(number) < 9e15;
        const QVariant bound = whole ? QVariant(static_cast<qlonglong>(number)) : QVariant(number);
        return BoundSql{col + operatorText(c.op) + u'?', {bound}};
    }
    if (c.ignoreCase)
        return BoundSql{u"lower("_s + col + u')' + operatorText(c.op) + u"lower(?)"_s, {c.value.toString()}};
    return BoundSql{col + operatorText(c.op) + u'?', {c.value.toString()}};
}

} // namespace

Condition Condition::compare(QString column, CompareOp op, QVariant value, bool ignoreCase)
{
    Condition c;
    c.kind = Kind::Compare;
    c.column = std::move(column);
    c.op = op;
    c.value = std::move(value);
    c.ignoreCase = ignoreCase;
    return c;
}

Condition Condition::all(QList<Condition> parts)
{
    return joined(Kind::All, std::move(parts));
}

Condition Condition::any(QList<Condition> parts)
{
    return joined(Kind::Any, std::move(parts));
}

QStringList Condition::columns() const
{
    QStringList out;
    if (kind == Kind::Compare)
        out << column;
    for (const Condition& p : parts)
        out << p.columns();
    return out;
}

Result<BoundSql> resolveCondition(const Condition& condition, const ColumnResolver& resolve)
{
    switch (condition.kind) {
    case Condition::Kind::Empty:
        return BoundSql{};
    case Condition::Kind::Compare:
        return compareSql(condition, resolve);
    case Condition::Kind::All:
    case Condition::Kind::Any:
        break;
    }
    BoundSql out;
    const QString joiner = condition.kind == Condition::Kind::All ? u" AND "_s : u" OR "_s;
    for (const Condition& part : condition.parts) {
        const Result<BoundSql> p = resolveCondition(part, resolve);
        if (!p.ok())
            return p;
        if (p->isEmpty())
            continue;
        if (!out.sql.isEmpty())
            out.sql += joiner;
        out.sql += u'(' + p->sql + u')';
        out.values += p->values;
    }
    return out;
}

QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace wj::db
