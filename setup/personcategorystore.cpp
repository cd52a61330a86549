#include "setup/personcategorystore.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "setup/storehelpers.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

QList<PersonCategory> PersonCategoryStore::read(QString* error)
{
    QList<PersonCategory> out;
    for (const auto& [id, name] :
         readNumberedNames(m_db, u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s, error))
        out.append({id, name});
    return out;
}

bool PersonCategoryStore::inUse(int id)
{
    // The tables that refer to a person category, over all categories and months.
    static const QStringList referring = {u"WA_psn"_s, u"WA_WjData"_s, u"WA_WjHZB"_s, u"WA_WjFT"_s};
    for (const QString& table : referring)
        if (m_db.tableExists(table) &&
            answerOr(m_db.exists(u"SELECT 1 WHERE EXISTS (SELECT 1 FROM "_s + table + u" WHERE iPsnGrd_id = ?)"_s,
                                 {id}),
                     true, lcSetup(), u"person category in use"_s))
            return true;
    return false;
}

bool PersonCategoryStore::nameTaken(const QString& name, int exceptId)
{
    return answerOr(m_db.exists(u"SELECT 1 FROM WA_grade WHERE lower(cPsnGrd) = lower(?) AND iPsnGrd_id <> ?"_s,
                                {name.trimmed(), exceptId}),
                    true, lcSetup(), u"person category name"_s);
}

int PersonCategoryStore::add(const QString& name, QString* error)
{
    const Result<QVariant> highest = m_db.scalar(u"SELECT max(iPsnGrd_id) FROM WA_grade"_s);
    if (!highest.ok()) {
        storeFailed(m_db, error);
        return 0;
    }
    const int id = highest->isNull() ? 1 : highest->toInt() + 1;
    if (!m_db.execute(u"INSERT INTO WA_grade (iPsnGrd_id, cPsnGrd) VALUES (?, ?)"_s, {id, name.trimmed()})) {
        storeFailed(m_db, error);
        return 0;
    }
    return id;
}

bool PersonCategoryStore::rename(int id, const QString& name, QString* error)
{
    return m_db.execute(u"UPDATE WA_grade SET cPsnGrd = ? WHERE iPsnGrd_id = ?"_s, {name.trimmed(), id}) ||
           storeFailed(m_db, error);
}

bool PersonCategoryStore::remove(int id, QString* error)
{
    return m_db.execute(u"DELETE FROM WA_grade WHERE iPsnGrd_id = ?"_s, {id}) || storeFailed(m_db, error);
}

} // namespace wj::setup
