#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::portal {

// One row of the suite's Department table.
struct DeptRecord
{
    QString code;
    QString name;
    int grade = 0;
    bool isEnd = true; // bDepEnd: no department below it
};

// The suite's Department table of one account year, and what in that year
// names a department.
class DeptArchiveStore
{
public:
    explicit DeptArchiveStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Every department in code order.
    Result<QList<DeptRecord>> departments();
    Status insert(const DeptRecord& dept);
    Status rename(const QString& code, const QString& name);
    Status remove(const QString& code);
    Status setEnd(const QString& code, bool isEnd);

    // The first thing of the year that names the department, in the
    // operator's words ("工资类别“001 工资类别一”"): a category's departments, a
    // person, a payroll row (or the department a row was transferred from), a
    // ledger voucher, the staff archive; empty when nothing does. Only the
    // tables the year has are asked. The single category of a single-category
    // account takes every department by itself: its departments name none.
    Result<QString> firstUse(const QString& code);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::portal
