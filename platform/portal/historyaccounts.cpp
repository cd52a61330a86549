/*
 * Answers which accounts and years can be offered, by querying the system database. The two
 * payroll queries share the condition kMayEnter, which expects the alias s for UA_Account_sub and
 * holds two placeholders for the user, so both bind the user id twice after their own parameters.
 * accountYears applies no such condition.
 */
#include "platform/portal/historyaccounts.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::portal::sysdb {

using namespace Qt::Literals::StringLiterals;

namespace {

// The account year's rows the user may enter with a payroll right; s is UA_Account_sub.
const QString kMayEnter =
    u"(EXISTS (SELECT 1 FROM UA_HoldAuth h WHERE h.cAcc_Id = s.cAcc_Id AND h.iYear = s.iYear "
    "AND lower(h.cUser_Id) = lower(?) AND (substr(h.cAuth_Id, 1, 2) = 'WA' OR lower(h.cAuth_Id) = 'admin')) "
    "OR EXISTS (SELECT 1 FROM UA_Account a WHERE a.cAcc_Id = s.cAcc_Id AND a.iYear = s.iYear "
    "AND lower(a.cAcc_Master) = lower(?)))"_s;

} // namespace

QStringList payrollAccountsInUse(db::SuiteDatabase& db, const QDate& date, const QString& userId)
{
    QStringList out;
    // DISTINCT is needed because an account can match in several years. A row without a
    // dSubSysUsed date fails the comparison and is left out.
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT DISTINCT s.cAcc_Id FROM UA_Account_sub s WHERE s.cSub_Id = 'WA' AND s.iYear <> 9999 "
        "AND s.dSubSysUsed <= ? AND "_s + kMayEnter + u" ORDER BY s.cAcc_Id"_s,
        {date, userId, userId});
    // A recordset that did not open skips the loop, so a failed query gives an empty list just as
    // no match does.
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        out << rs.value(0).toString();
    return out;
}

QList<int> payrollYears(db::SuiteDatabase& db, const QString& accountId, const QString& userId)
{
    QList<int> out;
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT s.iYear, s.bClosing FROM UA_Account_sub s WHERE s.cAcc_Id = ? AND s.iYear <> 9999 "
        "AND s.cSub_Id = 'WA' AND "_s + kMayEnter + u" ORDER BY s.iYear"_s,
        {accountId, userId, userId});
    bool lastClosed = false;
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext()) {
        out << rs.value(0).toInt();
        // Overwritten on each row, so after the loop it holds the flag of the highest year. With
        // 2022 and 2023 where 2023 is closed the result is 2022, 2023, 2024; with 2023 open it
        // ends at 2023.
        lastClosed = rs.value(1).toInt() != 0;
    }
    if (!out.isEmpty() && lastClosed)
        out << out.last() + 1;
    return out;
}

Result<QList<int>> accountYears(db::SuiteDatabase& db, const QString& accountId)
{
    const Result<db::Rows> rows =
        db.rows(u"SELECT iYear FROM UA_Account WHERE cAcc_Id = ? ORDER BY iYear"_s, {accountId});
    if (!rows.ok())
        return rows.error();
    QList<int> out;
    for (const QList<QVariant>& row : rows.value())
        out << row.value(0).toInt();
    return out;
}

QDate lastPeriodBegin(db::SuiteDatabase& db, const QString& accountId, int year)
{
    // Descending iId puts the last period first, so only the first row is read.
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT dBegin FROM UA_period WHERE cAcc_Id = ? AND iYear = ? ORDER BY iId DESC"_s, {accountId, year});
    if (!rs.isOpen() || rs.Eof())
        return {};
    return rs.value(0).toDate();
}

} // namespace wj::portal::sysdb
