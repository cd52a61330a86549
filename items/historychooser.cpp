/*
 * Steps through account, year, category, item and months, and builds an LSSJ call from the current
 * choices. A choice at one of the upper three levels goes through InitParameter, which empties
 * what lies below, reads the next list and chooses its first entry, so one change of account can
 * run down to the months. The year step logs in through the shared connection, and the lists below
 * it are read from that database.
 */
#include "items/historychooser.h"

#include "items/historyconnection.h"
#include "items/historydata.h"
#include "platform/core/log.h"
#include "platform/portal/historyaccounts.h"
#include "platform/portal/portallogin.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

bool inRange(int index, qsizetype size)
{
    return index >= 0 && index < size;
}

} // namespace

QString historyCall(const QString& account, int year, const QString& category, int firstMonth, int lastMonth,
                    const QString& item)
{
    // The item is filled in last, so a percent marker inside its name is not replaced by another
    // value. A result looks like LSSJ(001,2023,002,1,3,"基本工资").
    return u"LSSJ(%1,%2,%3,%4,%5,\"%6\")"_s.arg(account)
        .arg(year)
        .arg(category)
        .arg(firstMonth)
        .arg(lastMonth)
        .arg(item);
}

HistoryChooser::HistoryChooser(portal::PortalLogin& operatorLogin, HistoryConnection& connection, QDate bizDate)
    : m_operator(operatorLogin), m_connection(connection), m_bizDate(bizDate)
{
}

bool HistoryChooser::load()
{
    m_accounts = portal::sysdb::payrollAccountsInUse(m_operator.SysDatabase(), m_bizDate, m_operator.UserId());
    if (m_accounts.isEmpty()) {
        m_account = -1;
        clearFrom(AccountChanged);
        return false;
    }
    // lastIndexOf gives -1 when the login account is not in the list, and the first entry is taken
    // instead.
    const qsizetype own = m_accounts.lastIndexOf(m_operator.AccId());
    chooseAccount(own >= 0 ? int(own) : 0);
    return true;
}

void HistoryChooser::chooseAccount(int index)
{
    if (!inRange(index, m_accounts.size()))
        return;
    m_account = index;
    m_loggedIn = false;
    InitParameter(AccountChanged);
}

void HistoryChooser::chooseYear(int index)
{
    if (!inRange(index, m_years.size()))
        return;
    m_year = index;
    m_loggedIn = false;
    InitParameter(YearChanged);
}

void HistoryChooser::chooseCategory(int index)
{
    if (!inRange(index, m_categories.size()))
        return;
    m_category = index;
    InitParameter(CategoryChanged);
}

void HistoryChooser::chooseItem(int index)
{
    if (inRange(index, m_items.size()))
        m_item = index;
}

void HistoryChooser::chooseFirstMonth(int index)
{
    if (!inRange(index, m_months.size()))
        return;
    m_first = index;
    // Months are in ascending order, so index 0 cannot be later than the last month. With months
    // 1, 3, 5 and last at 3, choosing 5 as first moves last to 5 as well.
    if (index > 0 && m_months[index] > m_months[m_last])
        m_last = index;
}

void HistoryChooser::chooseLastMonth(int index)
{
    if (!inRange(index, m_months.size()))
        return;
    m_last = index;
    if (m_months[index] < m_months[m_first])
        m_first = index;
}

void HistoryChooser::InitParameter(int level)
{
    // Lists below a level that could not be refilled are emptied rather than kept:
    // they would belong to another account, year or category than the one shown.
    m_failure.clear();
    // The current choice at this level must be a valid index; the choose methods check it
    // beforehand. The nested choice is the last step of a case, so a failure text set by its logIn
    // survives the clearing above.
    switch (level) {
    case AccountChanged:
        clearFrom(AccountChanged);
        m_years = portal::sysdb::payrollYears(m_operator.SysDatabase(), m_accounts[m_account], m_operator.UserId());
        if (!m_years.isEmpty())
            chooseYear(0);
        return;
    case YearChanged: {
        clearFrom(YearChanged);
        if (!logIn())
            return;
        m_categories = HistoryStore(m_connection.database()).categories();
        if (!m_categories.isEmpty())
            chooseCategory(0);
        return;
    }
    case CategoryChanged: {
        clearFrom(CategoryChanged);
        // A change of category alone stays in the same database, so a good login is kept.
        if (!m_loggedIn && !logIn())
            return;
        HistoryStore store(m_connection.database());
        for (const auto& [id, name] : store.numberItems(m_categories[m_category]))
            m_items << name;
        if (m_items.isEmpty())
            return;
        m_item = 0;
        m_months = store.months(m_categories[m_category]);
        if (!m_months.isEmpty())
            m_first = m_last = 0;
        return;
    }
    default:
        return;
    }
}

bool HistoryChooser::logIn()
{
    const Status opened = m_connection.open(m_accounts[m_account], m_years[m_year]);
    m_loggedIn = opened.ok();
    if (!m_loggedIn)
        m_failure = logged(lcItems(), opened.error(), u"logging in to another account year"_s).text();
    return m_loggedIn;
}

void HistoryChooser::clearFrom(int level)
{
    // A level also clears those after it: YearChanged keeps the years but empties categories,
    // items and months. Lists are emptied together with their indexes, which keeps -1 as the mark
    // of an empty list.
    if (level <= AccountChanged) {
        m_years.clear();
        m_year = -1;
    }
    if (level <= YearChanged) {
        m_categories.clear();
        m_category = -1;
    }
    m_items.clear();
    m_months.clear();
    m_item = m_first = m_last = -1;
}

std::optional<QString> HistoryChooser::call() const
{
    if (m_account < 0 || m_year < 0 || m_category < 0 || m_item < 0 || m_first < 0 || m_last < 0)
        return std::nullopt;
    return historyCall(m_accounts[m_account], m_years[m_year], m_categories[m_category], m_months[m_first],
                       m_months[m_last], m_items[m_item]);
}

} // namespace wj::items
