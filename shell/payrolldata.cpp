/*
 * Passes the shell's questions about payroll tables on to whoever registered an answer for them,
 * with no query of its own. Each question goes out under its hook through the one registry that
 * payrollData holds, and a fallback (no, nothing or an empty list) comes back where nobody has
 * registered. The owners therefore have to register before the first question, since a missing
 * answer looks just like an empty table.
 */
#include "shell/payrolldata.h"

namespace wj::shell {

WindowRegistry& payrollData()
{
    // Built on first use, so an owner that registers during start-up finds it constructed whatever
    // the order; every later call gives the same object.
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

bool hasAnyBankName(db::SuiteDatabase& db)
{
    return payrollData().call(dataHooks::AnyBankName, db).value_or(false);
}

bool categoryHasRate(db::SuiteDatabase& db, const QString& category)
{
    return payrollData().call(dataHooks::CategoryHasRate, db, category).value_or(false);
}

Result<QList<CategoryDept>> categoryDepts(db::SuiteDatabase& db, const QString& category)
{
    // The empty list stands in for a missing answer only. A registered answer that failed keeps
    // its error, so callers still have to check the Result.
    return payrollData().call(dataHooks::CategoryDepts, db, category).value_or(QList<CategoryDept>{});
}

QStringList categoryDeptCodes(db::SuiteDatabase& db, const QString& category)
{
    return payrollData().call(dataHooks::CategoryDeptCodes, db, category).value_or(QStringList{});
}

std::optional<ItemInfo> itemNamed(db::SuiteDatabase& db, const QString& name)
{
    // Nullopt means either that no item has the name or that no answer is registered.
    return payrollData().call(dataHooks::ItemNamed, db, name).value_or(std::nullopt);
}

bool isNumberItemName(db::SuiteDatabase& db, const QString& name)
{
    return payrollData().call(dataHooks::NumberItemNamed, db, name).value_or(false);
}

Result<QList<LocateDept>> locateDepts(db::SuiteDatabase& db, const QString& category, const DeptRights& rights)
{
    return payrollData().call(dataHooks::LocateDepts, db, category, rights).value_or(QList<LocateDept>{});
}

Result<QStringList> locatePersonCategories(db::SuiteDatabase& db)
{
    return payrollData().call(dataHooks::LocatePersonCategories, db).value_or(QStringList{});
}

Result<bool> locateActiveRows(db::SuiteDatabase& db, const QString& category, int month)
{
    return payrollData().call(dataHooks::LocateActiveRows, db, category, month).value_or(false);
}

Result<QList<LocatePerson>> locatePersons(db::SuiteDatabase& db, const QString& category, int month,
                                          const QString& deptCode, bool allPersons, const DeptRights& rights)
{
    return payrollData()
        .call(dataHooks::LocatePersons, db, category, month, deptCode, allPersons, rights)
        .value_or(QList<LocatePerson>{});
}

} // namespace wj::shell
