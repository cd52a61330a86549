/*
 * Copies the category record, the log-on and the operator's lists into plain values, so later
 * changes to those sources do not reach the window.
 */
#include "payroll/changecontext.h"

#include "shell/authlist.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

namespace wj::payroll {

ChangeWindowContext ChangeWindowContext::of(const shell::Grade& grade, const shell::LoginContext& login)
{
    ChangeWindowContext c;
    c.category = grade.cWjGradeNum;
    c.month = login.giMonth;
    c.accYear = login.giAccYear;
    c.withholdsTax = grade.bMinus_tax;
    c.carriesSmallChange = grade.bInteger;
    c.smallChangeUnit = grade.iInteger_DW;
    c.lastMonth = grade.iLastMonth;
    c.lastYear = grade.iLastYear;
    return c;
}

ChangeWindowRights ChangeWindowRights::of(const shell::AuthList& departments, const shell::AuthList& itemIds)
{
    ChangeWindowRights rights;
    rights.allItems = itemIds.isAll();
    rights.allDepartments = departments.isAll();
    // Codes and ids are copied even for an "all" list, but the sees functions test the flag first,
    // so the sets then play no part.
    for (int id : itemIds.ids())
        rights.items.insert(id);
    for (const QString& code : departments.codes())
        rights.departments.insert(code);
    return rights;
}

double ChangeWindowContext::smallChangeFactor() const
{
    // Units outside 1 to 3 give 0, so callers must not divide by the factor untested.
    switch (smallChangeUnit) {
    case 1:
        return 0.1;
    case 2:
        return 1;
    case 3:
        return 10;
    default:
        return 0;
    }
}

} // namespace wj::payroll
