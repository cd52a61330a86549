#include "platform/db/writemarks.h"

#include "platform/db/identifiers.h"

#include <algorithm>

namespace wj::db::writemarks {

using namespace Qt::Literals::StringLiterals;

namespace {

struct Event
{
    QStringView suffix;
    QStringView verb;
};
constexpr Event kEvents[] = {{u"i", u"INSERT"}, {u"u", u"UPDATE"}, {u"d", u"DELETE"}};

bool plain(const QString& schema, const QStringList& tables)
{
    return (schema.isEmpty() || ident::isPlainIdentifier(schema))
           && std::all_of(tables.cbegin(), tables.cend(), [](const QString& t) { return ident::isPlainIdentifier(t); });
}

QString in(const QString& schema, const QString& name)
{
    return (schema.isEmpty() ? u"main"_s : schema) + u'.' + name;
}

QString trigger(const QString& table, const Event& event)
{
    return u"wjw_"_s + table + u'_' + event.suffix;
}

Result<QSet<QString>> lowerColumn(SuiteDatabase& db, const QString& sql)
{
    const Result<Rows> rows = db.rows(sql);
    if (!rows.ok())
        return rows.error();
    QSet<QString> out;
    for (const QList<QVariant>& r : rows.value())
        out.insert(r[0].toString().toLower());
    return out;
}

Result<bool> hasMarksTable(SuiteDatabase& db, const QString& schema)
{
    return db.exists(u"SELECT 1 FROM "_s + in(schema, u"sqlite_master"_s) + u" WHERE type = 'table' AND lower(name) = ?"_s,
                     {marksTable()});
}

} // namespace

QString marksTable()
{
    return u"wj_written"_s;
}

TableDef marksDef()
{
    return TableDef(marksTable()).col(ColumnDef::text(u"cTable"_s, 128).required()).key({u"cTable"_s});
}

Status arm(SuiteDatabase& db, const QString& schema, const QStringList& tables)
{
    if (!plain(schema, tables))
        return Error::invalid(u"write marks of "_s + tables.join(u", "_s));
    if (!db.isSqlite())
        return {};
    if (Status s = disarm(db, schema, tables); !s.ok())
        return s;
    if (const ExecResult r = db.execute(u"DELETE FROM "_s + in(schema, marksTable())); !r)
        return r;
    // The name goes in as a literal: a plain identifier holds no quote.
    for (const QString& table : tables) {
        const QString noted = u"WHEN NOT EXISTS (SELECT 1 FROM %1 WHERE cTable = '%2') BEGIN INSERT INTO %1 (cTable) "
                              "VALUES ('%2'); END"_s.arg(marksTable(), table.toLower());
        for (const Event& event : kEvents)
            if (const ExecResult r = db.execute(u"CREATE TRIGGER "_s + in(schema, trigger(table, event)) + u" AFTER "_s
                                                + event.verb + u" ON "_s + table + u" FOR EACH ROW "_s + noted);
                !r)
                return r.failure().withMessage(table);
    }
    return {};
}

Status disarm(SuiteDatabase& db, const QString& schema, const QStringList& tables)
{
    if (!plain(schema, tables))
        return Error::invalid(u"write marks of "_s + tables.join(u", "_s));
    if (!db.isSqlite())
        return {};
    for (const QString& table : tables)
        for (const Event& event : kEvents)
            if (const ExecResult r = db.execute(u"DROP TRIGGER IF EXISTS "_s + in(schema, trigger(table, event))); !r)
                return r.failure().withMessage(table);
    return {};
}

Result<QSet<QString>> written(SuiteDatabase& db, const QString& schema, const QStringList& tables)
{
    QSet<QString> out;
    for (const QString& table : tables)
        out.insert(table.toLower());
    if (!plain(schema, tables))
        return Error::invalid(u"write marks of "_s + tables.join(u", "_s));
    if (!db.isSqlite())
        return out;
    const Result<bool> marked = hasMarksTable(db, schema);
    if (!marked.ok())
        return marked.error();
    if (!marked.value())
        return out;
    const Result<QSet<QString>> triggers =
        lowerColumn(db, u"SELECT name FROM "_s + in(schema, u"sqlite_master"_s)
                            + u" WHERE type = 'trigger' AND name LIKE 'wjw\\_%' ESCAPE '\\'"_s);
    if (!triggers.ok())
        return triggers.error();
    const Result<QSet<QString>> marks = lowerColumn(db, u"SELECT cTable FROM "_s + in(schema, marksTable()));
    if (!marks.ok())
        return marks.error();
    for (const QString& table : tables) {
        const bool armed = std::all_of(std::cbegin(kEvents), std::cend(kEvents), [&](const Event& event) {
            return triggers->contains(trigger(table, event).toLower());
        });
        if (armed && !marks->contains(table.toLower()))
            out.remove(table.toLower());
    }
    return out;
}

Result<bool> noteWritten(SuiteDatabase& db, const QString& schema, const QString& table)
{
    if (!db.isSqlite() || !plain(schema, {table}))
        return false;
    const Result<bool> armed = db.exists(u"SELECT 1 FROM "_s + in(schema, u"sqlite_master"_s)
                                             + u" WHERE type = 'trigger' AND lower(name) IN (?, ?, ?)"_s,
                                         {trigger(table, kEvents[0]).toLower(), trigger(table, kEvents[1]).toLower(),
                                          trigger(table, kEvents[2]).toLower()});
    if (!armed.ok() || !armed.value())
        return armed;
    const QString marks = in(schema, marksTable());
    if (const ExecResult r = db.execute(u"INSERT INTO "_s + marks + u" (cTable) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM "_s
                                            + marks + u" WHERE cTable = ?)"_s,
                                        {table.toLower(), table.toLower()});
        !r)
        return r.failure();
    return true;
}

} // namespace wj::db::writemarks
