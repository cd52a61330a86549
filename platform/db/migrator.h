#pragma once

#include "platform/core/result.h"
#include "platform/db/schema.h"

#include <QList>
#include <QString>
#include <functional>

namespace wj::db {

class SuiteDatabase;

// Creates or upgrades a database in ordered steps. Each step runs in its own
// transaction and is recorded in wj_schema_version under its component, so a
// step is applied once and a failed step leaves nothing behind.
class Migrator
{
public:
    using Step = std::function<Status(SuiteDatabase& db)>;

    explicit Migrator(QString component) : m_component(std::move(component)) {}

    // A step declared again under its version replaces the earlier one.
    Migrator& step(int version, QString name, Step apply);
    // A step that creates tables (if they do not exist yet) with their indexes.
    Migrator& tables(int version, QString name, QList<TableDef> tables);

    // The failure names the component and the step; its detail is the driver's.
    Status migrate(SuiteDatabase& db) const;
    // Highest applied version of this component, 0 when none.
    static int currentVersion(SuiteDatabase& db, const QString& component);

private:
    struct Entry
    {
        int version;
        QString name;
        Step apply;
    };
    QString m_component;
    QList<Entry> m_steps;
};

} // namespace wj::db
