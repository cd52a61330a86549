/*
 * Reads names for reference from the payroll tables: each query selects one name column, and
 * firstColumn turns its rows into a list in the order the SQL asks for. Nothing is cached, so a
 * call shows the tables as they stand at that moment.
 */
#include "items/referencestore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList firstColumn(db::SuiteDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QStringList names;
    db::SuiteRecordset rs = db.openRecordset(sql, params);
    // A query that did not open gives an empty list, just as one without rows does, so a caller
    // cannot tell the two apart.
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        names << rs.value(0).toString();
    return names;
}

} // namespace

QStringList ReferenceStore::categoryItems(const QString& category)
{
    return firstColumn(m_db,
                       u"SELECT WA_WjtblSet.cSetWjItemName FROM WA_WjItem INNER JOIN WA_WjtblSet ON "
                       "WA_WjItem.iWjItem_id = WA_WjtblSet.iWjItem_id WHERE WA_WjItem.cWjGradeNum = ? "
                       "ORDER BY WA_WjItem.iOrder"_s,
                       {category});
}

QStringList ReferenceStore::leafDepartments(const QString& category)
{
    // The query joins both tables, so it is not sent while either one is missing.
    if (!m_db.tableExists(u"WA_Dept"_s) || !m_db.tableExists(u"Department"_s))
        return {};
    return firstColumn(m_db,
                       u"SELECT Department.cDepName FROM WA_Dept INNER JOIN Department ON WA_Dept.cDept_Num = "
                       "Department.cDepCode WHERE WA_Dept.cWjGradeNum = ? AND Department.bDepEnd = 1 "
                       "ORDER BY Department.cDepCode"_s,
                       {category});
}

QStringList ReferenceStore::personCategories()
{
    return firstColumn(m_db, u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
}

} // namespace wj::items
