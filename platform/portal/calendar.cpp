/*
 * Parses typed dates and answers questions about accounting periods and user rights from the
 * system database. The functions keep no state: callers pass in the database, and the queries bind
 * account, year and user as parameters. Both period lookups share one row conversion, and the
 * check of a single right asks first whether the user is a supervisor.
 */
#include "platform/portal/calendar.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

#include <QRegularExpression>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

QDate parseDateText(const QString& text)
{
    // The back-reference demands the same separator twice, so "2005-3/5" does not match.
    static const QRegularExpression pattern(u"^\\s*(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})\\s*$"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return {};
    // "2005-02-30" fits the pattern but is no calendar date; QDate then comes out invalid, like
    // text that does not match.
    return QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

namespace sysdb {

namespace {

CalendarPeriod periodOfRow(const db::SuiteRecordset& rs)
{
    CalendarPeriod p;
    p.period = rs[u"iId"_s].toInt();
    p.begin = rs[u"dBegin"_s].toDate();
    p.end = rs[u"dEnd"_s].toDate();
    // Padding to two digits keeps the width fixed for callers that cut the text by position: year
    // 2005 and period 3 give "2005.03".
    p.text = u"%1.%2"_s.arg(rs[u"iYear"_s].toInt()).arg(p.period, 2, 10, QChar(u'0'));
    return p;
}

} // namespace

QList<CalendarPeriod> periods(db::SuiteDatabase& db, const QString& accountId, int year)
{
    QList<CalendarPeriod> out;
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT iYear, iId, dBegin, dEnd FROM UA_period WHERE cAcc_Id = ? AND iYear = ? ORDER BY iId"_s,
        {accountId, year});
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out.append(periodOfRow(rs));
    return out;
}

CalendarPeriod periodContaining(db::SuiteDatabase& db, const QString& accountId, const QDate& date)
{
    if (!date.isValid())
        return {};
    // Both boundary days belong to the period. Should periods overlap, the earliest year and
    // lowest number win.
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT iYear, iId, dBegin, dEnd FROM UA_period WHERE cAcc_Id = ? AND dBegin <= ? AND dEnd >= ? "
        "ORDER BY iYear, iId"_s,
        {accountId, date, date});
    if (rs.Eof())
        return {};
    return periodOfRow(rs);
}

bool isSupervisor(db::SuiteDatabase& db, const QString& accountId, int year, const QString& userId)
{
    // One row from either half is enough. User ids are compared without regard to case, and a
    // failed query counts as no.
    return db
        .exists(u"SELECT 1 FROM UA_Account WHERE cAcc_Id = ? AND iYear = ? AND lower(cAcc_Master) = lower(?) "
                "UNION ALL "
                "SELECT 1 FROM UA_HoldAuth WHERE cAcc_Id = ? AND iYear = ? AND lower(cAuth_Id) = 'admin' "
                "AND lower(cUser_Id) = lower(?)"_s,
                {accountId, year, userId, accountId, year, userId})
        .valueOr(false);
}

// Lists only the rights stored for the user; what a supervisor may do beyond them, as hasRight
// grants it, does not show here.
QStringList rights(db::SuiteDatabase& db, const QString& accountId, int year, const QString& userId)
{
    QStringList out;
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT cAuth_Id FROM UA_HoldAuth WHERE cAcc_Id = ? AND iYear = ? AND lower(cUser_Id) = lower(?) "
        "ORDER BY cAuth_Id"_s,
        {accountId, year, userId});
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        out << rs[u"cAuth_Id"_s].toString();
    return out;
}

bool hasRight(db::SuiteDatabase& db, const QString& accountId, int year, const QString& userId,
              const QString& functionId)
{
    // A supervisor passes whatever the function id. For others that id must match exactly, case
    // included, unlike the user id.
    return isSupervisor(db, accountId, year, userId) ||
           db.exists(u"SELECT 1 FROM UA_HoldAuth WHERE cAcc_Id = ? AND iYear = ? AND cAuth_Id = ? "
                     "AND lower(cUser_Id) = lower(?)"_s,
                     {accountId, year, functionId, userId})
               .valueOr(false);
}

} // namespace sysdb
} // namespace wj::portal
