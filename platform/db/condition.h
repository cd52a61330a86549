#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>

namespace wj::db {

// The comparisons a condition may make; nothing else ever reaches SQL.
enum class CompareOp
{
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Contains,    // the value anywhere in the column, its own characters literal, letter case ignored
    NotContains, // not Contains; an empty or Null column does not contain anything
    IsEmpty,     // Null, or the empty text for a text column; no value
};

// A WHERE condition as data: comparisons of a column with a value, joined by AND
// and OR into a tree. Columns are keys that the store resolves through its own
// fixed list (resolveCondition); values are always bound. Windows and logic
// build these; only a store turns one into SQL.
struct Condition
{
    enum class Kind
    {
        Empty, // no condition: every row
        Compare,
        All, // AND of parts
        Any, // OR of parts
    };
    Kind kind = Kind::Empty;
    QString column;
    CompareOp op = CompareOp::Equal;
    QVariant value;
    // Texts compared as the old server did, without regard to letter case.
    bool ignoreCase = false;
    QList<Condition> parts;

    static Condition compare(QString column, CompareOp op, QVariant value, bool ignoreCase = false);
    // Empty parts are left out; one part stands for itself; none is Empty.
    static Condition all(QList<Condition> parts);
    static Condition any(QList<Condition> parts);

    bool isEmpty() const { return kind == Kind::Empty; }
    // Every column the condition names, in tree order.
    QStringList columns() const;

    friend bool operator==(const Condition&, const Condition&) = default;
};

// How a store names a condition's column in SQL: an identifier from its fixed
// list or from db::ident, never text from the condition.
struct ConditionColumn
{
    enum class Type
    {
        Text,
        Number,
    };
    QString sql;
    Type type = Type::Text;
};
using ColumnResolver = std::function<std::optional<ConditionColumn>(const QString& column)>;

// A condition's SQL with the values of its placeholders in order.
struct BoundSql
{
    QString sql;
    QVariantList values;
    bool isEmpty() const { return sql.isEmpty(); }
};

// The condition as SQL. A column the resolver does not know, or a value a
// number column cannot take, is refused (ErrorKind::Invalid) and gives no SQL.
Result<BoundSql> resolveCondition(const Condition& condition, const ColumnResolver& resolve);

// Escapes LIKE's wildcards and the escape character itself ('\', used with ESCAPE '\').
QString likeLiteral(const QString& text);

} // namespace wj::db
