/*
 * Keeps an editable, ordered list of allocation types for one grade and writes it back to the
 * database. The list object loads its entries through one store, then tracks a current index that
 * the move, delete, append and replace operations share. Moving, appending and replacing change
 * memory only, and save() passes the names and the order on. Deletion differs: it goes to the
 * database at once, after a check for rows that use the type. Failures are logged and shown
 * through the notifier.
 */
#include "allocation/typelist.h"

#include "allocation/allocationstore.h"
#include "platform/core/log.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

const QString kTitle = u"工资分摊"_s;

} // namespace

Result<bool> AllocationTypeStore::used(const QString& grade, int typeId)
{
    return m_db.exists(u"SELECT 1 FROM WA_WjFT WHERE cWjGradeNum = ? AND iJT_id = ?"_s, {grade, typeId});
}

// Deletes the type's rows from both tables in one transaction, so its name and its configuration
// go together. It doesn't check for use itself; removeCurrent() calls used() first.
Status AllocationTypeStore::remove(const QString& grade, int typeId)
{
    return db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_FTName WHERE cWjGradeNum = ? AND iJT_id = ?"_s, {grade, typeId});
            !r.ok)
            return r.failure().withMessage(u"WA_FTName"_s);
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_WjSUMCOMCFG WHERE cWjGradeNum = ? AND iJT_id = ?"_s, {grade, typeId});
            !r.ok)
            return r.failure().withMessage(u"WA_WjSUMCOMCFG"_s);
        return {};
    });
}

// Takes the order from list position: the entry at index 0 is stored with iJTOrder 1, the one at
// index 2 with 3. It issues only UPDATEs, matched by grade and id, so it inserts no row for a new
// id.
Status AllocationTypeStore::saveOrder(const QString& grade, const QList<FtType>& types)
{
    return db::withTransaction(m_db, [&]() -> Status {
        db::PreparedStatement update(
            m_db, u"UPDATE WA_FTName SET cJT_Name = ?, iJTOrder = ? WHERE cWjGradeNum = ? AND iJT_id = ?"_s);
        if (!update.isValid())
            return update.failure().withMessage(u"WA_FTName"_s);
        for (qsizetype i = 0; i < types.size(); ++i)
            if (const db::ExecResult r = update.exec({types[i].name, int(i + 1), grade, types[i].id}); !r)
                return r.failure().withMessage(u"WA_FTName"_s);
        return {};
    });
}

Result<bool> AllocationTypeStore::nameTaken(const QString& grade, const QString& name, int exceptId)
{
    // Both sides are lowered by the same dialect function, so names differing only in ASCII case
    // count as equal. The row with exceptId is left out, which lets a type keep its own name.
    const db::Dialect& d = m_db.dialect();
    return m_db.exists(u"SELECT 1 FROM WA_FTName WHERE cWjGradeNum = ? AND iJT_id <> ? AND "_s +
                           d.asciiLower(u"cJT_Name"_s) + u" = "_s + d.asciiLower(u"CAST(? AS varchar(20))"_s),
                       {grade, exceptId, name});
}

AllocationTypeList::AllocationTypeList(AllocationStore& types, AllocationTypeStore& store, QString grade,
                                       shell::Notifier& notifier, std::function<bool(const QString&)> confirm)
    : m_types(types)
    , m_store(store)
    , m_grade(std::move(grade))
    , m_notifier(notifier)
    , m_confirm(std::move(confirm))
{
}

void AllocationTypeList::failed(const Error& error, const QString& doing)
{
    logged(lcAllocation(), error, doing);
    m_notifier.notify(error.detail.isEmpty() ? error.text() : error.detail, Icon::Critical, kTitle);
}

bool AllocationTypeList::load()
{
    // Resetting before the query means a failed load leaves an empty list with index -1, not stale
    // entries.
    m_entries.clear();
    m_current = -1;
    const Result<QList<FtType>> types = m_types.types(m_grade);
    if (!types.ok()) {
        failed(types.error(), u"reading the allocation types"_s);
        return false;
    }
    m_entries = types.value();
    if (!m_entries.isEmpty())
        m_current = 0;
    return true;
}

// The pointer refers into m_entries, so it must not be kept across a change to the list. Null
// means there is no current entry.
const FtType* AllocationTypeList::currentType() const
{
    return m_current >= 0 && m_current < m_entries.size() ? &m_entries[m_current] : nullptr;
}

void AllocationTypeList::select(int index)
{
    if (index >= 0 && index < m_entries.size())
        m_current = index;
}

bool AllocationTypeList::moveUp()
{
    if (m_current <= 0)
        return false;
    m_entries.swapItemsAt(m_current, m_current - 1);
    --m_current;
    return true;
}

bool AllocationTypeList::moveDown()
{
    if (m_current < 0 || m_current >= m_entries.size() - 1)
        return false;
    m_entries.swapItemsAt(m_current, m_current + 1);
    ++m_current;
    return true;
}

// The checks run in a fixed order: empty list, confirmation, last remaining entry, use in the
// database. The user is therefore asked before hearing that the last type must stay.
AllocationTypeList::Deletion AllocationTypeList::removeCurrent()
{
    const FtType* type = currentType();
    if (!type) {
        m_notifier.notify(u"没有可删除的工资分摊类型！"_s, Icon::Critical, kTitle);
        return Deletion::Empty;
    }
    // An empty confirm callback counts as consent.
    if (m_confirm && !m_confirm(u"是否删除？   "_s))
        return Deletion::Declined;
    if (m_entries.size() == 1) {
        m_notifier.notify(u"必须保留一个分摊类型。 "_s, Icon::Information, u"工资分摊 "_s);
        return Deletion::LastOne;
    }
    const Result<bool> used = m_store.used(m_grade, type->id);
    if (!used.ok()) {
        failed(used.error(), u"looking for the type's rows"_s);
        return Deletion::Failed;
    }
    if (used.value()) {
        m_notifier.notify(u"'"_s + type->name + u"'已经被使用，不能删除。"_s, Icon::Critical, kTitle);
        return Deletion::Used;
    }
    // The list changes only once the database has.
    if (const Status removed = m_store.remove(m_grade, type->id); !removed.ok()) {
        failed(removed.error(), u"deleting an allocation type"_s);
        return Deletion::Failed;
    }
    m_entries.removeAt(m_current);
    // Selection moves to the previous entry: deleting index 2 selects 1. Deleting index 0 keeps 0,
    // now the former second entry, which exists because a single-entry list was refused above.
    m_current = m_current == 0 ? 0 : m_current - 1;
    return Deletion::Deleted;
}

// Returns the lowest id from 1 to 1000 not present in the loaded list, so ids 1, 2 and 4 give 3. A
// result of 0 means all are taken. The database isn't consulted.
int AllocationTypeList::findFreeNum() const
{
    for (int id = 1; id <= 1000; ++id) {
        bool taken = false;
        for (const FtType& t : m_entries)
            taken = taken || t.id == id;
        if (!taken)
            return id;
    }
    return 0;
}

void AllocationTypeList::append(const FtType& type)
{
    m_entries.append(type);
    m_current = int(m_entries.size()) - 1;
}

void AllocationTypeList::replaceCurrent(const FtType& type)
{
    if (m_current >= 0 && m_current < m_entries.size())
        m_entries[m_current] = type;
}

bool AllocationTypeList::save()
{
    if (const Status saved = m_store.saveOrder(m_grade, m_entries); !saved.ok()) {
        failed(saved.error(), u"saving the type list"_s);
        return false;
    }
    return true;
}

} // namespace wj::allocation
