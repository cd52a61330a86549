#include "platform/db/writemarks.h"

#include "platform/db/identifiers.h"

#include <algorithm>

namespace wj::db::writemarks {

using namespace Qt::Literals::StringLiterals;

namespace {

// SQLite: a trigger per kind of write and row, silent once its table is marked.
struct Event
{
    QStringView suffix;
    QStringView verb;
};
constexpr Event kEvents[] = {{u"i", u"INSERT"}, {u"u", u"UPDATE"}, {u"d", u"DELETE"}};

// PostgreSQL: one trigger per statement, which costs a write of many rows
// nothing more; a statement that wrote no row marks too, and leaves the
// decision to whatever the caller compares next.
const QString kPgTrigger = u"wjw_written"_s;
const QString kPgNote = u"wjw_note"_s;

bool plain(const QString& schema, const QStringList& tables)
{
    return (schema.isEmpty() || ident::isPlainIdentifier(schema))
           && std::all_of(tables.cbegin(), tables.cend(), [](const QString& t) { return ident::isPlainIdentifier(t); });
}

Error notPlain(const QStringList& tables)
{
    return Error::invalid(u"write marks of "_s + tables.join(u", "_s));
}

QString in(SuiteDatabase& db, const QString& schema, const QString& name)
{
    if (schema.isEmpty())
        return db.isSqlite() ? u"main."_s + name : name;
    return schema + u'.' + name;
}

QString sqliteTrigger(const QString& table, const Event& event)
{
    return u"wjw_"_s + table + u'_' + event.suffix;
}

// PostgreSQL's catalog rows of the schema: the main connection's own one
// when no schema is named.
QString pgSchemaIs(const QString& schema)
{
    return schema.isEmpty() ? u"n.nspname = current_schema()"_s : u"lower(n.nspname) = lower(?)"_s;
}

QVariantList pgSchemaParam(const QString& schema)
{
    return schema.isEmpty() ? QVariantList() : QVariantList{schema};
}

Result<QSet<QString>> lowerColumn(SuiteDatabase& db, const QString& sql, const QVariantList& params = {})
{
    const Result<Rows> rows = db.rows(sql, params);
    if (!rows.ok())
        return rows.error();
    QSet<QString> out;
    for (const QList<QVariant>& r : rows.value())
        out.insert(r[0].toString().toLower());
    return out;
}

Result<bool> hasMarksTable(SuiteDatabase& db, const QString& schema)
{
    if (db.isSqlite())
        return db.exists(u"SELECT 1 FROM "_s + in(db, schema, u"sqlite_master"_s)
                             + u" WHERE type = 'table' AND lower(name) = ?"_s,
                         {marksTable()});
    return db.exists(u"SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relname = ? AND "_s
                         + pgSchemaIs(schema),
                     QVariantList{marksTable()} + pgSchemaParam(schema));
}

// SQLite: the tables (lower case) of a file whose three triggers are all
// there and on the table they are named for. A trigger follows its table
// when the table is renamed; the table made again under the old name has none.
Result<QSet<QString>> sqliteArmed(SuiteDatabase& db, const QString& schema)
{
    const Result<Rows> triggers =
        db.rows(u"SELECT name, tbl_name FROM "_s + in(db, schema, u"sqlite_master"_s)
                + u" WHERE type = 'trigger' AND name LIKE 'wjw\\_%' ESCAPE '\\'"_s);
    if (!triggers.ok())
        return triggers.error();
    QHash<QString, int> found;
    for (const QList<QVariant>& t : triggers.value()) {
        const QString table = t[1].toString().toLower();
        for (const Event& event : kEvents)
            if (t[0].toString().compare(sqliteTrigger(table, event), Qt::CaseInsensitive) == 0)
                ++found[table];
    }
    QSet<QString> out;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (it.value() == int(std::size(kEvents)))
            out.insert(it.key());
    return out;
}

// The tables (lower case) whose triggers are all there, and on unless any: on
// PostgreSQL only ALWAYS, since one enabled for origin or replica sessions
// misses the other's writes.
Result<QSet<QString>> armedTables(SuiteDatabase& db, const QString& schema, const QStringList& tables,
                                  bool any = false)
{
    QSet<QString> out;
    if (db.isSqlite()) {
        const Result<QSet<QString>> armed = sqliteArmed(db, schema);
        if (!armed.ok())
            return armed.error();
        for (const QString& table : tables)
            if (armed->contains(table.toLower()))
                out.insert(table.toLower());
        return out;
    }
    const Result<QSet<QString>> armed = lowerColumn(
        db,
        u"SELECT c.relname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n "
        "ON n.oid = c.relnamespace WHERE t.tgname = ? AND "_s
            + (any ? QString() : u"t.tgenabled = 'A' AND "_s) + pgSchemaIs(schema),
        QVariantList{kPgTrigger} + pgSchemaParam(schema));
    if (!armed.ok())
        return armed.error();
    for (const QString& table : tables)
        if (armed->contains(table.toLower()))
            out.insert(table.toLower());
    return out;
}

// PostgreSQL: the marks go into the marks table of the schema the firing
// table is in, under whatever name it has now: a schema renamed, or restored
// under another name beside the original, marks its own tables and never
// another schema's. Under the name it was armed with, static SQL planned
// once per session; under another, the statement made at each firing (once
// per statement, not per row).
Status createPgNote(SuiteDatabase& db, const QString& schema)
{
    const Result<QVariant> exact =
        db.scalar(u"SELECT n.nspname FROM pg_namespace n WHERE "_s + pgSchemaIs(schema), pgSchemaParam(schema));
    if (!exact.ok())
        return exact.error();
    // Goes in as a literal and a quoted name: a plain identifier holds no quote.
    const QString owner = exact->toString();
    if (!ident::isPlainIdentifier(owner))
        return notPlain({owner});
    const QString marks = u'"' + owner + u"\"."_s + marksTable();
    const QString anywhere = u"%1$I."_s + marksTable();
    return db.execute(
        u"CREATE OR REPLACE FUNCTION "_s + in(db, schema, kPgNote)
        + u"() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN IF TG_TABLE_SCHEMA = '"_s + owner
        + u"' THEN INSERT INTO "_s + marks + u" (ctable) SELECT lower(TG_TABLE_NAME) WHERE NOT EXISTS (SELECT 1 FROM "_s
        + marks + u" WHERE ctable = lower(TG_TABLE_NAME)); ELSE EXECUTE format('INSERT INTO "_s + anywhere
        + u" (ctable) SELECT $1 WHERE NOT EXISTS (SELECT 1 FROM "_s + anywhere
        + u" WHERE ctable = $1)', TG_TABLE_SCHEMA) USING lower(TG_TABLE_NAME); END IF; RETURN NULL; END $f$"_s);
}

} // namespace

QString marksTable()
{
    return u"wj_written"_s;
}

TableDef marksDef()
{
    // No key: two workstations marking one table at once each add a row
    // rather than one waiting for the other's transaction.
    return TableDef(marksTable()).col(ColumnDef::text(u"cTable"_s, 128).required());
}

Status arm(SuiteDatabase& db, const QString& schema, const QStringList& tables)
{
    if (!plain(schema, tables))
        return notPlain(tables);
    if (Status s = disarm(db, schema, tables); !s.ok())
        return s;
    const QString marks = in(db, schema, marksTable());
    if (const ExecResult r = db.execute(u"DELETE FROM "_s + marks); !r)
        return r;
    if (!db.isSqlite()) {
        if (Status s = createPgNote(db, schema); !s.ok())
            return s;
        // ALWAYS: a session in replica mode (a restore, a replication apply)
        // writes the tables all the same.
        for (const QString& table : tables)
            for (const QString& ddl :
                 QStringList{u"CREATE TRIGGER "_s + kPgTrigger + u" AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON "_s
                      + in(db, schema, table) + u" FOR EACH STATEMENT EXECUTE FUNCTION "_s + in(db, schema, kPgNote)
                      + u"()"_s,
                  u"ALTER TABLE "_s + in(db, schema, table) + u" ENABLE ALWAYS TRIGGER "_s + kPgTrigger})
                if (const ExecResult r = db.execute(ddl); !r)
                    return r.failure().withMessage(table);
        return {};
    }
    // The name goes in as a literal: a plain identifier holds no quote.
    for (const QString& table : tables) {
        const QString noted = u"WHEN NOT EXISTS (SELECT 1 FROM %1 WHERE cTable = '%2') BEGIN INSERT INTO %1 (cTable) "
                              "VALUES ('%2'); END"_s.arg(marksTable(), table.toLower());
        for (const Event& event : kEvents)
            if (const ExecResult r = db.execute(u"CREATE TRIGGER "_s + in(db, schema, sqliteTrigger(table, event))
                                                + u" AFTER "_s + event.verb + u" ON "_s + table + u" FOR EACH ROW "_s
                                                + noted);
                !r)
                return r.failure().withMessage(table);
    }
    return {};
}

Status disarm(SuiteDatabase& db, const QString& schema, const QStringList& tables)
{
    if (!plain(schema, tables))
        return notPlain(tables);
    if (db.isSqlite()) {
        for (const QString& table : tables)
            for (const Event& event : kEvents)
                if (const ExecResult r =
                        db.execute(u"DROP TRIGGER IF EXISTS "_s + in(db, schema, sqliteTrigger(table, event)));
                    !r)
                    return r.failure().withMessage(table);
        return {};
    }
    // PostgreSQL names a trigger within its table, which may not exist.
    const Result<QSet<QString>> armed = armedTables(db, schema, tables, true);
    if (!armed.ok())
        return armed.error();
    for (const QString& table : tables)
        if (armed->contains(table.toLower()))
            if (const ExecResult r = db.execute(u"DROP TRIGGER "_s + kPgTrigger + u" ON "_s + in(db, schema, table));
                !r)
                return r.failure().withMessage(table);
    return {};
}

Result<QSet<QString>> written(SuiteDatabase& db, const QString& schema, const QStringList& tables)
{
    if (!plain(schema, tables))
        return notPlain(tables);
    QSet<QString> out;
    for (const QString& table : tables)
        out.insert(table.toLower());
    const Result<bool> marked = hasMarksTable(db, schema);
    if (!marked.ok())
        return marked.error();
    if (!marked.value())
        return out;
    const Result<QSet<QString>> armed = armedTables(db, schema, tables);
    if (!armed.ok())
        return armed.error();
    const Result<QSet<QString>> marks = lowerColumn(db, u"SELECT cTable FROM "_s + in(db, schema, marksTable()));
    if (!marks.ok())
        return marks.error();
    for (const QString& table : armed.value())
        if (!marks->contains(table))
            out.remove(table);
    return out;
}

Result<bool> noteWritten(SuiteDatabase& db, const QString& schema, const QString& table)
{
    if (!plain(schema, {table}))
        return false;
    const Result<bool> marked = hasMarksTable(db, schema);
    if (!marked.ok() || !marked.value())
        return marked;
    const Result<QSet<QString>> armed = armedTables(db, schema, {table});
    if (!armed.ok() || armed->isEmpty())
        return armed.ok() ? Result<bool>(false) : Result<bool>(armed.error());
    if (Status s = note(db, schema, table); !s.ok())
        return s.error();
    return true;
}

Status note(SuiteDatabase& db, const QString& schema, const QString& table)
{
    if (!plain(schema, {table}))
        return notPlain({table});
    const QString marks = in(db, schema, marksTable());
    return db.execute(u"INSERT INTO "_s + marks + u" (cTable) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM "_s + marks
                          + u" WHERE cTable = ?)"_s,
                      {table.toLower(), table.toLower()});
}

Status upgrade(SuiteDatabase& db, const QString& schema)
{
    if (db.isSqlite())
        return {};
    if (!plain(schema, {}))
        return notPlain({schema});
    const Result<bool> made = db.exists(
        u"SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE p.proname = ? AND "_s
            + pgSchemaIs(schema),
        QVariantList{kPgNote} + pgSchemaParam(schema));
    if (!made.ok())
        return made.error();
    // Replaced in place: the triggers call it by its identity, not its name.
    return made.value() ? createPgNote(db, schema) : Status();
}

Result<QHash<QString, QSet<QString>>> armedOnConnection(SuiteDatabase& db)
{
    QHash<QString, QSet<QString>> out;
    if (!db.isSqlite())
        return out;
    const Result<Rows> files = db.rows(u"PRAGMA database_list"_s);
    if (!files.ok())
        return files.error();
    for (const QList<QVariant>& file : files.value()) {
        const QString schema = file.value(1).toString().toLower();
        if (!ident::isPlainIdentifier(schema))
            return notPlain({schema});
        const Result<QSet<QString>> tables = sqliteArmed(db, schema);
        if (!tables.ok())
            return tables.error();
        out.insert(schema, tables.value());
    }
    return out;
}

bool isMarksTrigger(QStringView name)
{
    return name.startsWith(u"wjw_", Qt::CaseInsensitive);
}

} // namespace wj::db::writemarks
