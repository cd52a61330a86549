#pragma once

#include "allocation/fttypetable.h"
#include "platform/core/result.h"
#include "shell/notifier.h"

#include <QList>
#include <QString>

#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::allocation {

class AllocationStore;

// The SQL of the type list: whether a type is used, its deletion with its
// composition, the list's order and names written back, and the name checks.
class AllocationTypeStore
{
public:
    explicit AllocationTypeStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    // A row of WA_WjFT of the category carries the type, reversed ones included.
    Result<bool> used(const QString& grade, int typeId);
    // The type's row and its composition rows, in one transaction.
    Status remove(const QString& grade, int typeId);
    // SaveTable: each listed type's name and place (1, 2, …) by id, in one
    // transaction; an id without a row is passed over.
    Status saveOrder(const QString& grade, const QList<FtType>& types);
    // Another type of the category has the name, in any letter case.
    Result<bool> nameTaken(const QString& grade, const QString& name, int exceptId);

private:
    db::SuiteDatabase& m_db;
};

// frmAddFTName's list: the category's types in their order with the ids as
// row data, the selection, the moves, the deletion and the save on closing.
class AllocationTypeList
{
public:
    enum class Deletion
    {
        Empty,    // "没有可删除的工资分摊类型！"
        Declined, // No to "是否删除？   "
        LastOne,  // "必须保留一个分摊类型。 "
        Used,     // "'" + name + "'已经被使用，不能删除。"
        Deleted,
        Failed, // the database's reason; type and composition kept
    };

    AllocationTypeList(AllocationStore& types, AllocationTypeStore& store, QString grade, shell::Notifier& notifier,
                       std::function<bool(const QString& question)> confirm);

    // Reads the category's types; a failure is told and leaves the list empty.
    bool load();
    const QList<FtType>& entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    // The selected entry; -1 with an empty list.
    int current() const { return m_current; }
    const FtType* currentType() const;
    void select(int index);

    // The selected entry swapped with its neighbour, and still selected; false
    // at the end of the list.
    bool moveUp();
    bool moveDown();
    Deletion removeCurrent();

    // FindFreeNum: the lowest id from 1 to 1000 no entry has; 0 when all are taken.
    int findFreeNum() const;
    // A type the wizard added, selected; a type it modified, in place.
    void append(const FtType& type);
    void replaceCurrent(const FtType& type);

    // SaveTable; a failure is told.
    bool save();

private:
    void failed(const Error& error, const QString& doing);

    AllocationStore& m_types;
    AllocationTypeStore& m_store;
    QString m_grade;
    shell::Notifier& m_notifier;
    std::function<bool(const QString&)> m_confirm;
    QList<FtType> m_entries;
    int m_current = -1;
};

} // namespace wj::allocation
