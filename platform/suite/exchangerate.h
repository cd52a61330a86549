#pragma once

#include "platform/core/result.h"

#include <QString>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::suite {

// The suite's rate of a currency (by name, blanks and case aside) of a kind
// (2: the monthly rate) in a period of the account year, as the account
// database's exch holds it: nothing when it holds none (nor the table).
// PortalServices.ExchangeRate answers it, and so does every step of the
// module that falls back on the suite's rate without a portal at hand.
Result<std::optional<double>> exchangeRate(db::SuiteDatabase& account, const QString& currency, int kind, int period);

} // namespace wj::suite
