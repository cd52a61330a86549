/*
 * Holds a separate connection to another account year's database, found by asking the portal
 * callback for its connection text, and closes it on release or destruction.
 */
#include "reports/manager/otheryeardatabase.h"

#include "platform/core/log.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

OtherYearDatabase::OtherYearDatabase(AccountParameter parameter10)
    : m_parameter10(std::move(parameter10))
{
}

OtherYearDatabase::~OtherYearDatabase()
{
    release();
}

Status OtherYearDatabase::open(const QString& account, int year)
{
    // Releasing first means a failed open leaves neither the earlier connection nor its account
    // and year behind.
    release();
    QString connection = accountYearText(account, year);
    // The callback replaces the account-year text with the connection that open() then uses.
    if (!m_parameter10 || !m_parameter10(connection))
        return Error{ErrorKind::Refused, u"account %1 has no year %2 under this login"_s.arg(account).arg(year), {}};
    if (!m_db.open(connection))
        return logged(lcReports(), m_db.lastFailure(), u"opening another year's account database"_s);
    m_account = account;
    m_year = year;
    return {};
}

void OtherYearDatabase::release()
{
    if (m_db.isOpen())
        m_db.close();
    m_account.clear();
    m_year = 0;
}

} // namespace wj::reports
