/*
 * Keeps one row per workstation and category in WATmp_FFBGNKZB to say which payroll table is held
 * there and in what state. Registering replaces that row and clears out those of dead runs, asking
 * reads the others' rows, and releasing deletes the own one. The run tag and the liveness callback
 * decide whether a row still blocks. Asking reserves nothing: a hold exists once the registration
 * has gone through.
 */
#include "reports/manager/tableuse.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QSet>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

TableUse::TableUse(db::SuiteDatabase& db, QString category, QString machine, QString runTag, RunLiveness isLive)
    : m_db(db)
    , m_category(std::move(category))
    , m_machine(std::move(machine))
    , m_runTag(std::move(runTag))
    , m_isLive(std::move(isLive))
{
}

// Machine and tag must both match for a row to be the caller's own; the same machine under another
// tag is judged by liveness like a stranger. Without a callback such a row counts.
bool TableUse::counts(const QString& machine, const QString& runTag) const
{
    if (machine == m_machine && runTag == m_runTag)
        return false;
    return !m_isLive || m_isLive(machine, runTag);
}

Status TableUse::RegisterTableUse(int tableId, int state)
{
    // The own row goes before the insert, so changing table or state leaves one row. An error
    // returned from the lambda skips the remaining steps.
    const Status registered = db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r = m_db.execute(
                u"DELETE FROM WATmp_FFBGNKZB WHERE cMachine = ? AND cWjGradeNum = ?"_s, {m_machine, m_category});
            !r)
            return r;
        // DISTINCT gives one liveness question per run, however many rows it has.
        const Result<db::Rows> others = m_db.rows(
            u"SELECT DISTINCT cMachine, cRunTag FROM WATmp_FFBGNKZB WHERE cWjGradeNum = ?"_s, {m_category});
        if (!others.ok())
            return others.error();
        for (const QList<QVariant>& run : *others) {
            const QString machine = run.value(0).toString();
            const QString tag = run.value(1).toString();
            // With no callback nothing is removed, in line with counts(). COALESCE is needed
            // because NULL = ? is not true in SQL, so a row without a tag would stay.
            if (m_isLive && !m_isLive(machine, tag))
                if (const db::ExecResult r = m_db.execute(
                        u"DELETE FROM WATmp_FFBGNKZB WHERE cWjGradeNum = ? AND cMachine = ? AND "
                        "COALESCE(cRunTag, '') = ?"_s,
                        {m_category, machine, tag});
                    !r)
                    return r;
        }
        return m_db.execute(u"INSERT INTO WATmp_FFBGNKZB (cWjGradeNum, iUser_id, iWjB_id, cMachine, iState, cRunTag) "
                            "VALUES (?, 0, ?, ?, ?, ?)"_s,
                            {m_category, tableId, m_machine, state, m_runTag});
    });
    if (!registered.ok())
        return logged(lcReports(), registered.error(), u"registering a payroll table's use"_s);
    return registered;
}

void TableUse::ReleaseTableUse()
{
    if (const db::ExecResult r = m_db.executeIgnoringErrors(
            u"DELETE FROM WATmp_FFBGNKZB WHERE cMachine = ? AND cWjGradeNum = ?"_s, {m_machine, m_category});
        !r)
        logged(lcReports(), r.failure(), u"releasing a payroll table's use"_s);
}

Result<bool> TableUse::MayUseTable(int tableId, int mode)
{
    // Creating looks at state 2 across the category and passes over tableId; the other modes take
    // the rows of that one table in whatever state.
    const Result<db::Rows> rows =
        mode == Creating
            ? m_db.rows(u"SELECT cMachine, cRunTag, iState FROM WATmp_FFBGNKZB WHERE iState = 2 AND cWjGradeNum = ?"_s,
                        {m_category})
            : m_db.rows(u"SELECT cMachine, cRunTag, iState FROM WATmp_FFBGNKZB WHERE iWjB_id = ? AND cWjGradeNum = ?"_s,
                        {tableId, m_category});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"asking who holds a payroll table"_s);
    for (const QList<QVariant>& r : *rows) {
        if (!counts(r.value(0).toString(), r.value(1).toString()))
            continue;
        // Viewing against a row in state 1 goes on to the next row, against state 4 it is refused;
        // Modifying is refused by the first row that counts.
        if (mode != Viewing || r.value(2).toInt() != Viewing)
            return false;
    }
    return true;
}

} // namespace wj::reports
