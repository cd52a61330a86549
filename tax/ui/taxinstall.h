#pragma once

#include "platform/money/decimal.h"
#include "tax/monthrate.h"
#include "tax/taxmonth.h"
#include "tax/taxrule.h"

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
class ModuleRegistries;
class WindowRegistry;
struct Grade;
struct LoginContext;
} // namespace wj::shell

class QWidget;

namespace wj::tax {

// What the tax windows and hooks of one run share: the account database, the
// login and the open category, the rate dialog's miRate (0 before its first
// load), and the outside sources of its reference button and rate decimals.
struct TaxRun
{
    db::SuiteDatabase* db = nullptr;
    shell::LoginContext* login = nullptr;
    shell::Grade* grade = nullptr;
    QWidget* parent = nullptr;
    money::Decimal miRate;
    std::function<int(const QString& currencyName)> rateDecimals;
    RateReference reference;
    // The withholding report's parameters of each currency, kept for the run.
    TaxReportParams localParams;
    TaxReportParams foreignParams;
    // Takes the operator's item rights (DataRights::HasItemRight of the rights
    // service) once for a window about to open; unset: every item.
    std::function<std::function<bool(const QString& itemName)>()> itemRights;
    // The main window's task "WA0304", menus and wait message.
    std::function<void()> endTask;
    std::function<void()> restoreMenus;
    std::function<void(int)> waitMessage;
    // Whether a withholding report window (local or foreign) is there to open.
    std::function<bool(bool foreign)> hasReportWindow;

    RateMonth rateMonth() const;
    TaxMonthContext monthContext() const;
};

// Registers the month's tax rule, one person's tax, the rate dialog (shown or
// only loaded) and the two parameters dialogs with the registry.
void registerTaxHooks(shell::WindowRegistry& registry, TaxRun& run);

// At start-up, once the main window exists.
void installTaxWindows(shell::ModuleRegistries& registries);

} // namespace wj::tax
