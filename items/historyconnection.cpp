/*
 * Opens the database of another account year and answers LSSJ queries from it. historyOpener makes
 * a source that owns its connection, and that source creates a HistoryData with its own rights for
 * a category on first use. HistoryOnDemand delays the opening until the first query and then
 * passes queries on. The operator's login is held by reference along this path and has to outlive
 * the connections, openers and sources made from it.
 */
#include "items/historyconnection.h"

#include "platform/core/log.h"
#include "platform/portal/calendar.h"
#include "platform/portal/historyaccounts.h"
#include "platform/portal/portallogin.h"
#include "setup/datarights.h"

#include <map>

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

HistoryConnection::HistoryConnection(portal::PortalLogin& operatorLogin)
    : m_operator(operatorLogin)
{
}

HistoryConnection::~HistoryConnection()
{
    release();
}

Status HistoryConnection::open(const QString& account, int year)
{
    // Closing first means that a failure at a later step leaves no account or year of the previous
    // connection behind.
    release();
    // A year without a period 12 logs in on the first day of its last period.
    const QDate date = portal::sysdb::lastPeriodBegin(m_operator.SysDatabase(), account, year);
    if (!date.isValid())
        return Error{ErrorKind::Refused, u"账套[%1]%2年度没有会计期间。"_s.arg(account).arg(year), {}};
    portal::PortalLogin second;
    if (!second.LoginAs(m_operator, u"DP"_s, account, QString::number(year), date.toString(Qt::ISODate)))
        return Error{ErrorKind::Refused, second.ErrText(), {}};
    // The connection string is fetched while the second login is still active; the database is
    // opened with it only after that login has ended.
    const QString connection = second.ConnectString();
    second.ExitLogin();
    if (!m_db.open(connection))
        return m_db.lastFailure();
    // Set only after the database is open, so account() and year() name the one that is connected.
    m_account = account;
    m_year = year;
    return {};
}

void HistoryConnection::release()
{
    if (m_db.isOpen())
        m_db.close();
    m_account.clear();
    m_year = 0;
}

std::unique_ptr<HistoryData> HistoryConnection::source(HistoryRights rights)
{
    if (!isOpen())
        return nullptr;
    // The result reads through m_db, so it must go before this connection is released, reopened or
    // destroyed.
    return std::make_unique<HistoryData>(m_db, m_account, m_year, std::move(rights));
}

namespace {

// The connection lives as long as the source read through it. The operator's
// data rights there are those of the category the call names, read from that
// year when a call first names it: one evaluation may name several categories,
// and each is answered under its own rights.
class ConnectedHistory : public formula::HistorySource
{
public:
    explicit ConnectedHistory(portal::PortalLogin& login)
        : connection(login)
        , m_login(login)
    {}
    std::optional<money::Currency> sum(const formula::HistoryQuery& query, const formula::PayrollRow& row,
                                       formula::FormulaError* error) override
    {
        // The lookup inserts an empty pointer for a new category, which the block below fills
        // once.
        std::unique_ptr<HistoryData>& data = m_data[query.category];
        if (!data) {
            portal::PortalLogin* login = &m_login;
            const QString account = connection.account();
            const int year = connection.year();
            setup::DataRights rights(connection.database(), m_login.UserId(), query.category,
                                     [login, account, year](const QString& userId) {
                                         return portal::sysdb::isSupervisor(login->SysDatabase(), account, year,
                                                                            userId);
                                     });
            // Both lists are copied into the checks, which outlive this block.
            const shell::AuthList items = rights.GetAuthList(false);
            const shell::AuthList departments = rights.GetAuthList(true);
            HistoryRights answers;
            answers.item = [items](int id) { return items.contains(id); };
            answers.department = [departments](const QString& code) { return departments.contains(code); };
            data = connection.source(std::move(answers));
        }
        return data->sum(query, row, error);
    }

    HistoryConnection connection;

private:
    portal::PortalLogin& m_login;
    // Declared after connection so that it is destroyed first: the HistoryData objects refer to
    // the connection's database.
    std::map<QString, std::unique_ptr<HistoryData>> m_data; // by category
};

} // namespace

HistoryOpener historyOpener(portal::PortalLogin& operatorLogin)
{
    return [&operatorLogin](const QString& account, int year) -> Result<std::unique_ptr<formula::HistorySource>> {
        auto source = std::make_unique<ConnectedHistory>(operatorLogin);
        if (Status opened = source->connection.open(account, year); !opened.ok())
            return opened.error();
        return std::unique_ptr<formula::HistorySource>(std::move(source));
    };
}

std::optional<money::Currency> HistoryOnDemand::sum(const formula::HistoryQuery& query,
                                                    const formula::PayrollRow& row, formula::FormulaError* error)
{
    if (!m_tried) {
        // Set before the attempt, so a failed opening is not repeated for each row.
        m_tried = true;
        bool whole = false;
        const int year = query.year.toInt(&whole);
        if (m_open && whole) {
            Result<std::unique_ptr<formula::HistorySource>> opened = m_open(query.account, year);
            if (opened.ok())
                m_source = std::move(opened).value();
            else
                m_failure = logged(lcItems(), opened.error(), u"opening account year "_s + query.account).text();
        }
    }
    if (!m_source) {
        if (error)
            *error = {formula::ErrorKind::NotAvailable, -1, query.account};
        return std::nullopt;
    }
    // A later query naming another account year still goes to the source opened first; a
    // HistoryData there answers it with NotAvailable.
    return m_source->sum(query, row, error);
}

} // namespace wj::items
