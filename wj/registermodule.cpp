#include "wj/registermodule.h"

#include "allocation/schema.h"
#include "items/categoryseed.h"
#include "items/payrolldatastore.h"
#include "items/schema.h"
#include "items/ui/iteminstall.h"
#include "payout/schema.h"
#include "personnel/schema.h"
#include "personnel/ui/personnelinstall.h"
#include "payout/ui/bankinstall.h"
#include "payout/ui/cashinstall.h"
#include "payroll/schema.h"
#include "payroll/ui/payrollinstall.h"
#include "setup/schema.h"
#include "setup/setuplookupstore.h"
#include "setup/ui/categorycommands.h"
#include "setup/ui/setupinstall.h"
#include "shell/accountschema.h"
#include "tax/calcrule.h"
#include "tax/schema.h"
#include "tax/ui/taxinstall.h"

#include <utility>

namespace wj {

using namespace Qt::Literals::StringLiterals;

void registerModule()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;

    // Tables of the account database, in the order of the subsystems.
    shell::registerShellSchema();
    setup::registerSchema();
    items::registerSchema();
    personnel::registerSchema();
    payroll::registerSchema();
    tax::registerSchema();
    payout::registerSchema();
    allocation::registerSchema();

    // What the shell asks of the set-up's tables, the item list, the persons and their payroll rows.
    setup::answerSetupDataQuestions();
    items::answerPayrollDataQuestions();

    // What a new category is seeded with.
    items::registerSeeders();
    tax::registerSeeders();
    tax::registerCalculationRule();
    payout::registerSeeders();
    allocation::registerSeeders();

    // Windows reached through the main window's registry and start-up.
    setup::installCategoryWindows();
    items::installItemWindows();
    personnel::installPersonnelWindows();
    payroll::installPayrollWindows();
    tax::installTaxWindows();
    payout::installCashWindows();
    payout::installBankWindows();

    // The account set-up wizard, the business date, the accounting calendar and
    // the category, month-end and reversal commands. Wraps the start-up hooks
    // installed above, so it stays after them.
    setup::installCategoryCommands();
}

} // namespace wj
