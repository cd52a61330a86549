#pragma once

#include <QString>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// What the start-up asks of the suite's tables in the account database.
class AccountStore
{
public:
    explicit AccountStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    struct Currency
    {
        QString name;
        QString code;
    };
    // The account's local currency (foreigncurrency, iotherused -1), trimmed; none when
    // there is none or the table could not be read.
    std::optional<Currency> localCurrency();

    // The start date the suite keeps for payroll (AccInformation 'dWAStartDate'),
    // as text; empty when it is not set or could not be read.
    QString payrollStartText();

    // The ledger has closed the period (GL_mend.bflag); no row, or no answer, is open.
    bool ledgerClosed(int period);

    // Points print table 18, the sign table, at its report file. An account
    // without the suite's Print table is left as it is.
    void pointSignTableReport();

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::shell
