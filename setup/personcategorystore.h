#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// One person category (WA_grade).
struct PersonCategory
{
    int id = 0;
    QString name;
};

// The SQL of the person categories. Every write stands alone: the dialog writes
// each add, rename and delete at once. A failure keeps the database's reason
// in the error's detail.
class PersonCategoryStore
{
public:
    explicit PersonCategoryStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Every person category in id order; the reader of the person card and lists.
    Result<QList<PersonCategory>> read();
    // A person, a payroll data row, a summary row or an allocation row refers to
    // the category, in any payroll category and month.
    Result<bool> used(int id);
    // The same for the list's 删除 button; unanswered counts as used.
    bool inUse(int id);
    // A category other than exceptId has this name, without regard to letter case.
    bool nameTaken(const QString& name, int exceptId = 0);
    // Adds a category with the highest id + 1 (1 for the first) and answers its id.
    Result<int> add(const QString& name);
    // A formula that tests 人员类别 by name may give another result now: the
    // rename takes the calculated mark of the months still open where one does.
    Status rename(int id, const QString& name);
    // Deletes the category once the open months are held, unless it is used
    // now: a person given it since the list was read refuses the deletion
    // (ErrorKind::Refused, naming it in the list's words).
    Status remove(int id, const QString& name);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::setup
