#include "personnel/schema.h"

#include "platform/db/suitedatabase.h"
#include "shell/accountschema.h"

#include <utility>

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

bool createPersonnelIndexes(db::SuiteDatabase& db, QString* error)
{
    if (db.execute(u"CREATE INDEX IF NOT EXISTS ix_wa_wjdata_grade_psn ON WA_WjData (cWjGradeNum, cPsn_Num)"_s))
        return true;
    if (error)
        *error = u"WA_WjData: "_s + db.lastError();
    return false;
}

void registerSchema()
{
    static bool done = false;
    if (std::exchange(done, true))
        return;
    shell::accountMigrator(u"personnel"_s).step(1, u"payroll rows of a person in any month"_s,
                                                [](db::SuiteDatabase& db, QString* error) {
                                                    return createPersonnelIndexes(db, error);
                                                });
}

} // namespace wj::personnel
