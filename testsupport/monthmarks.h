#pragma once

#include "payroll/calcrecord.h"
#include "payroll/monthgate.h"
#include "platform/db/suitedatabase.h"
#include "shell/calcstate.h"
#include "shell/monthwrite.h"

#include <gtest/gtest.h>

#include <QString>

#include <utility>

namespace wj::test {

// The month's calculated and summed marks as a writer finds them after a
// calculation and a summary, the calculation's record of the settings as they
// stand now. Marks that stand so already are left as they are: the month's
// generation stays, and a view read before still shows the month.
inline void markCalculatedAndSummed(db::SuiteDatabase& db, const QString& grade, int month)
{
    ASSERT_TRUE(shell::seedCalcState(db, grade).ok());
    const Result<shell::MonthMarks> marks = shell::ReadMonthMarks(db, grade, month);
    const Result<QString> record = payroll::calculationRecord(db, grade, month);
    ASSERT_TRUE(marks.ok() && record.ok());
    if (marks->calculated && marks->summed && marks->record == *record)
        return;
    const Status marked = payroll::recordCalculated(db, grade, month, true);
    ASSERT_TRUE(marked.ok()) << marked.error().text().toStdString();
}

// What the month's marks facility tells a session on the connection while
// this lives: how many writes took a mark that was set.
class MarksTakenHeard
{
public:
    explicit MarksTakenHeard(const db::SuiteDatabase& db)
        : m_db(db)
    {
        shell::listenForMarksTaken(db, [this] { ++m_told; });
    }
    ~MarksTakenHeard() { shell::listenForMarksTaken(m_db, {}); }
    MarksTakenHeard(const MarksTakenHeard&) = delete;
    MarksTakenHeard& operator=(const MarksTakenHeard&) = delete;

    // The count since the last take.
    int take() { return std::exchange(m_told, 0); }

private:
    const db::SuiteDatabase& m_db;
    int m_told = 0;
};

// "calculated summed" as the month's row holds them, each 1 or 0; "none"
// without a row.
inline QString monthMarks(db::SuiteDatabase& db, const QString& grade, int month)
{
    const Result<db::Rows> rows =
        db.rows(QStringLiteral("SELECT bCalBZ, bSumBZ FROM WA_State WHERE cWjGradeNum = ? AND iMonth = ?"),
                {grade, month});
    EXPECT_TRUE(rows.ok()) << rows.error().text().toStdString();
    if (!rows.ok() || rows.value().isEmpty())
        return QStringLiteral("none");
    const QList<QVariant>& r = rows.value().first();
    return QStringLiteral("%1 %2").arg(r[0].toInt() != 0 ? 1 : 0).arg(r[1].toInt() != 0 ? 1 : 0);
}

} // namespace wj::test
