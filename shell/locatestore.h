#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::shell {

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

// The lists of the locate dialog. The persons and their payroll rows belong to
// the item subsystem, which reads them (items::LocateStore); a read the database
// refuses answers the driver's reason.
class LocateData
{
public:
    virtual ~LocateData() = default;

    // The category's end-level departments within the rights, by code.
    virtual Result<QList<LocateDept>> departments(const QString& category, const DeptRights& rights) = 0;
    // The names of all person categories.
    virtual Result<QStringList> personCategories() = 0;
    // Whether the month has payroll rows of active persons (not transferred, pay not stopped).
    virtual Result<bool> hasActiveRows(const QString& category, int month) = 0;
    // The month's persons of a department and its sub-departments (codes that begin with
    // the department's code), within the rights, by number. allPersons includes persons
    // transferred out or with stopped pay.
    virtual Result<QList<LocatePerson>> persons(const QString& category, int month, const QString& deptCode,
                                                bool allPersons, const DeptRights& rights) = 0;
};

} // namespace wj::shell
