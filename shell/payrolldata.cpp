#include "shell/payrolldata.h"

namespace wj::shell {

WindowRegistry& payrollData()
{
    static WindowRegistry answers;
    return answers;
}

bool hasPayrollRows(db::SuiteDatabase& db, const QString& category)
{
    return payrollData().call(dataHooks::PayrollRows, db, category).value_or(false);
}

bool hasActivePayrollRows(db::SuiteDatabase& db, const QString& category, std::optional<int> month)
{
    return payrollData().call(dataHooks::ActivePayrollRows, db, category, month).value_or(false);
}

bool hasAnyPerson(db::SuiteDatabase& db)
{
    return payrollData().call(dataHooks::AnyPerson, db).value_or(false);
}

} // namespace wj::shell
