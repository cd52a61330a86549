#pragma once

#include "platform/core/result.h"

#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// What the category commands ask of the account database before they go ahead.
// A question about a table that is not there yet fails with the driver's reason.
class CategoryStore
{
public:
    explicit CategoryStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Some row of WA_account besides the account row '000' ('998' and '999' count).
    Result<bool> hasRowsBesideAccountRow();
    // Some real category: neither the account row '000' nor the summary '998'.
    Result<bool> hasPayrollCategories();
    // Some real category whose last closed month is before month.
    Result<bool> hasCategoryBehindMonth(int month);
    // GL_mend: the ledger's period is closed for payroll.
    Status markPayrollClosedInLedger(int period);

    // The category has a person (WA_Psn).
    Result<bool> hasPersons(const QString& category);
    // The category has summed the month (WA_WjHZB).
    Result<bool> hasMonthTotals(const QString& category, int month);
    // The month has a row of a person who is paid (neither transferred out nor stopped).
    Result<bool> hasPaidRows(const QString& category, int month);
    // The summary category '998' holds payroll data of the month.
    Result<bool> hasSummaryData(int month);

    // Which ledger's closing flag of GL_mend a question reads.
    enum class Ledger
    {
        General, // bflag
        Cost,    // bflag_CA
    };
    // The ledger has closed period, which is not before the first period it was used in.
    Result<bool> ledgerClosed(Ledger ledger, int period, int firstPeriod);

private:
    Result<bool> found(const QString& sql, const QVariantList& params);

    db::SuiteDatabase& m_db;
};

} // namespace wj::setup
