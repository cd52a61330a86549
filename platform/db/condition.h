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
    In,          // one of the values of a list (a QVariantList or QStringList); an empty list holds no row
    StartsWith,  // a text column whose text begins with the value's characters (a code prefix);
                 // with a list, with the characters of one of its values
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
    static Condition in(QString column, QVariantList values);
    static Condition in(QString column, const QStringList& values);
    static Condition startsWith(QString column, QString prefix);
    // Begins with one of the prefixes; an empty list holds no row.
    static Condition startsWithAny(QString column, const QStringList& prefixes);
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
// A membership list goes in as one bound placeholder per value.
Result<BoundSql> resolveCondition(const Condition& condition, const ColumnResolver& resolve);

class SuiteDatabase;

// Resolves conditions for statements on one connection. A membership or prefix
// list longer than inlineLimit goes into a TEMP key table of the connection,
// filled with BulkInsert and tested with EXISTS: a hundred thousand chosen
// persons cost one bulk write, not a statement of a hundred thousand
// placeholders. The key tables are dropped when the object goes; use the SQL
// while it lives.
class ConditionKeys
{
public:
    static constexpr int kInlineLimit = 200;

    explicit ConditionKeys(SuiteDatabase& db, int inlineLimit = kInlineLimit);
    ~ConditionKeys();
    ConditionKeys(const ConditionKeys&) = delete;
    ConditionKeys& operator=(const ConditionKeys&) = delete;

    // As resolveCondition; a key table that cannot be written fails with the driver's reason.
    Result<BoundSql> resolve(const Condition& condition, const ColumnResolver& resolve);
    // The key tables made so far.
    const QStringList& tables() const { return m_tables; }

private:
    Result<QString> keyTable(const QVariantList& values, bool numbers);

    SuiteDatabase& m_db;
    int m_inlineLimit;
    QStringList m_tables;
};

// Escapes LIKE's wildcards and the escape character itself ('\', used with ESCAPE '\').
QString likeLiteral(const QString& text);

} // namespace wj::db
