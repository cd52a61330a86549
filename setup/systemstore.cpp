/*
 * Asks the system database about running tasks and subsystem start dates. A single private query
 * finds another run's workstation, and two public methods reduce its answer, one to yes, no or
 * unanswered, the other to a bare station name. The store keeps only a reference to the database,
 * which must outlive it.
 */
#include "setup/systemstore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

std::optional<QStringList> SystemStore::otherRuns(const QString& accId, int year, const QString& station,
                                                  const QString& runTag)
{
    // Our own run is the one with our computer and our tag; a second portal on
    // this computer has another tag and counts as another workstation.
    const db::SuiteRecordset rs = m_db.openRecordset(
        m_db.dialect().limit(
            u"SELECT UA_Task.cStation FROM UA_Task INNER JOIN UA_TaskLog ON UA_TaskLog.cTaskId = UA_Task.cTaskId "
            "WHERE UA_Task.cAcc_Id = ? AND UA_Task.iYear = ? AND UA_Task.cSub_Id = ? "
            "AND NOT (lower(UA_Task.cStation) = lower(?) AND coalesce(UA_Task.cRunTag, '') = ?) "
            "ORDER BY UA_TaskLog.dStarted"_s,
            1),
        {accId, year, u"WA"_s, station, runTag});
    // Nullopt keeps a failed query apart from an empty list, which means that there is no other
    // run.
    if (!rs.isOpen())
        return std::nullopt;
    QStringList stations;
    for (const QList<QVariant>& r : rs.rows())
        stations << r.value(0).toString().trimmed();
    return stations;
}

std::optional<bool> SystemStore::otherRunInAccount(const QString& accId, int year, const QString& station,
                                                   const QString& runTag)
{
    const std::optional<QStringList> runs = otherRuns(accId, year, station, runTag);
    if (!runs)
        return std::nullopt;
    return !runs->isEmpty();
}

QString SystemStore::otherRunStation(const QString& accId, int year, const QString& station, const QString& runTag)
{
    // value_or covers the failed query and value(0) the empty list, so both end as an empty
    // string; otherRunInAccount tells them apart.
    return otherRuns(accId, year, station, runTag).value_or(QStringList()).value(0);
}

QDate SystemStore::subsystemStartDate(const QString& accId, const QString& subsystem)
{
    // Only the row with iYear 9999 is read. No such row, a NULL date and a failed query all end as
    // an invalid QDate.
    return m_db
        .scalar(u"SELECT dSubSysUsed FROM UA_Account_sub WHERE cAcc_Id = ? AND cSub_Id = ? AND iYear = 9999"_s,
                {accId, subsystem})
        .valueOr()
        .toDate();
}

} // namespace wj::setup
