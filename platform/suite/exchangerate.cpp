/*
 * Looks up one stored rate by currency name, kind and period, and keeps an absent rate apart from
 * a read that failed.
 */
#include "platform/suite/exchangerate.h"

#include "platform/db/suitedatabase.h"

namespace wj::suite {

using namespace Qt::Literals::StringLiterals;

Result<std::optional<double>> exchangeRate(db::SuiteDatabase& account, const QString& currency, int kind, int period)
{
    if (!account.tableExists(u"exch"_s))
        return std::optional<double>();
    const Result<QVariant> rate = account.scalar(
        u"SELECT nflat FROM exch WHERE lower(trim(cexch_name)) = lower(?) AND itype = ? AND iperiod = ?"_s,
        {currency.trimmed(), kind, period});
    if (rate.is(ErrorKind::NoRow) || (rate.ok() && rate->isNull()))
        return std::optional<double>();
    if (!rate.ok())
        return rate.error().withMessage(u"exch"_s);
    return std::optional<double>(rate->toDouble());
}

} // namespace wj::suite
