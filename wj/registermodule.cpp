#include "wj/registermodule.h"

#include "allocation/ui/allocationinstall.h"
#include "closing/ui/closingwindows.h"
#include "items/payrolldatastore.h"
#include "items/ui/iteminstall.h"
#include "payout/ui/bankinstall.h"
#include "payout/ui/cashinstall.h"
#include "payroll/ui/payrollinstall.h"
#include "personnel/ui/personnelinstall.h"
#include "reports/analysis/ui/analysisinstall.h"
#include "reports/manager/ui/reportsinstall.h"
#include "reports/tables/ui/changeinstall.h"
#include "reports/tables/ui/summaryinstall.h"
#include "reports/tables/ui/tablesinstall.h"
#include "setup/setuplookupstore.h"
#include "setup/ui/categorycommands.h"
#include "setup/ui/setupinstall.h"
#include "tax/calcrule.h"
#include "tax/ui/taxinstall.h"
#include "wj/accountmodules.h"

namespace wj {

void registerModule(shell::ModuleRegistries& registries)
{
    registerAccountModules(registries);

    // What the shell asks of the set-up's tables, the item list, the persons and their payroll rows.
    setup::answerSetupDataQuestions();
    items::answerPayrollDataQuestions();

    // The month's calculation builds the income-tax rule through tax.
    tax::registerCalculationRule();

    // Windows reached through the main window's registry and start-up.
    setup::installCategoryWindows(registries);
    items::installItemWindows(registries);
    personnel::installPersonnelWindows(registries);
    payroll::installPayrollWindows(registries);
    tax::installTaxWindows(registries);
    payout::installCashWindows(registries);
    payout::installBankWindows(registries);
    allocation::installAllocationWindows(registries);
    closing::installClosingWindows(registries);
    reports::installReportWindows(registries);
    reports::installTableWindows(registries);
    reports::installAnalysisWindows(registries);
    reports::installChangeWindow(registries);
    reports::installSummaryWindows(registries);

    // The account set-up wizard, the business date, the accounting calendar and
    // the category, month-end and reversal commands. Wraps the start-up hooks
    // installed above, so it stays after them.
    setup::installCategoryCommands(registries);
}

} // namespace wj
