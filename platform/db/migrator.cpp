#include "platform/db/migrator.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QDateTime>

#include <algorithm>

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

static const TableDef& versionTable()
{
    static const TableDef t = TableDef{u"wj_schema_version"_s}
                                  .col(ColumnDef::text(u"component"_s, 40).required())
                                  .col(ColumnDef::of(u"version"_s, ColumnType::Int).required())
                                  .col(ColumnDef::text(u"name"_s, 200))
                                  .col(ColumnDef::text(u"applied_at"_s, 30))
                                  .key({u"component"_s, u"version"_s});
    return t;
}

Migrator& Migrator::step(int version, QString name, Step apply)
{
    m_steps.append({version, std::move(name), std::move(apply)});
    return *this;
}

Migrator& Migrator::tables(int version, QString name, QList<TableDef> defs)
{
    return step(version, std::move(name), [defs = std::move(defs)](SuiteDatabase& db, QString* error) {
        for (const TableDef& t : defs) {
            const ExecResult r = db.createTable(t, true);
            if (!r.ok) {
                if (error)
                    *error = t.name + u": "_s + r.error;
                return false;
            }
        }
        return true;
    });
}

int Migrator::currentVersion(SuiteDatabase& db, const QString& component)
{
    if (!db.tableExists(u"wj_schema_version"_s))
        return 0;
    return db.scalar(u"SELECT max(version) FROM wj_schema_version WHERE component = ?"_s, {component}).toInt();
}

bool Migrator::migrate(SuiteDatabase& db, QString* error) const
{
    if (!db.createTable(versionTable(), true)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    QList<Entry> steps = m_steps;
    std::stable_sort(steps.begin(), steps.end(), [](const Entry& a, const Entry& b) { return a.version < b.version; });
    const int current = currentVersion(db, m_component);
    for (const Entry& s : steps) {
        if (s.version <= current)
            continue;
        Transaction tx(db);
        if (!tx.active()) {
            if (error)
                *error = db.lastError();
            return false;
        }
        QString why;
        if (!s.apply(db, &why)) {
            if (error)
                *error = u"%1 %2: %3"_s.arg(m_component).arg(s.version).arg(why.isEmpty() ? db.lastError() : why);
            return false;
        }
        if (!db.execute(u"INSERT INTO wj_schema_version (component, version, name, applied_at) VALUES (?, ?, ?, ?)"_s,
                        {m_component, s.version, s.name,
                         QDateTime::currentDateTimeUtc().toString(Qt::ISODate)})
            || !tx.commit()) {
            if (error)
                *error = db.lastError();
            return false;
        }
    }
    return true;
}

} // namespace wj::db
