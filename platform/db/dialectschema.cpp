// The catalog, keys and DDL of each backend: what the kit asks its dialect.
#include "platform/core/log.h"
#include "platform/db/dialect.h"
#include "platform/db/identifiers.h"
#include "platform/db/schema.h"
#include "platform/db/suitedatabase.h"

#include <QHash>

namespace wj::db {

namespace {

// Takes the query's Result as it comes, so a caller can wrap db.rows directly and a failed query
// passes through as its error.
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
    // The underscore is escaped because LIKE would take it for any character and also hide a table
    // named "sqliteX". UNION keeps a name found in both catalogs once, and the order applies to
    // the combined list.
    return firstColumn(
        db.rows(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                "ESCAPE '\\' UNION SELECT name FROM sqlite_temp_master WHERE type = 'table' ORDER BY 1"_s));
}

// Views count as well, and letter case is ignored. The name is bound twice, once for each catalog.
Result<bool> SqliteDialect::tableExists(SuiteDatabase& db, const QString& table) const
{
    return db.exists(
        u"SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = lower(?) "
        "UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type IN ('table', 'view') AND lower(name) = lower(?)"_s,
        {table, table});
}

// A failed lookup counts as no overrides, and columns then goes by the types in the catalog.
bool SqliteDialect::hasTypeOverrides(SuiteDatabase& db) const
{
    return db.exists(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'wj_column_type'"_s)
        .valueOr(false);
}

Result<QList<ColumnInfo>> SqliteDialect::columns(SuiteDatabase& db, const QString& table) const
{
    Result<Rows> rows = db.rows(u"SELECT name, type, \"notnull\", pk FROM pragma_table_info(?)"_s, {table});
    // An empty answer means that the table was not found, so the temp schema is asked by name. If
    // that is empty too, the caller gets an empty list and no error.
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
        // The keys come lower-cased from the query, which is why the lookup below lowers the
        // column's name.
        for (const auto& r : o.value())
            overrides.insert(r[0].toString(), r[1].toString());
    }
    // pk is the column's place in the primary key, counted from 1, and 0 outside it. A key over
    // two columns reports 1 and 2, so the values are counted, not added up.
    int pkCount = 0;
    for (const auto& r : rows.value())
        pkCount += r[3].toInt() > 0 ? 1 : 0;
    QList<ColumnInfo> out;
    for (const auto& r : rows.value()) {
        ColumnInfo c;
        c.name = r[0].toString();
        // A recorded type wins over the one in the catalog. The identity test below reads
        // declaredType, so the type has to be parsed first.
        parseDeclaredType(overrides.value(c.name.toLower(), r[1].toString()), c);
        c.notNull = r[2].toInt() != 0;
        c.primaryKey = r[3].toInt() > 0;
        // SQLite fills a key by itself only when a single INTEGER column is the whole primary key,
        // as it then stands for the rowid.
        c.identity = c.primaryKey && pkCount == 1 && c.declaredType == u"integer"_s;
        out << c;
    }
    return out;
}

// The key column's name is not needed: the last insert id is the rowid, which an INTEGER PRIMARY
// KEY column shares.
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

namespace {

// " DEFAULT v" of the column, in the words columnSql uses.
QString defaultClause(const Dialect& dialect, const ColumnDef& column)
{
    // Renders the column with and without its default and returns the tail by which the first is
    // longer, leading space included. This relies on columnSql writing the default last, and NOT
    // NULL is cleared so that it cannot get into the tail.
    ColumnDef bare = column;
    bare.notNull = false;
    const QString withDefault = columnSql(dialect, bare);
    bare.defaultValue = QVariant();
    return withDefault.mid(columnSql(dialect, bare).size());
}

// SQLite cannot give a column NOT NULL or a default in place: the table is
// made again under its name with the column's new clause (the other columns
// as the catalog declares them), its rows copied over and its indexes made
// again. Rows that break the new clause fail the copy, and the caller's
// transaction leaves the table as it was.
ExecResult rebuildWithConstraint(const SqliteDialect& dialect, SuiteDatabase& db, const QString& table,
                                 const ColumnDef& column)
{
    const auto failed = [&](const Error& e) {
        ExecResult r;
        r.error = e.text();
        r.errorClass = ErrorClass::Other;
        return r;
    };
    const Result<Rows> info = db.rows(u"SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"_s,
                                      {table});
    if (!info.ok())
        return failed(info.error());
    const Result<QVariant> created =
        db.scalar(u"SELECT sql FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)"_s, {table});
    if (!created.ok())
        return failed(created.error());
    const bool autoIncrement = created.value().toString().contains(u"AUTOINCREMENT"_s, Qt::CaseInsensitive);
    // The index SQLite makes for a primary key has no sql text; it comes back with the PRIMARY KEY
    // clause of the new table.
    const Result<Rows> indexes = db.rows(
        u"SELECT sql FROM sqlite_master WHERE type = 'index' AND lower(tbl_name) = lower(?) AND sql IS NOT NULL"_s,
        {table});
    if (!indexes.ok())
        return failed(indexes.error());

    QStringList parts, names, key;
    for (const QList<QVariant>& c : info.value()) {
        const QString name = c[0].toString();
        // The names go into the statements below as text, not as bound values, so each one is
        // checked before anything is changed.
        if (!ident::isPlainIdentifier(name))
            return failed(Error::invalid(u"column name "_s + name));
        names << name;
        if (c[4].toInt() > 0)
            key << name;
    }
    for (const QList<QVariant>& c : info.value()) {
        const QString name = c[0].toString();
        QString part = name + u' ' + c[1].toString();
        // SQLite accepts AUTOINCREMENT only within the column's own definition, so such a key is
        // written here and the separate PRIMARY KEY clause below is left out.
        if (key == QStringList{name} && autoIncrement) {
            parts << name + u" INTEGER PRIMARY KEY AUTOINCREMENT"_s;
            continue;
        }
        // Only the altered column takes its NOT NULL from the new definition; the others keep what
        // the catalog says. The catalog's default is already SQL text, quotes included, and is
        // written as it stands. It also stays on the altered column when the definition brings no
        // default.
        const bool mine = name.compare(column.name, Qt::CaseInsensitive) == 0;
        if (mine ? column.notNull : c[2].toInt() != 0)
            part += u" NOT NULL"_s;
        if (mine && column.defaultValue.isValid())
            part += defaultClause(dialect, column);
        else if (!c[3].isNull())
            part += u" DEFAULT "_s + c[3].toString();
        parts << part;
    }
    if (!key.isEmpty() && !(key.size() == 1 && autoIncrement))
        parts << u"PRIMARY KEY ("_s + key.join(u", "_s) + u')';

    // The new table is built under a name of its own while the old one still holds the rows. The
    // first DROP clears a table left over under that name. The old table may go only after the
    // copy, and the rename has to come last because the name must be free.
    const QString fresh = u"wj_rebuild_"_s + table;
    const QString list = names.join(u", "_s);
    dialect.beforeTableChange(db, table);
    for (const QString& sql : QStringList{
             u"DROP TABLE IF EXISTS "_s + fresh, u"CREATE TABLE "_s + fresh + u" ("_s + parts.join(u", "_s) + u')',
          u"INSERT INTO "_s + fresh + u" ("_s + list + u") SELECT "_s + list + u" FROM "_s + table,
          u"DROP TABLE "_s + table, u"ALTER TABLE "_s + fresh + u" RENAME TO "_s + table}) {
        if (const ExecResult r = db.execute(sql); !r.ok)
            return r;
    }
    // The stored index texts name the original table, and their index names are free only once the
    // old table is gone; both hold only after the rename. The rounding triggers went with the old
    // table, so afterTableChange makes them again.
    for (const QList<QVariant>& i : indexes.value())
        if (const ExecResult r = db.execute(i.first().toString()); !r.ok)
            return r;
    dialect.afterTableChange(db, table);
    ExecResult done;
    done.ok = true;
    return done;
}

} // namespace

// Works in an order that matters: the values are cast, the declared type is recorded, the triggers
// are made again from that type, amounts are rounded, and a rebuild for NOT NULL or a default
// comes last, so that it copies finished values.
ExecResult SqliteDialect::alterColumn(SuiteDatabase& db, const QString& table, const ColumnDef& column) const
{
    // SQLite types are per value: convert the stored values, record the declared type.
    if (!db.columnExists(table, column.name)) {
        ExecResult r;
        r.error = u"no such column: "_s + column.name;
        r.errorClass = ErrorClass::Other;
        // No statement has failed at this point, so the error is handed to db explicitly.
        db.fail(r.error, r.errorClass);
        return r;
    }
    ColumnDef bare = column;
    bare.notNull = false;
    bare.defaultValue = QVariant();
    // Cuts the name and one space off the rendered column: for "pay numeric(10,2)" the name has 3
    // characters and mid(4) leaves "numeric(10,2)". This relies on columnSql writing name, space,
    // type.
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
    // Other types, such as dates, keep their stored values. A text with no number at its start
    // casts to 0.0, and Null stays Null.
    if (number || text) {
        r = db.execute(u"UPDATE "_s + table + u" SET "_s + column.name + u" = CAST("_s + column.name +
                       (number ? u" AS REAL)"_s : u" AS TEXT)"_s) + u" WHERE "_s + column.name +
                       u" IS NOT NULL"_s);
        if (!r.ok)
            return r;
    }
    // The table's primary key compares names with their letter case, so an entry for "Pay" would
    // survive beside a new one for "pay". Deleting without regard to case first leaves one entry
    // per column.
    r = db.execute(
        u"DELETE FROM wj_column_type WHERE lower(table_name) = lower(?) AND lower(column_name) = lower(?)"_s,
        {table, column.name});
    if (!r.ok)
        return r;
    r = db.execute(u"INSERT INTO wj_column_type (table_name, column_name, decl_type) VALUES (?, ?, ?)"_s,
                   {table, column.name, type});
    if (!r.ok)
        return r;
    // Reads the declared types through columns, so the new entry must already be in
    // wj_column_type.
    afterTableChange(db, table);
    // This runs under the new triggers, so an amount too large for the new type fails the change
    // here instead of staying in the table.
    if (column.type == ColumnType::Amount)
        r = db.execute(u"UPDATE "_s + table + u" SET "_s + column.name + u" = round("_s + column.name +
                       u", "_s + QString::number(column.decimals) + u')');
    if (r.ok && (column.notNull || column.defaultValue.isValid()))
        r = rebuildWithConstraint(*this, db, table, column);
    return r;
}

// On SQLite an amount column holds a double; triggers round every inserted or
// updated amount to its declared decimals, half away from zero, the way a
// numeric column of a server database stores it. A trigger that names a column
// also keeps SQLite from dropping or renaming it, so they go before a change.
void SqliteDialect::dropAmountRounding(SuiteDatabase& db, const QString& table) const
{
    // Triggers of temporary tables are listed in a catalog of their own, so both are searched. The
    // wjr_ prefix limits the search to the rounding triggers, and other triggers of the table
    // stay.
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
        // A failure is logged and the loop goes on, since this method has no result to return.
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
    // The overflow words also serve as the mark of a current trigger: if kOverflow is changed,
    // triggers holding the old words count as stale at the next open. The temp catalog is not
    // asked, as temporary tables do not outlive their connection.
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
    // SQLite allows no triggers on its own tables.
    if (table.startsWith(u"sqlite_"_s, Qt::CaseInsensitive))
        return;
    // Makes the method repeatable: the fixed trigger names below would clash with those of an
    // earlier call.
    dropAmountRounding(db, table);
    QStringList conditions, overflows, sets;
    int n = 0;
    for (const ColumnInfo& c : db.columns(table)) {
        if (!c.isNumeric || c.scale < 0)
            continue;
        const QString d = QString::number(c.scale);
        // Fires only when rounding changes something: with two decimals 12.346 is rewritten as
        // 12.35, while 12.35 costs no second write. For Null the comparison is Null, so the
        // trigger stays quiet.
        QString condition = u"NEW.%1 <> round(NEW.%1, %2)"_s.arg(c.name, d);
        QString overflow;
        if (c.precision > 0) {
            // For numeric(10,2) the limit is 1e8. 99999999.99 passes, but 99999999.996 rounds up
            // to 100000000 and is refused. The extra condition is needed because a whole 100000000
            // equals its rounded self and would not fire the trigger otherwise.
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
        // The triggers are numbered, as in wjr_pay_u1 and wjr_pay_u2 for a table pay. The overflow
        // check stands before the UPDATE in the body, so an amount that does not fit is refused
        // before it is rewritten.
        const ExecResult r =
            db.execute(u"CREATE TRIGGER wjr_%1_u%2 AFTER UPDATE OF %3 ON %1 FOR EACH ROW WHEN %4 "
                       "BEGIN %5UPDATE %1 SET %6 WHERE rowid = NEW.rowid; END"_s.arg(table)
                           .arg(++n)
                           .arg(c.name, condition, raise, set));
        if (!r.ok)
            logged(lcDb(), r.failure(), u"rounding trigger of "_s + table);
    }
    // A table without amount columns needs no insert trigger either.
    if (sets.isEmpty())
        return;
    // The single insert trigger covers all amounts of the row: one that does not fit is enough to
    // refuse it. Once fired it rounds every amount, which leaves those already rounded, and Null,
    // as they are.
    const QString raise = overflows.isEmpty() ? QString()
                                              : u"SELECT RAISE(ABORT, '%1') WHERE %2; "_s.arg(
                                                    kOverflow, overflows.join(u" OR "_s));
    const ExecResult r = db.execute(
        u"CREATE TRIGGER wjr_%1_i AFTER INSERT ON %1 FOR EACH ROW WHEN %2 BEGIN %3UPDATE %1 SET %4 "
        "WHERE rowid = NEW.rowid; END"_s.arg(table, conditions.join(u" OR "_s), raise, sets.join(u", "_s)));
    if (!r.ok)
        logged(lcDb(), r.failure(), u"rounding trigger of "_s + table);
}

// A type entry left behind would be applied to a later column of the same name. It has to go
// before the triggers are made again, because they are built from the recorded types.
void SqliteDialect::afterColumnDropped(SuiteDatabase& db, const QString& table, const QString& column) const
{
    if (hasTypeOverrides(db))
        db.execute(
            u"DELETE FROM wj_column_type WHERE lower(table_name) = lower(?) AND lower(column_name) = lower(?)"_s,
            {table, column});
    afterTableChange(db, table);
}

// Removes the recorded types so that a new table of this name does not inherit them. The triggers
// need no care, as SQLite drops them with their table.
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
    // to_regclass gives Null for an unknown name where a cast to regclass would raise an error and
    // abort an open transaction. Null reads as an empty string below. Views are found too.
    const Result<QVariant> r = db.scalar(u"SELECT CAST(to_regclass(?) AS text)"_s, {table.toLower()});
    if (!r.ok())
        return r.error();
    return !r.value().toString().isEmpty();
}

Result<QList<ColumnInfo>> PostgresDialect::columns(SuiteDatabase& db, const QString& table) const
{
    // An unknown table makes to_regclass Null, which matches no row, so the result is an empty
    // list and not an error. System columns have numbers below 1, and dropped columns stay in the
    // catalog with a mark; both are filtered out. A column counts as identity when it is declared
    // so or when its default draws from a sequence.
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
    // The clause is appended to the caller's text, so insertSql must not end in a semicolon or
    // have a RETURNING of its own. The key column goes in as text and must be a checked name.
    return db.scalar(insertSql + u" RETURNING "_s + keyColumn, params);
}

// The third argument of setval tells whether the value counts as used. With a highest key of 41 it
// is true and the next insert gets 42; without rows it is false and the next insert gets 1. The
// names are bound in lower case because pg_get_serial_sequence takes the column name literally,
// while PostgreSQL stores unquoted names in lower case.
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
    // Same cut as in the SQLite version: the name and one space come off and the bare type is
    // left, used both as the new type and in the cast.
    const QString type = columnSql(*this, bare).mid(column.name.size() + 1);
    const QString alter = u"ALTER TABLE "_s + table + u" ALTER COLUMN "_s + column.name;
    // The explicit cast is needed for changes PostgreSQL does not convert by itself, such as text
    // to numeric. A value that cannot be cast fails the statement.
    ExecResult r = db.execute(alter + u" TYPE "_s + type + u" USING CAST("_s + column.name + u" AS "_s + type + u')');
    if (r.ok && column.defaultValue.isValid())
        r = db.execute(alter + u" SET"_s + defaultClause(*this, column));
    // Fails when a row holds Null: the default set above serves later inserts and does not fill
    // existing rows. A definition without notNull or a default leaves what the column already has.
    if (r.ok && column.notNull)
        r = db.execute(alter + u" SET NOT NULL"_s);
    return r;
}

} // namespace wj::db
