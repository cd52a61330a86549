/*
 * Finds a person in the declaration's grid by number or by name. The search itself is done by the
 * shared personlocate functions; this class hands them a look-up function that picks the store by
 * the category's currency, the grid's cells and the declaration's title.
 */
#include "tax/ratepaylocate.h"

#include "platform/core/log.h"
#include "tax/personlocate.h"
#include "tax/ratepayexportstore.h"
#include "tax/withholdingstore.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

namespace {

// A failed look-up finds nobody; its reason goes to the log.
QStringList orNobody(const Result<QStringList>& found)
{
    // The caller cannot tell a failed look-up from one without a match, so the log entry is the
    // one trace of the failure.
    if (!found.ok()) {
        logged(lcTax(), found.error(), u"looking up a person of the declaration"_s);
        return {};
    }
    return *found;
}

} // namespace

// Both stores are kept as references and must outlive this object. The context is kept as given:
// another category or month needs a new object.
RatePayLocate::RatePayLocate(RatePayExportStore& store, WithholdingStore& withholding, Context context)
    : m_store(store)
    , m_withholding(withholding)
    , m_context(std::move(context))
{}

LocateOutcome RatePayLocate::byNumber(const QString& number, const QStringList& gridNumbers)
{
    return personlocate::byNumber(
        number,
        [this](const QString& n) {
            // The month counts in the foreign-currency branch alone; the local-currency look-up
            // takes a number from any month.
            return m_context.localCurrency ? orNobody(m_store.activeNumbersAnyMonth(m_context.grade, n))
                                           : orNobody(m_withholding.activeNumbers(m_context.grade, m_context.month, n));
        },
        gridNumbers, kRatePayLocateTitle);
}

LocateOutcome RatePayLocate::byName(const QString& name, const QStringList& gridNumbers,
                                    const QStringList& gridNames)
{
    return personlocate::byName(
        name,
        [this](const QString& n) {
            return m_context.localCurrency
                       ? orNobody(m_store.activeNumbersNameLike(m_context.grade, m_context.month, n))
                       : orNobody(m_withholding.activeNumbersByName(m_context.grade, m_context.month, n));
        },
        gridNumbers, gridNames, kRatePayLocateTitle);
}

} // namespace wj::tax
