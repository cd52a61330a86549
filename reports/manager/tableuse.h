#pragma once

#include "platform/core/result.h"

#include <QString>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// Whether the run of a workstation and run tag is still live (PortalLogin.RunIsLive).
using RunLiveness = std::function<bool(const QString& machine, const QString& runTag)>;

// The states a workstation registers a payroll table in.
enum TableUseState
{
    Viewing = 1,
    Creating = 2,
    Modifying = 4,
};

// Which workstation holds which payroll table of a category (WATmp_FFBGNKZB).
// A workstation has at most one row per category; each row carries its run's
// tag, and a row whose run is no longer live does not count and goes at the
// next registration in the category.
class TableUse
{
public:
    TableUse(db::SuiteDatabase& db, QString category, QString machine, QString runTag, RunLiveness isLive);

    // This workstation's rows of the category replaced by one (id, state), and
    // the rows of runs that are gone removed, in one transaction.
    Status RegisterTableUse(int tableId, int state);
    // This workstation's rows of the category go; a failure is logged only.
    void ReleaseTableUse();
    // Mode 2: no other live run is creating a table of the category. Other
    // modes: no other live run holds the table, or, in mode 1, every one that
    // does only views it.
    Result<bool> MayUseTable(int tableId, int mode);

private:
    bool counts(const QString& machine, const QString& runTag) const;

    db::SuiteDatabase& m_db;
    QString m_category;
    QString m_machine;
    QString m_runTag;
    RunLiveness m_isLive;
};

} // namespace wj::reports
