#pragma once

#include "platform/core/result.h"

#include <QString>
#include <QStringList>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::payroll {

// The named item filters of a category (WA_FilterName with its item rows in
// WA_FilterExpList). Names and items are bound; a filter and its rows are
// written, and deleted, in one transaction.
class ItemFilterStore
{
public:
    ItemFilterStore(db::SuiteDatabase& db, QString category);

    // The filters' names in stored order.
    Result<QStringList> names() const;
    // The item names of the first filter of that name, in the order chosen.
    Result<QStringList> items(const QString& name) const;
    // Whether a filter's name, blanks around it aside, equals this one.
    Result<bool> nameTaken(const QString& trimmedName) const;
    // Adds the filter (name as typed) and its items in order; answers its id.
    Result<int> save(const QString& name, const QStringList& items) const;
    // Deletes the first filter of that name and its item rows; false when there is none.
    Result<bool> remove(const QString& name) const;

private:
    Result<QVariant> firstId(const QString& name) const;

    db::SuiteDatabase& m_db;
    QString m_category;
};

// What the name dialog refuses, in the order it checks; empty when the name
// may be saved. duplicate: whether the category has a filter of that name.
QString filterNameRefusal(const QString& typed, bool duplicate);
// The reserved names no filter may take.
bool isReservedFilterName(const QString& trimmedName);

} // namespace wj::payroll
