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

    QString lastError() const override { return m_error; }

    bool departments(const QString& category, const shell::DeptRights& rights,
                     QList<shell::LocateDept>& out) override;
    bool personCategories(QStringList& out) override;
    bool hasActiveRows(const QString& category, int month, bool& any) override;
    bool persons(const QString& category, int month, const QString& deptCode, bool allPersons,
                 const shell::DeptRights& rights, QList<shell::LocatePerson>& out) override;

private:
    bool fail();

    db::SuiteDatabase& m_db;
    QString m_error;
};

} // namespace wj::items
