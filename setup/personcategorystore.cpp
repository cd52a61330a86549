/*
 * Reads and changes the rows of WA_grade and answers whether other tables refer to one of them.
 * inUse() and nameTaken() fall back to the answer that blocks the operator when the database gives
 * none, whereas the other methods pass the error on. rename() and remove() run in a transaction
 * because they depend on payroll data besides their own row, and remove() asks used() again inside
 * it, whatever inUse() said earlier.
 */
#include "setup/personcategorystore.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/monthwrite.h"
#include "setup/storehelpers.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

Result<QList<PersonCategory>> PersonCategoryStore::read()
{
    const auto rows = readNumberedNames(m_db, u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
    if (!rows.ok())
        return rows.error();
    QList<PersonCategory> out;
    for (const auto& [id, name] : *rows)
        out.append({id, name});
    return out;
}

Result<bool> PersonCategoryStore::used(int id)
{
    // The tables that refer to a person category, over all categories and months.
    static const QStringList referring = {u"WA_psn"_s, u"WA_WjData"_s, u"WA_WjHZB"_s, u"WA_WjFT"_s};
    // A table that does not exist holds no reference and is skipped. The loop ends at the first
    // hit or the first error, so false means every existing table was asked and had no row.
    for (const QString& table : referring) {
        if (!m_db.tableExists(table))
            continue;
        const Result<bool> found =
            m_db.exists(u"SELECT 1 WHERE EXISTS (SELECT 1 FROM "_s + table + u" WHERE iPsnGrd_id = ?)"_s, {id});
        if (!found.ok() || found.value())
            return found;
    }
    return false;
}

bool PersonCategoryStore::inUse(int id)
{
    return answerOr(used(id), true, lcSetup(), u"person category in use"_s);
}

// The default exceptId of 0 excludes no category, as add() numbers them from 1.
bool PersonCategoryStore::nameTaken(const QString& name, int exceptId)
{
    return answerOr(m_db.exists(u"SELECT 1 FROM WA_grade WHERE lower(cPsnGrd) = lower(?) AND iPsnGrd_id <> ?"_s,
                                {name.trimmed(), exceptId}),
                    true, lcSetup(), u"person category name"_s);
}

Result<int> PersonCategoryStore::add(const QString& name)
{
    const Result<QVariant> highest = m_db.scalar(u"SELECT max(iPsnGrd_id) FROM WA_grade"_s);
    if (!highest.ok())
        return highest.error();
    // max() over an empty table gives NULL, hence the first id 1. Gaps are not filled: ids 1, 2
    // and 5 lead to 6. A deleted highest id is followed differently: once 5 is gone, the next id
    // is 3.
    const int id = highest->isNull() ? 1 : highest->toInt() + 1;
    if (const db::ExecResult r =
            m_db.execute(u"INSERT INTO WA_grade (iPsnGrd_id, cPsnGrd) VALUES (?, ?)"_s, {id, name.trimmed()});
        !r)
        return r.failure();
    return id;
}

Status PersonCategoryStore::rename(int id, const QString& name)
{
    // The new name and the cleared marks belong together: with the name alone committed, a month
    // would stay marked as calculated on results found under the old name.
    return db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r =
                m_db.execute(u"UPDATE WA_grade SET cPsnGrd = ? WHERE iPsnGrd_id = ?"_s, {name.trimmed(), id});
            !r)
            return r.failure();
        // The calculation finds a person's category by its name; a category
        // whose formulas never name 人员类别 computes as before.
        const Result<db::Rows> touched = m_db.rows(
            u"SELECT DISTINCT cWjGradeNum FROM WA_Formula WHERE cWjItemFormula LIKE ? ORDER BY cWjGradeNum"_s,
            {u"%人员类别%"_s});
        if (!touched.ok())
            return touched.error();
        QStringList categories;
        for (const QList<QVariant>& r : touched.value())
            categories << r.value(0).toString();
        return shell::clearOpenMonthsMarks(m_db, categories, shell::MarksTaken::Calculated);
    });
}

Status PersonCategoryStore::remove(int id, const QString& name)
{
    return db::withTransaction(m_db, [&]() -> Status {
        // A person gets his category from writers that hold the open months
        // first: held here, none gives this one meanwhile, and what the
        // question let go is asked again as it stands now.
        if (Status held = shell::holdOpenMonths(m_db); !held.ok())
            return held;
        // used() and not inUse(): a failed query has to come back as its own error here, not as a
        // category in use.
        const Result<bool> taken = used(id);
        if (!taken.ok())
            return taken.error();
        if (taken.value())
            return Error{ErrorKind::Refused, u"'"_s + name + u"'已经被使用，不能删除。"_s, {}};
        return m_db.execute(u"DELETE FROM WA_grade WHERE iPsnGrd_id = ?"_s, {id});
    });
}

} // namespace wj::setup
