#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::db {
class SuiteDatabase;
}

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

// The lists of the locate dialog, read from the account database.
class LocateStore
{
public:
    explicit LocateStore(db::SuiteDatabase& db) : m_db(db) {}

    QString lastError() const { return m_error; }

    // The category's end-level departments within the rights, by code.
    bool departments(const QString& category, const DeptRights& rights, QList<LocateDept>& out);
    // The names of all person categories.
    bool personCategories(QStringList& out);
    // Whether the month has payroll rows of active persons (not transferred, pay not stopped).
    bool hasActiveRows(const QString& category, int month, bool& any);
    // The month's persons of a department and its sub-departments (codes that begin with
    // the department's code), within the rights, by number. allPersons includes persons
    // transferred out or with stopped pay.
    bool persons(const QString& category, int month, const QString& deptCode, bool allPersons,
                 const DeptRights& rights, QList<LocatePerson>& out);

private:
    bool fail();

    db::SuiteDatabase& m_db;
    QString m_error;
};

} // namespace wj::shell
