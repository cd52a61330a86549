/*
 * Builds trees of conditions and turns them into SQL text with ? marks and a matching list of
 * values. resolveWith() walks the tree and leaves each comparison to compareSql(), which takes the
 * column's SQL from the caller's resolver, so the name in a condition does not itself reach the
 * SQL. resolveCondition() keeps lists of values inline, while ConditionKeys::resolve() puts those
 * past its limit into temporary key tables. The ConditionKeys object must live until the SQL has
 * run, as its destructor drops the tables.
 */
#include "platform/db/condition.h"

#include "platform/db/bulkinsert.h"
#include "platform/db/suitedatabase.h"

#include <QSet>

#include <atomic>
#include <cmath>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

namespace {

// Drops empty parts and returns a lone part without a wrapper; with no part left the result is a
// default Condition, for Any as well as for All.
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
    case CompareOp::In:
    case CompareOp::StartsWith:
        // compareSql() writes these with SQL of their own and returns before it asks for an
        // operator.
        break;
    }
    return {};
}

// Where a long membership list goes: a key table's name, or a failure.
using KeyTableFn = std::function<Result<QString>(const QVariantList& values, bool numbers)>;
struct KeyLists
{
    KeyTableFn make; // none: every list inline
    // A list of exactly this length still goes inline.
    int inlineLimit = 0;
};

// A value a number column takes, bound as an integer when it is whole; none when it is no number.
std::optional<QVariant> numberValue(const QVariant& value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // Whole numbers go in as integers, so an integer column compares with an integer.
    const bool whole = std::trunc(number) == number && std::abs(number) < 9e15;
    // Below 9e15 a double holds each whole number exactly and the cast stays in range; "12.0"
    // becomes the integer 12, while 12.5 stays a double.
    return whole ? QVariant(static_cast<qlonglong>(number)) : QVariant(number);
}

// Writes the list as IN with one mark per value, or as EXISTS on a key table, where the values sit
// in the table and none is bound. Repeats are found by the text of the converted value, so the
// numbers 7, "7.0" and 8 come out as 7 and 8.
Result<BoundSql> membershipSql(const Condition& c, const QString& col, bool text, const KeyLists& keys)
{
    QVariantList values;
    QSet<QString> seen;
    for (const QVariant& v : c.value.toList()) {
        QVariant bound;
        if (text) {
            bound = v.toString();
        } else {
            const std::optional<QVariant> n = numberValue(v);
            if (!n)
                return Error::invalid(u"not a number"_s, v.toString());
            bound = *n;
        }
        // Each value once: a key table holds its keys unique.
        if (!seen.contains(bound.toString())) {
            seen.insert(bound.toString());
            values << bound;
        }
    }
    // An empty list matches no row; PostgreSQL does not accept IN () with nothing in it.
    if (values.isEmpty())
        return BoundSql{u"1 = 0"_s, {}};
    if (keys.make && values.size() > keys.inlineLimit) {
        const Result<QString> table = keys.make(values, !text);
        if (!table.ok())
            return table.error();
        return BoundSql{u"EXISTS (SELECT 1 FROM "_s + *table + u" WHERE "_s + *table + u".k = "_s + col + u')', {}};
    }
    QString marks = u"?"_s;
    marks.reserve(values.size() * 3);
    for (qsizetype i = 1; i < values.size(); ++i)
        marks += u", ?"_s;
    return BoundSql{col + u" IN ("_s + marks + u')', values};
}

// Begins with one of the values: each prefix compared as one code, or, past the
// limit, the key table's prefixes tested against the column's leading characters.
Result<BoundSql> prefixListSql(const Condition& c, const QString& col, const KeyLists& keys)
{
    QVariantList values;
    QSet<QString> seen;
    for (const QVariant& v : c.value.toList()) {
        const QString prefix = v.toString();
        if (!seen.contains(prefix)) {
            seen.insert(prefix);
            values << prefix;
        }
    }
    if (values.isEmpty())
        return BoundSql{u"1 = 0"_s, {}};
    // With ignoreCase both sides of the comparison go through lower(), so the prefix "Ab" also
    // finds "aB1".
    const auto side = [&](const QString& sql) { return c.ignoreCase ? u"lower("_s + sql + u')' : sql; };
    if (keys.make && values.size() > keys.inlineLimit) {
        const Result<QString> table = keys.make(values, false);
        if (!table.ok())
            return table.error();
        const QString k = *table + u".k"_s;
        return BoundSql{u"EXISTS (SELECT 1 FROM "_s + *table + u" WHERE "_s
                            + side(u"substr("_s + col + u", 1, length("_s + k + u"))"_s) + u" = "_s + side(k) + u')',
                        {}};
    }
    // The length is bound before its prefix, in the order of the marks: "40" and "5" give 2, "40",
    // 1, "5".
    BoundSql out;
    for (const QVariant& prefix : values) {
        if (!out.sql.isEmpty())
            out.sql += u" OR "_s;
        out.sql += side(u"substr("_s + col + u", 1, ?)"_s) + u" = "_s + side(u"?"_s);
        out.values << static_cast<qlonglong>(prefix.toString().size()) << prefix;
    }
    // The brackets keep the ORs together when a caller puts an AND beside them.
    out.sql = u'(' + out.sql + u')';
    return out;
}

