#include "platform/db/dialect.h"

#include <QSqlError>

namespace wj::db {

namespace {

// val() on PostgreSQL: the leading number that SQLite's CAST AS REAL reads. The
// blank class holds the control characters themselves; no '?' so that nothing in
// it looks like a placeholder.
const QString PgLeadingNumber =
    u"'^[ \t\n\v\f\r]*([-+]{0,1}(?:[0-9]+[.]{0,1}[0-9]*|[.][0-9]+)(?:[eE][-+]{0,1}[0-9]+){0,1})'"_s;

} // namespace

// --- SQLite -----------------------------------------------------------------

QString SqliteDialect::roundAmount(const QString& expr, int decimals) const
{
    return u"round(%1, %2)"_s.arg(expr).arg(decimals);
}

ErrorClass SqliteDialect::classify(const QSqlError& error) const
{
    if (error.type() == QSqlError::NoError)
        return ErrorClass::None;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    const int primary = code & 0xff;
    // SQLITE_BUSY 5, SQLITE_LOCKED 6 and their extended codes.
    if (ok && (primary == 5 || primary == 6))
        return ErrorClass::Busy;
    const QString text = error.databaseText();
    if (text.contains(u"database is locked"_s) || text.contains(u"database table is locked"_s))
        return ErrorClass::Busy;
    // SQLITE_CONSTRAINT_UNIQUE 2067, SQLITE_CONSTRAINT_PRIMARYKEY 1555.
    if ((ok && (code == 2067 || code == 1555)) || text.contains(u"UNIQUE constraint failed"_s))
        return ErrorClass::UniqueViolation;
    return ErrorClass::Other;
}

// SQLite's lower maps ASCII letters only.
QString SqliteDialect::asciiLower(const QString& text) const
{
    return u"lower("_s + text + u')';
}

QString SqliteDialect::codePointOrder() const
{
    return {};
}

QString SqliteDialect::leadingNumber(const QString& text) const
{
    return u"CAST("_s + text + u" AS REAL)"_s;
}

// --- PostgreSQL -------------------------------------------------------------

QString PostgresDialect::roundAmount(const QString& expr, int decimals) const
{
    // round(numeric, int) rounds half away from zero; a double would round half to even.
    return u"round(CAST(%1 AS numeric), %2)"_s.arg(expr).arg(decimals);
}

ErrorClass PostgresDialect::classify(const QSqlError& error) const
{
    if (error.type() == QSqlError::NoError)
        return ErrorClass::None;
    const QString state = error.nativeErrorCode();
    if (state == u"23505"_s)
        return ErrorClass::UniqueViolation;
    // lock_not_available, serialization_failure, deadlock_detected, query_canceled (lock timeout)
    if (state == u"55P03"_s || state == u"40001"_s || state == u"40P01"_s || state == u"57014"_s)
        return ErrorClass::Busy;
    return ErrorClass::Other;
}

QString PostgresDialect::asciiLower(const QString& text) const
{
    return u"translate("_s + text + u", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"_s;
}

QString PostgresDialect::codePointOrder() const
{
    return u" COLLATE \"C\""_s;
}

QString PostgresDialect::leadingNumber(const QString& text) const
{
    return u"coalesce(CAST(substring("_s + text + u", "_s + PgLeadingNumber + u") AS numeric), 0.0)"_s;
}

} // namespace wj::db
