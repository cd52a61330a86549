#include "shell/accountschema.h"

#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"
#include "shell/grade.h"
#include "shell/layoutstore.h"
#include "shell/moduleregistries.h"
#include "shell/printstore.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

void registerShellSchema(ModuleRegistries& registries)
{
    registries.accountMigrator(u"shell"_s)
        .tables(1, u"account rows"_s, {waAccountTable()})
        .tables(2, u"grid layouts"_s, LayoutStore::tables())
        .step(3, u"print settings of every print-table number"_s, [](db::SuiteDatabase& db) -> Status {
            // printex belongs to the suite; an account without it has nothing to seed.
            if (!db.tableExists(u"printex"_s))
                return {};
            return PrintStore::seedPrintex(db);
        });
    // The suite's ledger as the vouchers of the allocation write and read it.
    registries.accountMigrator(u"suite"_s).step(1, u"voucher ledger and signs"_s, suite::upgradeLedger);
}

} // namespace wj::shell
