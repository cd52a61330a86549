#include "platform/db/dialect.h"

#include <limits>

// The formula language's functions on each backend, for SQL that reads values
// as a formula would (val() of a voucher number, say). No stored figure of a
// formula is computed here: the evaluator computes every one.
namespace wj::db {

namespace {

// val() on PostgreSQL: the leading number that SQLite's CAST AS REAL reads. The
// blank class holds the control characters themselves; no '?' so that nothing in
// it looks like a placeholder.
const QString PgLeadingNumber =
    u"'^[ \t\n\v\f\r]*([-+]{0,1}(?:[0-9]+[.]{0,1}[0-9]*|[.][0-9]+)(?:[eE][-+]{0,1}[0-9]+){0,1})'"_s;
const QString PgIsoDate = u"'^[0-9]{4}-[0-9]{2}-[0-9]{2}$'"_s;

bool fits32(qint64 lo, qint64 hi)
{
    return lo >= std::numeric_limits<qint32>::min() && hi <= std::numeric_limits<qint32>::max();
}

} // namespace

QString Dialect::computedOnce(const QList<std::pair<QString, QString>>& values, const QString& body) const
{
    QStringList columns;
    for (const auto& [value, name] : values)
        columns << value + u" AS "_s + name;
    return u"(SELECT "_s + body + u" FROM (SELECT "_s + columns.join(u", "_s) + computedOnceFence()
           + u") AS wj_once)"_s;
}

// --- SQLite -----------------------------------------------------------------

// A number of at most 15 significant digits is the REAL the decimal functions
// read back as itself; a longer one goes in as the text of its decimal.
QString SqliteDialect::formulaNumber(const QString& digits) const
{
    int significant = 0;
    bool leading = true;
    for (QChar c : digits) {
        if (!c.isDigit())
            continue;
        leading = leading && c == u'0';
        if (!leading)
            ++significant;
    }
    if (!digits.contains(u'.')) {
        bool whole = false;
        digits.toLongLong(&whole);
        if (whole)
            return digits;
    } else {
        // Trailing zeros after the point add no digit.
        for (qsizetype i = digits.size() - 1; i >= 0 && digits[i] == u'0'; --i)
            --significant;
    }
    return significant <= 15 ? digits : u"'"_s + digits + u"'"_s;
}

// A JSON path error with the message in it, raised when a row evaluates it.
QString SqliteDialect::failure(SqlType, const QString& message) const
{
    return u"json_extract('{}', '$ "_s + message + u"')"_s;
}

// SQLite's own arithmetic is binary floating point: numbers go through the
// connection's decimal functions (db/sqlitedecimal.h), which fail the
// statement on a division by zero or an overflow as the evaluator refuses them.
QString SqliteDialect::divide(const QString& a, const QString& b) const
{
    return u"wj_div("_s + a + u", "_s + b + u')';
}

// SQLite's lower and upper map ASCII letters only.
QString SqliteDialect::asciiLower(const QString& text) const
{
    return u"lower("_s + text + u')';
}

QString SqliteDialect::asciiUpper(const QString& text) const
{
    return u"upper("_s + text + u')';
}

QString SqliteDialect::codePointOrder() const
{
    return {};
}

QString SqliteDialect::wholeWithin(const QString& x, qint64 lo, qint64 hi) const
{
    return u"max(%1, min(%2, CAST(%3 AS INTEGER)))"_s.arg(lo).arg(hi).arg(x);
}

QString SqliteDialect::greatest(const QString& a, const QString& b) const
{
    return u"max("_s + a + u", "_s + b + u')';
}

// The decimal functions refuse a negative root and an overflow themselves.
QString SqliteDialect::squareRoot(const QString& x, const QString&) const
{
    return u"wj_sqrt("_s + x + u')';
}

QString SqliteDialect::exponential(const QString& x, const QString&) const
{
    return u"wj_exp("_s + x + u')';
}

QString SqliteDialect::numberText(const QString& x) const
{
    return u"wj_str("_s + x + u')';
}

QString SqliteDialect::textLength(const QString& text) const
{
    return u"length("_s + text + u')';
}

QString SqliteDialect::trimBlanks(const QString& text) const
{
    return u"trim("_s + text + u')';
}

QString SqliteDialect::leadingNumber(const QString& text) const
{
    return u"CAST("_s + text + u" AS REAL)"_s;
}

// date() normalises what it can read, so only a real ISO date comes back unchanged.
QString SqliteDialect::datePart(const QString& v, DatePart part, const QString& invalid) const
{
    const QString format = part == DatePart::Year ? u"%Y"_s : part == DatePart::Month ? u"%m"_s : u"%d"_s;
    return u"CASE WHEN %1 = '' THEN 0 WHEN date(%1) = %1 THEN CAST(strftime('%2', %1) AS INTEGER) ELSE %3 END"_s
        .arg(v, format, invalid);
}

// A subquery with an OFFSET is never merged into the query around it.
QString SqliteDialect::computedOnceFence() const
{
    return u" LIMIT 1 OFFSET 0"_s;
}

// --- PostgreSQL -------------------------------------------------------------

// PostgreSQL reads 200 as an integer, and 7/2 as 3: every number there is numeric.
QString PostgresDialect::formulaNumber(const QString& digits) const
{
    return digits.contains(u'.') ? digits : digits + u".0"_s;
}

// A failing cast made volatile by random(), so that the planner cannot fold it.
QString PostgresDialect::failure(SqlType type, const QString& message) const
{
    const QString failing = u"CAST('"_s + message + u"' || substr(CAST(random() AS text), 1, 0) AS integer)"_s;
    switch (type) {
    case SqlType::Text:
        return u"CAST("_s + failing + u" AS text)"_s;
    case SqlType::Boolean:
        return u"("_s + failing + u" = 0)"_s;
    case SqlType::Number:
        break;
    }
    return u"CAST("_s + failing + u" AS numeric)"_s;
}

// PostgreSQL refuses a division by zero by itself.
QString PostgresDialect::divide(const QString& a, const QString& b) const
{
    return u"("_s + a + u" / "_s + b + u')';
}

QString PostgresDialect::asciiLower(const QString& text) const
{
    return u"translate("_s + text + u", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"_s;
}

QString PostgresDialect::asciiUpper(const QString& text) const
{
    return u"translate("_s + text + u", 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')"_s;
}

QString PostgresDialect::codePointOrder() const
{
    return u" COLLATE \"C\""_s;
}

// Held within the bounds before it becomes an integer: a formula's number may be
// far beyond what an integer column holds.
QString PostgresDialect::wholeWithin(const QString& x, qint64 lo, qint64 hi) const
{
    return u"CAST(greatest(%1, least(%2, trunc(CAST(%3 AS numeric)))) AS %4)"_s.arg(lo).arg(hi).arg(
        x, fits32(lo, hi) ? u"integer"_s : u"bigint"_s);
}

QString PostgresDialect::greatest(const QString& a, const QString& b) const
{
    return u"greatest("_s + a + u", "_s + b + u')';
}

// PostgreSQL refuses a negative root and an overflow by itself.
QString PostgresDialect::squareRoot(const QString& x, const QString&) const
{
    return u"sqrt("_s + x + u')';
}

QString PostgresDialect::exponential(const QString& x, const QString&) const
{
    return u"exp("_s + x + u')';
}

QString PostgresDialect::numberText(const QString& x) const
{
    return u"CAST(trim_scale(round("_s + x + u", 4)) AS text)"_s;
}

QString PostgresDialect::textLength(const QString& text) const
{
    return u"CAST(length("_s + text + u") AS numeric)"_s;
}

QString PostgresDialect::trimBlanks(const QString& text) const
{
    return u"btrim("_s + text + u')';
}

QString PostgresDialect::leadingNumber(const QString& text) const
{
    return u"coalesce(CAST(substring("_s + text + u", "_s + PgLeadingNumber + u") AS numeric), 0.0)"_s;
}

QString PostgresDialect::datePart(const QString& v, DatePart part, const QString& invalid) const
{
    const QString field = part == DatePart::Year ? u"YEAR"_s : part == DatePart::Month ? u"MONTH"_s : u"DAY"_s;
    return u"CASE WHEN %1 = '' THEN 0.0 WHEN %1 ~ %2 THEN EXTRACT(%3 FROM CAST(%1 AS date)) ELSE %4 END"_s.arg(
        v, PgIsoDate, field, invalid);
}

// A subquery with an OFFSET is never pulled up into the query around it, which
// would copy the value into every place that uses it.
QString PostgresDialect::computedOnceFence() const
{
    return u" OFFSET 0"_s;
}

} // namespace wj::db
