// The catalog, keys and DDL of each backend: what the kit asks its dialect.
#include "platform/core/log.h"
#include "platform/db/dialect.h"
#include "platform/db/identifiers.h"
#include "platform/db/schema.h"
#include "platform/db/suitedatabase.h"

#include <QHash>

namespace wj::db {

namespace {

Result<QStringList> firstColumn(Result<Rows> rows)
{
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const auto& r : rows.value())
        out << r.first().toString();
    return out;
}

} // namespace

// ---- SQLite

Result<QStringList> SqliteDialect::tables(SuiteDatabase& db) const
{
    return firstColumn(
        db.rows(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                "ESCAPE '\\' UNION SELECT name FROM sqlite_temp_master WHERE type = 'table' ORDER BY 1"_s));
}

Result<bool> SqliteDialect::tableExists(SuiteDatabase& db, const QString& table) const
{
    return db.exists(
        u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?) "
        "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND lower(name) = lower(?)"_s,
        {table, table});
}

bool SqliteDialect::hasTypeOverrides(SuiteDatabase& db) const
{
    return db.exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'wj_column_type'"_s)
        .valueOr(false);
}

Result<QList<ColumnInfo>> SqliteDialect::columns(SuiteDatabase& db, const QString& table) const
{
    Result<Rows> rows = db.rows(u"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"_s, {table});
    if (rows.ok() && rows.value().isEmpty())
        rows = db.rows(u"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?, 'temp')"_s, {table});
    if (!rows.ok())
        return rows.error();
    // A type changed by alterColumn is kept as metadata: SQLite has no ALTER COLUMN.
    QHash<QString, QString> overrides;
    if (!rows.value().isEmpty() && hasTypeOverrides(db)) {
        const Result<Rows> o = db.rows(
            u"SELECT lower(column_name), decl_type FROM wj_column_type WHERE lower(table_name) = lower(?)"_s,
            {table});
        if (!o.ok())
            return o.error();
        for (const auto& r : o.value())
            overrides.insert(r[0].toString(), r[1].toString());
    }
    int pkCount = 0;
    for (const auto& r : rows.value())
        pkCount += r[3].toInt() > 0 ? 1 : 0;
    QList<ColumnInfo> out;
    for (const auto& r : rows.value()) {
        ColumnInfo c;
        c.name = r[0].toString();
        parseDeclaredType(overrides.value(c.name.toLower(), r[1].toString()), c);
        c.notNull = r[2].toInt() != 0;
        c.primaryKey = r[3].toInt() > 0;
        c.identity = c.primaryKey && pkCount == 1 && c.declaredType == u"integer"_s;
        out << c;
    }
    return out;
}

Result<QVariant> SqliteDialect::insertReturningKey(SuiteDatabase& db, const QString& insertSql,
                                                   const QVariantList& params, const QString&) const
{
    const ExecResult r = db.execute(insertSql, params);
    if (!r.ok)
        return r.failure();
    return r.lastInsertId;
}

// AUTOINCREMENT keeps the highest key ever inserted, keys given by hand included.
Status SqliteDialect::resetIdentity(SuiteDatabase&, const QString&, const QString&) const
{
    return {};
}

ExecResult SqliteDialect::alterColumn(SuiteDatabase& db, const QString& table, const ColumnDef& column) const
{
    // SQLite types are per value: convert the stored values, record the declared type.
    if (!db.columnExists(table, column.name)) {
        ExecResult r;
        r.error = u"no such column: "_s + column.name;
        r.errorClass = ErrorClass::Other;
        db.fail(r.error, r.errorClass);
        return r;
    }
    ColumnDef bare = column;
    bare.notNull = false;
    bare.defaultValue = QVariant();
    const QString type = columnSql(*this, bare).mid(column.name.size() + 1);
    const bool number = column.type == ColumnType::Amount || column.type == ColumnType::Double ||
                        column.type == ColumnType::Int || column.type == ColumnType::BigInt ||
                        column.type == ColumnType::Flag;
    const bool text = column.type == ColumnType::Text || column.type == ColumnType::LongText;
    ExecResult r = db.execute(u"CREATE TABLE IF NOT EXISTS wj_column_type (table_name varchar(64) NOT NULL, "
                              "column_name varchar(64) NOT NULL, decl_type varchar(64) NOT NULL, "
                              "PRIMARY KEY (table_name, column_name))"_s);
    if (!r.ok)
        return r;
    if (number || text) {
        r = db.execute(u"UPDATE "_s + table + u" SET "_s + column.name + u" = CAST("_s + column.name +
                       (number ? u" AS REAL)"_s : u" AS TEXT)"_s) + u" WHERE "_s + column.name +
                       u" IS NOT NULL"_s);
        if (!r.ok)
            return r;
    }
    r = db.execute(
        u"DELETE FROM wj_column_type WHERE lower(table_name) = lower(?) AND lower(column_name) = lower(?)"_s,
        {table, column.name});
    if (!r.ok)
        return r;
    r = db.execute(u"INSERT INTO wj_column_type (table_name, column_name, decl_type) VALUES (?, ?, ?)"_s,
                   {table, column.name, type});
    if (!r.ok)
        return r;
    afterTableChange(db, table);
    if (column.type == ColumnType::Amount)
        r = db.execute(u"UPDATE "_s + table + u" SET "_s + column.name + u" = round("_s + column.name +
                       u", "_s + QString::number(column.decimals) + u')');
    return r;
}

