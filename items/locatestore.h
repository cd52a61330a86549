#pragma once

#include "shell/locatestore.h"

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

// The locate dialog's lists from the account database.
class LocateStore final : public shell::LocateData
{
public:
    explicit LocateStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    Result<QList<shell::LocateDept>> departments(const QString& category, const shell::DeptRights& rights) override;
    Result<QStringList> personCategories() override;
    Result<bool> hasActiveRows(const QString& category, int month) override;
    Result<QList<shell::LocatePerson>> persons(const QString& category, int month, const QString& deptCode,
                                               bool allPersons, const shell::DeptRights& rights) override;

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::items
