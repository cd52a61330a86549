#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// What the system database knows of the account that the category commands ask:
// the tasks of the portal's runs and the subsystems in use.
class SystemStore
{
public:
    explicit SystemStore(db::SuiteDatabase& systemDb)
        : m_db(systemDb)
    {}

    // Whether another run of the portal, on another computer or on this one, has
    // a task running in the account year; empty when the system database could
    // not answer. A run is told from ours by its computer and its run tag.
    std::optional<bool> otherRunInAccount(const QString& accId, int year, const QString& station,
                                          const QString& runTag);
    // The workstation of such a run (the earliest), empty when there is none;
    // empty too when the system database could not answer.
    QString otherRunStation(const QString& accId, int year, const QString& station, const QString& runTag);

    // The date from which the suite's subsystem ("GL", "CA") is used at all; invalid
    // when it is not used or the system database could not answer.
    QDate subsystemStartDate(const QString& accId, const QString& subsystem);

private:
    // The other runs' workstations, earliest first (at most one); empty when unanswered.
    std::optional<QStringList> otherRuns(const QString& accId, int year, const QString& station, const QString& runTag);

    db::SuiteDatabase& m_db;
};

} // namespace wj::setup
