/*
 * Answers yes or no questions about the account's categories, payroll data and ledger flags, one
 * query each. The questions go through found, which turns a SELECT 1 into an existence test, so a
 * failed query comes back as an error and not as false; markPayrollClosedInLedger is the one
 * write.
 */
#include "setup/categorystore.h"

#include "platform/db/suitedatabase.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAccountRow = u"000"_s;
const QString kSummary = u"998"_s;

} // namespace

Result<bool> CategoryStore::found(const QString& sql, const QVariantList& params)
{
    // One row settles the question, so the dialect's row limit spares reading the rest.
    return m_db.exists(m_db.dialect().limit(sql, 1), params);
}

Result<bool> CategoryStore::hasRowsBesideAccountRow()
{
    return found(u"SELECT 1 FROM WA_account WHERE cWjGradeNum <> ?"_s, {kAccountRow});
}

// The demonstration '999' passes this filter and counts as a category.
Result<bool> CategoryStore::hasPayrollCategories()
{
    return found(u"SELECT 1 FROM WA_account WHERE cWjGradeNum <> ? AND cWjGradeNum <> ?"_s, {kAccountRow, kSummary});
}

Result<bool> CategoryStore::hasCategoryBehindMonth(int month)
{
    // Strictly before: for month 5 a category at 4 is behind, one at 5 is not.
    return found(u"SELECT 1 FROM WA_account WHERE iLastMonth < ? AND cWjGradeNum <> ? AND cWjGradeNum <> ?"_s,
                 {month, kAccountRow, kSummary});
}

Status CategoryStore::markPayrollClosedInLedger(int period)
{
    return m_db.execute(u"UPDATE GL_mend SET bflag_WA = 1 WHERE iperiod = ?"_s, {period});
}

Result<bool> CategoryStore::hasPersons(const QString& category)
{
    return found(u"SELECT 1 FROM WA_Psn WHERE cWjGradeNum = ?"_s, {category});
}

Result<bool> CategoryStore::hasMonthTotals(const QString& category, int month)
{
    return found(u"SELECT 1 FROM WA_WjHZB WHERE cWjGradeNum = ? AND iMonth = ?"_s, {category, month});
}

Result<bool> CategoryStore::hasPaidRows(const QString& category, int month)
{
    // COALESCE makes an unset flag count as 0, so such a person is paid.
    return found(u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ? AND COALESCE(bDCBZ, 0) = 0"
                 " AND COALESCE(bTFBZ, 0) = 0"_s,
                 {category, month});
}

Result<bool> CategoryStore::hasSummaryData(int month)
{
    return found(u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ?"_s, {kSummary, month});
}

Result<bool> CategoryStore::ledgerClosed(Ledger ledger, int period, int firstPeriod)
{
    // The column comes from this fixed pair, never from a caller's text.
    const QString flag = ledger == Ledger::General ? u"bflag"_s : u"bflag_CA"_s;
    // Period 3 with firstPeriod 5 gives false even if its flag is set.
    return found(u"SELECT 1 FROM GL_mend WHERE "_s + flag + u" <> 0 AND iperiod = ? AND iperiod >= ?"_s,
                 {period, firstPeriod});
}

} // namespace wj::setup
