/*
 * Creates the index on payroll rows by category and person number, and gives the account migrator
 * its creation as step 1.
 */
#include "personnel/schema.h"

#include "platform/db/suitedatabase.h"
#include "shell/moduleregistries.h"

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

Status createPersonnelIndexes(db::SuiteDatabase& db)
{
    // IF NOT EXISTS makes a repeated call succeed without changing anything.
    return db.execute(u"CREATE INDEX IF NOT EXISTS ix_wa_wjdata_grade_psn ON WA_WjData (cWjGradeNum, cPsn_Num)"_s);
}

void registerSchema(shell::ModuleRegistries& registries)
{
    registries.accountMigrator(u"personnel"_s)
        .step(1, u"payroll rows of a person in any month"_s,
              [](db::SuiteDatabase& db) { return createPersonnelIndexes(db); });
}

} // namespace wj::personnel