Result<BoundSql> compareSql(const Condition& c, const ColumnResolver& resolve, const KeyLists& keys)
{
    // A missing resolver counts as an unknown column. Either is an error, since leaving the
    // comparison out would change which rows are chosen.
    const std::optional<ConditionColumn> column = resolve ? resolve(c.column) : std::nullopt;
    if (!column || column->sql.isEmpty())
        return Error::invalid(u"unknown column in a condition"_s, c.column);
    const QString& col = column->sql;
    const bool text = column->type == ConditionColumn::Type::Text;
    // Needs no value. In a text column Null and the empty text count alike; a number column is
    // empty only when Null.
    if (c.op == CompareOp::IsEmpty)
        return BoundSql{text ? QString(u"("_s + col + u" IS NULL OR "_s + col + u" = '')"_s)
                             : QString(col + u" IS NULL"_s),
                        {}};
    if (c.op == CompareOp::In)
        return membershipSql(c, col, text, keys);
    if (c.op == CompareOp::StartsWith) {
        if (!text)
            return Error::invalid(u"a number column has no prefix"_s, c.column);
        // startsWithAny() arrives here as a list even for a single prefix; with none it matches no
        // row.
        if (c.value.typeId() == QMetaType::QVariantList || c.value.typeId() == QMetaType::QStringList)
            return prefixListSql(c, col, keys);
        // The leading characters compared, never LIKE: a code holds no wildcard.
        const QString prefix = c.value.toString();
        // For "40" the first 2 characters are compared. An empty prefix compares two empty texts
        // and so takes each row whose column is not Null.
        const QVariant length = static_cast<qlonglong>(prefix.size());
        if (c.ignoreCase)
            return BoundSql{u"lower(substr("_s + col + u", 1, ?)) = lower(?)"_s, {length, prefix}};
        return BoundSql{u"substr("_s + col + u", 1, ?) = ?"_s, {length, prefix}};
    }
    if (c.op == CompareOp::Contains || c.op == CompareOp::NotContains) {
        if (!text)
            return Error::invalid(u"a number column cannot contain a text"_s, c.column);
        // "50%" becomes %50\%%, so a percent sign in the text is looked for as a character.
        const QString pattern = u'%' + likeLiteral(c.value.toString()) + u'%';
        // LIKE folds letter case on SQLite only; lower() on both sides makes both backends alike.
        const QString like = u"lower("_s + col + u") LIKE lower(?) ESCAPE '\\'"_s;
        if (c.op == CompareOp::Contains)
            return BoundSql{like, {pattern}};
        // An empty or Null column contains nothing.
        return BoundSql{u"("_s + col + u" IS NULL OR NOT ("_s + like + u"))"_s, {pattern}};
    }
    if (!text) {
        const std::optional<QVariant> bound = numberValue(c.value);
        if (!bound)
            return Error::invalid(u"not a number"_s, c.value.toString());
        // A Null column fails these comparisons, <> included, unlike NotContains above, which lets
        // Null through.
        return BoundSql{col + operatorText(c.op) + u'?', {*bound}};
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

Condition Condition::in(QString column, QVariantList values)
{
    return compare(std::move(column), CompareOp::In, QVariant(std::move(values)));
}

Condition Condition::in(QString column, const QStringList& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (const QString& v : values)
        list << v;
    return in(std::move(column), std::move(list));
}

Condition Condition::startsWith(QString column, QString prefix)
{
    return compare(std::move(column), CompareOp::StartsWith, QVariant(std::move(prefix)));
}

Condition Condition::startsWithAny(QString column, const QStringList& prefixes)
{
    QVariantList list;
    list.reserve(prefixes.size());
    for (const QString& p : prefixes)
        list << p;
    return compare(std::move(column), CompareOp::StartsWith, QVariant(std::move(list)));
}

Condition Condition::all(QList<Condition> parts)
{
    return joined(Kind::All, std::move(parts));
}

Condition Condition::any(QList<Condition> parts)
{
    return joined(Kind::Any, std::move(parts));
}

// Names come depth first, and a column used twice is listed twice.
QStringList Condition::columns() const
{
    QStringList out;
    if (kind == Kind::Compare)
        out << column;
    for (const Condition& p : parts)
        out << p.columns();
    return out;
}

namespace {

Result<BoundSql> resolveWith(const Condition& condition, const ColumnResolver& resolve, const KeyLists& keys)
{
    switch (condition.kind) {
    case Condition::Kind::Empty:
        return BoundSql{};
    case Condition::Kind::Compare:
        return compareSql(condition, resolve, keys);
    case Condition::Kind::All:
    case Condition::Kind::Any:
        break;
    }
    BoundSql out;
    const QString joiner = condition.kind == Condition::Kind::All ? u" AND "_s : u" OR "_s;
    for (const Condition& part : condition.parts) {
        const Result<BoundSql> p = resolveWith(part, resolve, keys);
        if (!p.ok())
            return p;
        if (p->isEmpty())
            continue;
        if (!out.sql.isEmpty())
            out.sql += joiner;
        // Brackets round each part let an OR inside an AND keep its meaning: a = 1 and either b =
        // 2 or c = 3 gives (a = ?) AND ((b = ?) OR (c = ?)), with 1, 2, 3 in the order of the
        // marks.
        out.sql += u'(' + p->sql + u')';
        out.values += p->values;
    }
    return out;
}

} // namespace

Result<BoundSql> resolveCondition(const Condition& condition, const ColumnResolver& resolve)
{
    // With no way to make a key table, each list goes inline whatever its length.
    return resolveWith(condition, resolve, {});
}

ConditionKeys::ConditionKeys(SuiteDatabase& db, int inlineLimit)
    : m_db(db)
    , m_inlineLimit(std::max(0, inlineLimit))
{
}

ConditionKeys::~ConditionKeys()
{
    // A rolled-back transaction may have taken a table with it already.
    for (const QString& table : m_tables)
        m_db.executeIgnoringErrors(u"DROP TABLE IF EXISTS "_s + table);
}

// May run statements of its own: a key table is created and filled here, before the caller runs
// the SQL that reads it. With a limit of 0 each list that is not empty gets one.
Result<BoundSql> ConditionKeys::resolve(const Condition& condition, const ColumnResolver& resolve)
{
    return resolveWith(
        condition, resolve,
        {[this](const QVariantList& values, bool numbers) { return keyTable(values, numbers); }, m_inlineLimit});
}

// Creates a table with the single column k, fills it and returns its name. The primary key refuses
// a duplicate, so values must hold each key once; membershipSql() and prefixListSql() both drop
// repeats first.
Result<QString> ConditionKeys::keyTable(const QVariantList& values, bool numbers)
{
    // TEMP tables are the connection's own; the number only keeps this process's tables apart.
    static std::atomic<int> sequence{0};
    const QString table = u"wj_keys_"_s + QString::number(++sequence);
    const QString type = numbers ? m_db.dialect().doubleType() : m_db.dialect().textType(255);
    if (const ExecResult made = m_db.execute(m_db.dialect().createTemporaryTable() + u' ' + table + u" (k "_s
                                             + type + u" PRIMARY KEY)"_s);
        !made)
        return made.failure();
    // Noted as soon as the table exists, so that the destructor drops it even when filling it
    // fails.
    m_tables << table;
    BulkInsert keys(m_db, table, {{u"k"_s, numbers ? BulkColumn::Kind::Number : BulkColumn::Kind::Text}});
    if (!keys.isValid())
        return keys.failure();
    for (const QVariant& v : values)
        if (const ExecResult added = keys.add({v}); !added)
            return added.failure();
    // Writes the last short batch: of 200 keys on SQLite, add() has sent 192 in three statements
    // of 64, and 8 remain.
    if (const ExecResult done = keys.finish(); !done)
        return done.failure();
    // PostgreSQL plans a fresh table blind; its statistics make the EXISTS a hash join.
    if (m_db.backend() == Backend::Postgres)
        if (const ExecResult analysed = m_db.execute(u"ANALYZE "_s + table); !analysed)
            return analysed.failure();
    return table;
}

// The backslash must match the ESCAPE in compareSql() and is itself escaped: a_b becomes a\_b, and
// a\b becomes a\\b.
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
