/*
 * Brings one component's schema up to date by running its numbered steps in ascending order, each
 * in a transaction together with the row that records it in wj_schema_version. The highest version
 * recorded for the component decides where a run starts, so after a failure the next run resumes
 * at the step that failed. A step added later under a number below that version is skipped.
 */
#include "platform/db/migrator.h"

#include "platform/core/log.h"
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
    // A version names one step: declaring it again (a subsystem registered twice)
    // replaces the step instead of running it twice.
    for (Entry& e : m_steps)
        if (e.version == version) {
            e = {version, std::move(name), std::move(apply)};
            return *this;
        }
    m_steps.append({version, std::move(name), std::move(apply)});
    return *this;
}

Migrator& Migrator::tables(int version, QString name, QList<TableDef> defs)
{
    // The step owns its table list, since it runs only when migrate calls it.
    return step(version, std::move(name), [defs = std::move(defs)](SuiteDatabase& db) -> Status {
        for (const TableDef& t : defs) {
            const ExecResult r = db.createTable(t, true);
            if (!r.ok)
                return r.failure().withMessage(t.name);
        }
        return {};
    });
}

int Migrator::currentVersion(SuiteDatabase& db, const QString& component)
{
    if (!db.tableExists(u"wj_schema_version"_s))
        return 0;
    // With no row for the component max() yields NULL, which toInt reads as 0, the same answer as
    // for a missing table.
    return db.scalar(u"SELECT max(version) FROM wj_schema_version WHERE component = ?"_s, {component})
        .valueOr()
        .toInt();
}

Status Migrator::migrate(SuiteDatabase& db) const
{
    if (const ExecResult r = db.createTable(versionTable(), true); !r.ok)
        return logged(lcDb(), r.failure().withMessage(u"wj_schema_version"_s), m_component);
    QList<Entry> steps = m_steps;
    std::stable_sort(steps.begin(), steps.end(), [](const Entry& a, const Entry& b) { return a.version < b.version; });
    const int current = currentVersion(db, m_component);
    for (const Entry& s : steps) {
        // With 3 recorded, steps 1 to 3 are passed over and 4 runs first; on a new database the
        // bound is 0, so numbering must start at 1.
        if (s.version <= current)
            continue;
        // Step and record belong in one transaction: a step kept without its row would run again
        // next time.
        const Status applied = withTransaction(db, [&]() -> Status {
            if (Status st = s.apply(db); !st.ok())
                return st;
            return db.execute(
                u"INSERT INTO wj_schema_version (component, version, name, applied_at) "
                "VALUES (?, ?, ?, ?)"_s,
                {m_component, s.version, s.name, QDateTime::currentDateTimeUtc().toString(Qt::ISODate)});
        });
        // The first failure ends the run, as later steps may build on this one; the error keeps
        // its kind and detail and gains the component and version.
        if (!applied.ok()) {
            const Error& e = applied.error();
            const QString where = u"%1 %2"_s.arg(m_component).arg(s.version);
            return logged(lcDb(),
                          Error{e.kind, e.message.isEmpty() ? where : where + u": "_s + e.message, e.detail},
                          u"migrating"_s);
        }
    }
    return {};
}

} // namespace wj::db
