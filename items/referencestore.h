#pragma once

#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

// The names that the formula page and the function wizard offer for reference.
class ReferenceStore
{
public:
    explicit ReferenceStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // The category's items as saved, in their column order.
    QStringList categoryItems(const QString& category);
    // The category's last-level departments, by code.
    QStringList leafDepartments(const QString& category);
    // Every person category.
    QStringList personCategories();

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::items