// On SQLite an amount column holds a double; triggers round every inserted or
// updated amount to its declared decimals, half away from zero, the way a
// numeric column of a server database stores it. A trigger that names a column
// also keeps SQLite from dropping or renaming it, so they go before a change.
void SqliteDialect::dropAmountRounding(SuiteDatabase& db, const QString& table) const
{
    const Result<Rows> rows = db.rows(
        u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND lower(tbl_name) = lower(?) "
        "AND name LIKE 'wjr\\_%' ESCAPE '\\' UNION ALL SELECT name FROM sqlite_temp_master WHERE type = "
        "'trigger' AND lower(tbl_name) = lower(?) AND name LIKE 'wjr\\_%' ESCAPE '\\'"_s,
        {table, table});
    if (!rows.ok()) {
        logged(lcDb(), rows.error(), u"rounding triggers of "_s + table);
        return;
    }
    for (const auto& r : *rows) {
        const QString name = r.first().toString();
        if (!ident::isPlainIdentifier(name))
            continue;
        if (const ExecResult dropped = db.execute(u"DROP TRIGGER IF EXISTS "_s + name); !dropped.ok)
            logged(lcDb(), dropped.failure(), u"rounding trigger "_s + name);
    }
}

namespace {

// What a rounding trigger of this kit says when an amount does not fit its
// column, in the words PostgreSQL uses for the same statement.
const QString kOverflow = u"numeric field overflow"_s;

} // namespace

// Triggers written before amounts were held to their precision round but let
// any size through: the tables that have them get the current ones.
void SqliteDialect::afterOpen(SuiteDatabase& db) const
{
    const Result<Rows> stale = db.rows(
        u"SELECT DISTINCT tbl_name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'wjr\\_%' ESCAPE '\\' "
        "AND sql NOT LIKE ?"_s,
        {QVariant(u"%"_s + kOverflow + u"%"_s)});
    if (!stale.ok()) {
        logged(lcDb(), stale.error(), u"rounding triggers"_s);
        return;
    }
    for (const auto& r : *stale) {
        const QString table = r.first().toString();
        if (ident::isPlainIdentifier(table))
            afterTableChange(db, table);
    }
}

void SqliteDialect::beforeTableChange(SuiteDatabase& db, const QString& table) const
{
    dropAmountRounding(db, table);
}

// One trigger for inserts, and one per amount column for updates: an UPDATE
// fires only the triggers of the columns it sets, which keeps the month's
// one-item-at-a-time calculation cheap on wide payroll tables. A value that,
// rounded, reaches 10^(precision - decimals) fails the statement as on
// PostgreSQL, and the statement's rows stay as they were.
void SqliteDialect::afterTableChange(SuiteDatabase& db, const QString& table) const
{
    if (table.startsWith(u"sqlite_"_s, Qt::CaseInsensitive))
        return;
    dropAmountRounding(db, table);
    QStringList conditions, overflows, sets;
    int n = 0;
    for (const ColumnInfo& c : db.columns(table)) {
        if (!c.isNumeric || c.scale < 0)
            continue;
        const QString d = QString::number(c.scale);
        QString condition = u"NEW.%1 <> round(NEW.%1, %2)"_s.arg(c.name, d);
        QString overflow;
        if (c.precision > 0) {
            const QString limit = u"1e%1"_s.arg(c.precision - c.scale);
            condition += u" OR abs(NEW.%1) >= %2"_s.arg(c.name, limit);
            overflow = u"abs(round(NEW.%1, %2)) >= %3"_s.arg(c.name, d, limit);
            overflows << overflow;
        }
        const QString set = u"%1 = round(%1, %2)"_s.arg(c.name, d);
        conditions << u'(' + condition + u')';
        sets << set;
        const QString raise = overflow.isEmpty() ? QString()
                                                 : u"SELECT RAISE(ABORT, '%1') WHERE %2; "_s.arg(kOverflow, overflow);
        const ExecResult r =
            db.execute(u"CREATE TRIGGER wjr_%1_u%2 AFTER UPDATE OF %3 ON %1 FOR EACH ROW WHEN %4 "
                       "BEGIN %5UPDATE %1 SET %6 WHERE rowid = NEW.rowid; END"_s.arg(table)
                           .arg(++n)
                           .arg(c.name, condition, raise, set));
        if (!r.ok)
            logged(lcDb(), r.failure(), u"rounding trigger of "_s + table);
    }
    if (sets.isEmpty())
        return;
    const QString raise = overflows.isEmpty() ? QString()
                                              : u"SELECT RAISE(ABORT, '%1') WHERE %2; "_s.arg(
                                                    kOverflow, overflows.join(u" OR "_s));
    const ExecResult r = db.execute(
        u"CREATE TRIGGER wjr_%1_i AFTER INSERT ON %1 FOR EACH ROW WHEN %2 BEGIN %3UPDATE %1 SET %4 "
        "WHERE rowid = NEW.rowid; END"_s.arg(table, conditions.join(u" OR "_s), raise, sets.join(u", "_s)));
    if (!r.ok)
        logged(lcDb(), r.failure(), u"rounding trigger of "_s + table);
}

