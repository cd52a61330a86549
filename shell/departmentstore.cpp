/*
 * Reads the department table through a database reference it only borrows, and hands back the row
 * set for the caller to walk.
 */
#include "shell/departmentstore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

db::SuiteRecordset DepartmentStore::departmentsInCodeOrder()
{
    return m_db.openRecordset(u"SELECT cDepCode, cDepName, iDepGrade FROM Department ORDER BY cDepCode"_s);
}

} // namespace wj::shell
