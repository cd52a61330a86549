#pragma once

#include "shell/payrolldata.h"

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

// The locate dialog's lists from the account database; registered as the
// shell's payroll-data answers (answerPayrollDataQuestions).
class LocateStore
{
public:
    explicit LocateStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    Result<QList<shell::LocateDept>> departments(const QString& category, const shell::DeptRights& rights);
    Result<QStringList> personCategories();
    Result<bool> hasActiveRows(const QString& category, int month);
    Result<QList<shell::LocatePerson>> persons(const QString& category, int month, const QString& deptCode,
                                               bool allPersons, const shell::DeptRights& rights);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::items
