#pragma once

namespace wj::db {
class SuiteDatabase;
class SuiteRecordset;
} // namespace wj::db

namespace wj::shell {

// The suite's departments as the department trees read them.
class DepartmentStore
{
public:
    explicit DepartmentStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Every department (cDepCode, cDepName, iDepGrade) in code order; a failed
    // read is a closed row set.
    db::SuiteRecordset departmentsInCodeOrder();

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::shell