void SqliteDialect::afterColumnDropped(SuiteDatabase& db, const QString& table, const QString& column) const
{
    if (hasTypeOverrides(db))
        db.execute(
            u"DELETE FROM wj_column_type WHERE lower(table_name) = lower(?) AND lower(column_name) = lower(?)"_s,
            {table, column});
    afterTableChange(db, table);
}

void SqliteDialect::afterTableDropped(SuiteDatabase& db, const QString& table) const
{
    if (hasTypeOverrides(db))
        db.execute(u"DELETE FROM wj_column_type WHERE lower(table_name) = lower(?)"_s, {table});
}

// ---- PostgreSQL

Result<QStringList> PostgresDialect::tables(SuiteDatabase& db) const
{
    return firstColumn(db.rows(u"SELECT table_name FROM information_schema.tables WHERE table_schema = "
                               "current_schema() ORDER BY table_name"_s));
}

Result<bool> PostgresDialect::tableExists(SuiteDatabase& db, const QString& table) const
{
    const Result<QVariant> r = db.scalar(u"SELECT CAST(to_regclass(?) AS text)"_s, {table.toLower()});
    if (!r.ok())
        return r.error();
    return !r.value().toString().isEmpty();
}

Result<QList<ColumnInfo>> PostgresDialect::columns(SuiteDatabase& db, const QString& table) const
{
    const Result<Rows> rows = db.rows(
        u"SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, "
        "  EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary "
        "          AND a.attnum = ANY(i.indkey)), "
        "  a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval%', false) "
        "FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"_s,
        {table.toLower()});
    if (!rows.ok())
        return rows.error();
    QList<ColumnInfo> out;
    for (const auto& r : rows.value()) {
        ColumnInfo c;
        c.name = r[0].toString();
        parseDeclaredType(r[1].toString(), c);
        c.notNull = r[2].toBool();
        c.primaryKey = r[3].toBool();
        c.identity = r[4].toBool();
        out << c;
    }
    return out;
}

Result<QVariant> PostgresDialect::insertReturningKey(SuiteDatabase& db, const QString& insertSql,
                                                     const QVariantList& params,
                                                     const QString& keyColumn) const
{
    return db.scalar(insertSql + u" RETURNING "_s + keyColumn, params);
}

Status PostgresDialect::resetIdentity(SuiteDatabase& db, const QString& table, const QString& keyColumn) const
{
    // setval refuses 0: an empty table starts again at 1.
    const Result<QVariant> r =
        db.scalar(u"SELECT setval(pg_get_serial_sequence(?, ?), coalesce((SELECT max(%1) FROM %2), 1), "
                  "(SELECT max(%1) FROM %2) IS NOT NULL)"_s.arg(keyColumn, table),
                  {table.toLower(), keyColumn.toLower()});
    if (!r.ok())
        return r.error();
    return {};
}

ExecResult PostgresDialect::alterColumn(SuiteDatabase& db, const QString& table,
                                        const ColumnDef& column) const
{
    ColumnDef bare = column;
    bare.notNull = false;
    bare.defaultValue = QVariant();
    const QString type = columnSql(*this, bare).mid(column.name.size() + 1);
    return db.execute(u"ALTER TABLE "_s + table + u" ALTER COLUMN "_s + column.name + u" TYPE "_s + type +
                      u" USING CAST("_s + column.name + u" AS "_s + type + u')');
}

} // namespace wj::db
