#pragma once

#include "items/historydata.h"
#include "platform/db/suitedatabase.h"

#include <functional>
#include <memory>

namespace wj::portal {
class PortalLogin;
}

namespace wj::items {

// The account connection of the historical-data function: another account year
// of the suite, reached under the operator's own identity. The second login
// lives only long enough to hand over its connection.
class HistoryConnection
{
public:
    explicit HistoryConnection(portal::PortalLogin& operatorLogin);
    ~HistoryConnection();
    HistoryConnection(const HistoryConnection&) = delete;
    HistoryConnection& operator=(const HistoryConnection&) = delete;

    // Logs in to the account year (subsystem "DP") on the first day of its last
    // period, opens its database and ends the login again. On failure the
    // connection is closed: a refusal in the portal's words, or the database's reason.
    Status open(const QString& account, int year);
    void release();
    bool isOpen() const { return m_db.isOpen(); }

    db::SuiteDatabase& database() { return m_db; }
    QString account() const { return m_account; }
    int year() const { return m_year; }
    // LSSJ's answers from this account year.
    std::unique_ptr<HistoryData> source(HistoryRights rights = {});

private:
    portal::PortalLogin& m_operator;
    db::SuiteDatabase m_db;
    QString m_account;
    int m_year = 0;
};

// Opens LSSJ's source over one account year, or says why it cannot be opened.
// The source owns what it opened and releases it when it goes.
using HistoryOpener =
    std::function<Result<std::unique_ptr<formula::HistorySource>>(const QString& account, int year)>;

// The opener over the operator's own login: a HistoryConnection, and its
// HistoryData limited to the operator's data rights in that year's category.
HistoryOpener historyOpener(portal::PortalLogin& operatorLogin);

// LSSJ for a run over many rows: the account year the first call names is
// opened then, once, and released with this object. When it cannot be opened
// every call fails and failure() says why.
class HistoryOnDemand : public formula::HistorySource
{
public:
    explicit HistoryOnDemand(HistoryOpener open)
        : m_open(std::move(open))
    {}

    std::optional<money::Currency> sum(const formula::HistoryQuery& query, const formula::PayrollRow& row,
                                       formula::FormulaError* error) override;
    QString failure() const { return m_failure; }

private:
    HistoryOpener m_open;
    std::unique_ptr<formula::HistorySource> m_source;
    bool m_tried = false;
    QString m_failure;
};

} // namespace wj::items
