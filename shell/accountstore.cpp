/*
 * Answers start-up questions with single parameterised statements on the suite's tables, each
 * independent of the others. A failed read and an absent row come out alike, as an empty value or
 * zero.
 */
#include "shell/accountstore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

std::optional<AccountStore::Currency> AccountStore::localCurrency()
{
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT cexch_name, cexch_code FROM foreigncurrency WHERE iotherused = ?"_s, {-1});
    if (!rs.isOpen() || rs.Eof())
        return std::nullopt;
    // Only the first row is used; the query sets no order, so with several rows flagged -1 the
    // database decides which one that is.
    return Currency{rs.value(0).toString().trimmed(), rs.value(1).toString().trimmed()};
}

QString AccountStore::payrollStartText()
{
    return m_db
        .scalar(u"SELECT cValue FROM AccInformation WHERE cSysID = ? AND cName = ?"_s, {u"WA"_s, u"dWAStartDate"_s})
        .valueOr()
        .toString()
        .trimmed();
}

bool AccountStore::ledgerClosed(int period)
{
    return m_db.scalar(u"SELECT bflag FROM GL_mend WHERE iperiod = ?"_s, {period}).valueOr().toInt() != 0;
}

void AccountStore::pointSignTableReport()
{
    m_db.executeIgnoringErrors(u"UPDATE Print SET CResPathTail = ? WHERE cSystemName = ? AND nTableNum = ?"_s,
                               {u"\\WASLBE.REP"_s, u"WA"_s, 18});
}

} // namespace wj::shell
