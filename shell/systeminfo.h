#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// One line of the system-information dialog: what it is and what the run found.
struct SystemInfoLine
{
    QString caption;
    QString value;
};

// What the run knows of itself beyond what the operating system tells.
struct SystemInfoRun
{
    QString backend;       // "SQLite" or "PostgreSQL", empty without a database
    QString serverVersion; // the database's own version text
    QString dataFolder;
    QString moduleVersion;
};

// Gathers the lines; an empty list means nothing could be read.
using SystemInfoSource = std::function<QList<SystemInfoLine>()>;

// The name of the backend as the about box shows it.
QString backendName(const db::SuiteDatabase* db);
// The machine's lines (operating system, kernel, processor, computer name, Qt)
// and the run's; lines without a value are left out.
QList<SystemInfoLine> collectSystemInfo(const SystemInfoRun& run);
// The module's own version.
QString moduleVersion();

} // namespace wj::shell
