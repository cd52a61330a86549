/*
 * Stores a category's named lists of payroll items and words the refusal of a bad name. A filter
 * is one row in WA_FilterName, and its items hang on that row's generated id in WA_FilterExpList.
 * items() and remove() both find the filter through firstId(), so they mean the same one when a
 * name occurs twice. save() checks no name itself: nameTaken() and filterNameRefusal() are to be
 * asked before it.
 */
#include "payroll/itemfilterstore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/texthelpers.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

ItemFilterStore::ItemFilterStore(db::SuiteDatabase& db, QString category)
    : m_db(db)
    , m_category(std::move(category))
{
}

Result<QStringList> ItemFilterStore::names() const
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT cUsualName FROM WA_FilterName WHERE cWjGradeNum = ? ORDER BY iSeq, iUsualName_id"_s, {m_category});
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const auto& r : rows.value())
        out << r[0].toString();
    return out;
}

Result<QVariant> ItemFilterStore::firstId(const QString& name) const
{
    // The name is compared as stored, blanks included, unlike in nameTaken(). Among equal names
    // the lowest iSeq wins, then the lowest id, which is also the order names() lists them in.
    return m_db.scalar(u"SELECT iUsualName_id FROM WA_FilterName WHERE cWjGradeNum = ? AND cUsualName = ? "
                       "ORDER BY iSeq, iUsualName_id"_s,
                       {m_category, name});
}

Result<QStringList> ItemFilterStore::items(const QString& name) const
{
    const Result<QVariant> id = firstId(name);
    // An unknown name reads as an empty list, the same answer as for a filter without items; other
    // errors are passed on.
    if (!id.ok())
        return id.error().kind == ErrorKind::NoRow ? Result<QStringList>(QStringList()) : id.error();
    const Result<db::Rows> rows = m_db.rows(u"SELECT cFilterExpList FROM WA_FilterExpList WHERE cWjGradeNum = ? "
                                            "AND iFilter_id = ? ORDER BY iSeq"_s,
                                            {m_category, id.value()});
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const auto& r : rows.value())
        out << r[0].toString();
    return out;
}

Result<bool> ItemFilterStore::nameTaken(const QString& trimmedName) const
{
    // Only the stored side is trimmed here, so the argument must come trimmed already.
    return m_db.exists(u"SELECT 1 FROM WA_FilterName WHERE cWjGradeNum = ? AND trim(cUsualName) = ?"_s,
                       {m_category, trimmedName});
}

Result<int> ItemFilterStore::save(const QString& name, const QStringList& items) const
{
    return db::withTransaction(m_db, [&]() -> Result<int> {
        // New filters list after the ones there are.
        const Result<QVariant> last =
            m_db.scalar(u"SELECT coalesce(max(iSeq), 0) FROM WA_FilterName WHERE cWjGradeNum = ?"_s, {m_category});
        if (!last.ok())
            return last.error();
        // After sequences 1, 2 and 5 the new filter takes 6; a category's first filter takes 1,
        // since coalesce turns the missing maximum into 0.
        const Result<QVariant> key = m_db.insertReturningKey(
            u"INSERT INTO WA_FilterName (cWjGradeNum, cUsualName, iSeq) VALUES (?, ?, ?)"_s,
            {m_category, name, last.value().toInt() + 1}, u"iUsualName_id"_s);
        if (!key.ok())
            return key.error();
        const int id = key.value().toInt();
        // Counted up before each insert, so the items are numbered from 1 in the order given, and
        // items() reads them back by that number.
        int seq = 0;
        for (const QString& item : items) {
            if (const db::ExecResult r = m_db.execute(u"INSERT INTO WA_FilterExpList (cWjGradeNum, iFilter_id, "
                                                      "cFilterExpList, iSeq) VALUES (?, ?, ?, ?)"_s,
                                                      {m_category, id, item, ++seq});
                !r)
                return r.failure();
        }
        return id;
    });
}

Result<bool> ItemFilterStore::remove(const QString& name) const
{
    const Result<QVariant> id = firstId(name);
    // Nothing to delete is the answer false, not an error, and no transaction is opened for it.
    if (!id.ok())
        return id.error().kind == ErrorKind::NoRow ? Result<bool>(false) : Result<bool>(id.error());
    return db::withTransaction(m_db, [&]() -> Result<bool> {
        // Both deletes go by id, not by name, so another filter of the same name keeps its row and
        // its items.
        if (const db::ExecResult r = m_db.execute(
                u"DELETE FROM WA_FilterName WHERE cWjGradeNum = ? AND iUsualName_id = ?"_s, {m_category, id.value()});
            !r)
            return r.failure();
        if (const db::ExecResult r = m_db.execute(
                u"DELETE FROM WA_FilterExpList WHERE cWjGradeNum = ? AND iFilter_id = ?"_s, {m_category, id.value()});
            !r)
            return r.failure();
        return true;
    });
}

bool isReservedFilterName(const QString& trimmedName)
{
    return trimmedName == u"所有项目" || trimmedName == u"<新建>";
}

QString filterNameRefusal(const QString& typed, bool duplicate)
{
    // The first rule broken decides the text, so a name that is too long and also holds a quote
    // hears only of its length. Length, emptiness and reserved names are judged on the trimmed
    // name, as blanks around it must not get a reserved name through.
    const QString name = typed.trimmed();
    if (shell::AnsiLen(name) > 20)
        return u" 过滤器名称不能超过 20 个字符 ! "_s;
    if (name.isEmpty())
        return u" 过滤器名称不能为空值 ! "_s;
    if (isReservedFilterName(name))
        return u" 过滤器名称不能为系统保留名 ! "_s;
    if (typed.contains(u'\'') || typed.contains(u'|'))
        return u" 过滤器名称包含非法字符 ! "_s;
    if (duplicate)
        return u"过滤器重名 !"_s;
    return {};
}

} // namespace wj::payroll
