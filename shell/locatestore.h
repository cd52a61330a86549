#pragma once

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
// the item subsystem, which reads them (items::LocateStore); each read returns
// false on a database failure, with the reason in lastError().
class LocateData
{
public:
    virtual ~LocateData() = default;

    virtual QString lastError() const = 0;

    // The category's end-level departments within the rights, by code.
    virtual bool departments(const QString& category, const DeptRights& rights, QList<LocateDept>& out) = 0;
    // The names of all person categories.
    virtual bool personCategories(QStringList& out) = 0;
    // Whether the month has payroll rows of active persons (not transferred, pay not stopped).
    virtual bool hasActiveRows(const QString& category, int month, bool& any) = 0;
    // The month's persons of a department and its sub-departments (codes that begin with
    // the department's code), within the rights, by number. allPersons includes persons
    // transferred out or with stopped pay.
    virtual bool persons(const QString& category, int month, const QString& deptCode, bool allPersons,
                         const DeptRights& rights, QList<LocatePerson>& out) = 0;
};

} // namespace wj::shell
