#pragma once

#include "platform/core/result.h"
#include "shell/lookups.h"
#include "shell/windowregistry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// A department of a payroll category, with its level in the department tree.
struct CategoryDept
{
    QString code;
    QString name;
    int level = 0;
};

// A department and a person as the locate dialog lists them.
struct LocateDept
{
    QString code;
    QString name;
};

struct LocatePerson
{
    QString number;
    QString name;
};

// Departments within the operator's rights: nothing means every department.
using DeptRights = std::optional<QStringList>;

// What the shell asks about tables that the subsystems above it declare: the
// category set-up's departments, rates and banks, the item list, persons and
// their monthly payroll rows. The owners register the answers when the module
// starts; unanswered, there are none. A list the database refuses answers the
// driver's reason.
namespace dataHooks {
// Some bank name is set up.
inline constexpr Hook<bool(db::SuiteDatabase&)> AnyBankName{u"WA_BankName.Any"};
// The category has an exchange rate row.
inline constexpr Hook<bool(db::SuiteDatabase&, const QString& category)> CategoryHasRate{u"WA_currency.Category"};
// The category's departments with their names in the suite's department list, by code.
inline constexpr Hook<Result<QList<CategoryDept>>(db::SuiteDatabase&, const QString& category)> CategoryDepts{
    u"WA_Dept.Category"};
// The codes of the category's departments, named in the department list or not, by code.
inline constexpr Hook<QStringList(db::SuiteDatabase&, const QString& category)> CategoryDeptCodes{
    u"WA_Dept.CategoryCodes"};
// The item of the account-wide list with exactly this name.
inline constexpr Hook<std::optional<ItemInfo>(db::SuiteDatabase&, const QString& name)> ItemNamed{
    u"WA_WjtblSet.ByName"};
// Some number item has this name, compared without regard to case.
inline constexpr Hook<bool(db::SuiteDatabase&, const QString& name)> NumberItemNamed{u"WA_WjtblSet.NumberNamed"};
// The category has payroll rows in some month.
inline constexpr Hook<bool(db::SuiteDatabase&, const QString& category)> PayrollRows{u"WA_WjData.Rows"};
// The category has rows of active persons (not transferred out, pay not
// stopped) in the month, or in any month when none is given.
inline constexpr Hook<bool(db::SuiteDatabase&, const QString& category, std::optional<int> month)> ActivePayrollRows{
    u"WA_WjData.ActiveRows"};
// Some category has a person.
inline constexpr Hook<bool(db::SuiteDatabase&)> AnyPerson{u"WA_Psn.Any"};

// The locate dialog's lists.
// The category's end-level departments within the rights, by code.
inline constexpr Hook<Result<QList<LocateDept>>(db::SuiteDatabase&, const QString& category, const DeptRights& rights)>
    LocateDepts{u"Locate.Depts"};
// The names of all person categories.
inline constexpr Hook<Result<QStringList>(db::SuiteDatabase&)> LocatePersonCategories{u"Locate.PersonCategories"};
// Whether the month has payroll rows of active persons (not transferred, pay not
// stopped) that match their person's file.
inline constexpr Hook<Result<bool>(db::SuiteDatabase&, const QString& category, int month)> LocateActiveRows{
    u"Locate.ActiveRows"};
// The month's persons of a department and its sub-departments (codes that begin
// with the department's code), within the rights, by number. allPersons includes
// persons transferred out or with stopped pay.
inline constexpr Hook<Result<QList<LocatePerson>>(db::SuiteDatabase&, const QString& category, int month,
                                                  const QString& deptCode, bool allPersons, const DeptRights& rights)>
    LocatePersons{u"Locate.Persons"};
} // namespace dataHooks

// The answers, one set for the process.
WindowRegistry& payrollData();

// The registered answer, or no.
bool hasPayrollRows(db::SuiteDatabase& db, const QString& category);
bool hasActivePayrollRows(db::SuiteDatabase& db, const QString& category, std::optional<int> month = std::nullopt);
bool hasAnyPerson(db::SuiteDatabase& db);
bool hasAnyBankName(db::SuiteDatabase& db);
bool categoryHasRate(db::SuiteDatabase& db, const QString& category);
// Unanswered: no departments.
Result<QList<CategoryDept>> categoryDepts(db::SuiteDatabase& db, const QString& category);
QStringList categoryDeptCodes(db::SuiteDatabase& db, const QString& category);
std::optional<ItemInfo> itemNamed(db::SuiteDatabase& db, const QString& name);
bool isNumberItemName(db::SuiteDatabase& db, const QString& name);
// The locate dialog's lists; unanswered: empty lists, no rows.
Result<QList<LocateDept>> locateDepts(db::SuiteDatabase& db, const QString& category, const DeptRights& rights);
Result<QStringList> locatePersonCategories(db::SuiteDatabase& db);
Result<bool> locateActiveRows(db::SuiteDatabase& db, const QString& category, int month);
Result<QList<LocatePerson>> locatePersons(db::SuiteDatabase& db, const QString& category, int month,
                                          const QString& deptCode, bool allPersons, const DeptRights& rights);

} // namespace wj::shell
