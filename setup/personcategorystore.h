#pragma once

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
// each add, rename and delete at once. A failure returns false with the
// database's reason in *error.
class PersonCategoryStore
{
public:
    explicit PersonCategoryStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // Every person category in id order; the reader of the person card and lists.
    QList<PersonCategory> read(QString* error = nullptr);
    // A person, a payroll data row, a summary row or an allocation row refers to
    // the category, in any payroll category and month.
    bool inUse(int id);
    // A category other than exceptId has this name, without regard to letter case.
    bool nameTaken(const QString& name, int exceptId = 0);
    // Adds a category with the highest id + 1 (1 for the first); its id, 0 on failure.
    int add(const QString& name, QString* error = nullptr);
    bool rename(int id, const QString& name, QString* error = nullptr);
    bool remove(int id, QString* error = nullptr);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::setup
