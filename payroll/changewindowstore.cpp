/*
 * Runs the payroll window's SQL for one category and month, fixed when the store is built. The
 * list, count and row methods pass a database failure to the caller, while the tax base, the
 * stored order, the filter names and the tax flag fall back to an empty answer. Statements on the
 * month's active rows share activeMonthCondition, whose placeholders take the category and then
 * the month, so the bound values must keep that order. Writing an item relies on the caller for
 * the transaction and the rights test.
 */
#include "payroll/changewindowstore.h"

#include "payroll/itemfilterstore.h"
#include "payroll/monthrows.h"
#include "platform/db/identifiers.h"
#include "platform/db/linearjoins.h"
#include "platform/db/suiterecordset.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

ChangeWindowStore::ChangeWindowStore(db::SuiteDatabase& db, ChangeWindowContext context)
    : m_db(db)
    , m_context(std::move(context))
{
}

Result<QList<ChangeItem>> ChangeWindowStore::items() const
{
    QString sql = u"SELECT WA_WjtblSet.iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
                  "iSetWjItemProp, iWjNum FROM WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = "
                  "WA_WjtblSet.iWjItem_id WHERE WA_WjItem.cWjGradeNum = ?"_s;
    QVariantList params{m_context.category};
    // Each item left out adds one placeholder and one value in the same step. With two such ids
    // the values are the category, the first id and the second id, matching the question marks
    // from left to right.
    for (int id : itemsLeftOut(m_context.withholdsTax, m_context.carriesSmallChange)) {
        sql += u" AND WA_WjItem.iWjItem_id <> ?"_s;
        params << id;
    }
    sql += u" ORDER BY WA_WjItem.iOrder, WA_WjItem.iWjItem_id"_s;
    const db::SuiteRecordset rs = m_db.openRecordset(sql, params);
    if (!rs.isOpen())
        return rs.failure();
    QList<ChangeItem> out;
    out.reserve(rs.RecordCount());
    // The fields are filled by position, so the SELECT list and the member order of ChangeItem
    // must change together.
    for (const QList<QVariant>& r : rs.rows())
        out.append({r[0].toInt(), r[1].toString(), r[2].toInt(), r[3].toInt(), r[4].toInt(), r[5].toInt(),
                    r[6].toInt()});
    return out;
}

// The rows come in the order of iFormulaNum, which callers receive as the list order.
Result<QList<FormulaRow>> ChangeWindowStore::formulas() const
{
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT iWjItem_id, cWjItemFormula, iFormulaNum FROM WA_Formula WHERE cWjGradeNum = ? "
        "ORDER BY iFormulaNum"_s,
        {m_context.category});
    if (!rs.isOpen())
        return rs.failure();
    QList<FormulaRow> out;
    for (const QList<QVariant>& r : rs.rows())
        out.append({r[0].toInt(), r[1].toString(), r[2].toInt()});
    return out;
}

// The inner join drops a department assigned to the category that has no entry in Department.
Result<QList<DepartmentRow>> ChangeWindowStore::departments() const
{
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT Department.cDepCode, Department.cDepName, Department.bDepEnd, Department.iDepGrade FROM WA_Dept "
        "INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode WHERE WA_Dept.cWjGradeNum = ? "
        "ORDER BY Department.cDepCode"_s,
        {m_context.category});
    if (!rs.isOpen())
        return rs.failure();
    QList<DepartmentRow> out;
    for (const QList<QVariant>& r : rs.rows())
        out.append({r[0].toString(), r[1].toString(), r[2].toInt() != 0, r[3].toInt()});
    return out;
}

// Person categories are not tied to a payroll category, so this query binds nothing and returns
// them all.
Result<QList<PersonCategoryRow>> ChangeWindowStore::personCategories() const
{
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
    if (!rs.isOpen())
        return rs.failure();
    QList<PersonCategoryRow> out;
    for (const QList<QVariant>& r : rs.rows())
        out.append({r[0].toInt(), r[1].toString()});
    return out;
}

// The statement passed in must have exactly two placeholders, category before month, and return a
// single row.
Result<int> ChangeWindowStore::count(const QString& sql) const
{
    const db::SuiteRecordset rs = m_db.openRecordset(sql, {m_context.category, m_context.month});
    if (!rs.isOpen() || rs.RecordCount() != 1)
        return rs.failure();
    return rs.valueAt(0, 0).toInt();
}

Result<int> ChangeWindowStore::activeRowCount() const
{
    return count(u"SELECT count(*) FROM WA_WjData WHERE "_s + activeMonthCondition());
}

Result<int> ChangeWindowStore::personRowCount() const
{
    // Works through its lifetime: it has to be a named local so that it still exists while count
    // runs the join.
    const db::LinearJoins linear(m_db);
    // The join compares number, name and category. A person whose name differs between the tables
    // is not counted, and one entered twice in the person file counts twice, so this figure can
    // differ from activeRowCount.
    return count(u"SELECT count(*) FROM WA_WjData INNER JOIN WA_psn ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num "
                 "AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum WHERE "_s
                     + activeMonthCondition());
}

std::optional<int> ChangeWindowStore::taxBaseItemId() const
{
    // The tax tables come with the tax subsystem; a category without them has no tax base.
    if (!m_db.tableExists(u"WA_SDS_p"_s))
        return std::nullopt;
    const QVariant id =
        m_db.scalar(u"SELECT iWjItem_id FROM WA_SDS_p WHERE cWjGradeNum = ?"_s, {m_context.category}).valueOr();
    // A missing row or a failed read gives an invalid value, and a stored Null gives a null one;
    // both mean no tax base. Without this test toInt would turn them into item id 0.
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toInt();
}

// A missing row, a Null and a failed read all give an empty text, so a lost sort order does not
// stop the window from opening.
QString ChangeWindowStore::storedOrder() const
{
    return m_db
        .scalar(u"SELECT cValue FROM WA_WjBOrderBy WHERE cWjGradeNum = ? AND cName = 'bWjBDOrderBy'"_s,
                {m_context.category}).valueOr()
        .toString();
}

Status ChangeWindowStore::storeOrder(const QString& stored) const
{
    // The row may not exist before an order is first stored for the category, so its presence
    // decides between update and insert. The two statements bind their values in opposite order.
    const Result<bool> present = m_db.exists(
        u"SELECT 1 FROM WA_WjBOrderBy WHERE cName = 'bWjBDOrderBy' AND cWjGradeNum = ?"_s, {m_context.category});
    if (!present.ok())
        return present.error();
    if (present.value())
        return m_db.execute(u"UPDATE WA_WjBOrderBy SET cValue = ? WHERE cName = 'bWjBDOrderBy' AND cWjGradeNum = ?"_s,
                            {stored, m_context.category});
    return m_db.execute(u"INSERT INTO WA_WjBOrderBy (cWjGradeNum, cName, cCaption, cValue) "
                        "VALUES (?, 'bWjBDOrderBy', '工资变动表排序', ?)"_s,
                        {m_context.category, stored});
}

QStringList ChangeWindowStore::filterNames() const
{
    // A failed read shows as an empty list, which callers cannot tell from a category without
    // filters.
    return ItemFilterStore(m_db, m_context.category).names().valueOr();
}

// False also covers a person without an active row, one without a match in the person file, and a
// failed read, because each of them converts to 0.
bool ChangeWindowStore::isTaxedPerson(const QString& person) const
{
    return m_db
               .scalar(u"SELECT WA_psn.bTaxBz FROM WA_WjData INNER JOIN WA_psn ON WA_WjData.cPsn_Num = "
                       "WA_psn.cPsn_Num AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND WA_WjData.cWjGradeNum = "
                       "WA_psn.cWjGradeNum WHERE "_s
                           + activeMonthCondition() + u" AND WA_WjData.cPsn_Num = ?"_s,
                       {m_context.category, m_context.month, person}).valueOr()
               .toInt()
        != 0;
}

// An empty list means that the person has no active row. A row with a Null department still adds
// an empty code, so it counts as a row and goes through the rights test.
Result<QStringList> ChangeWindowStore::activeRowDepartments(const QString& person, bool hold) const
{
    // PostgreSQL locks no rows of a DISTINCT: the codes are made unique here.
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cDept_Num FROM WA_WjData WHERE "_s + activeMonthCondition() + u" AND WA_WjData.cPsn_Num = ?"_s
                      + m_db.dialect().holdRows(hold ? db::RowHold::Update : db::RowHold::None),
                  {m_context.category, m_context.month, person});
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QList<QVariant>& r : rows.value())
        out << r.value(0).toString();
    // Rows in 02, 01 and 02 come back as 01 and 02.
    out.sort();
    out.removeDuplicates();
    return out;
}

// Leaves out the active condition on purpose of the answer: stopped rows count too, which lets the
// caller tell a stopped person from a deleted one.
Result<bool> ChangeWindowStore::hasMonthRow(const QString& person) const
{
    return m_db.exists(u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ? AND cPsn_Num = ?"_s,
                       {m_context.category, m_context.month, person});
}

// A column name cannot be bound, so it is built from the item id. The new value is bound first
// because SET precedes WHERE. Every active row of the person is updated, and rowsAffected is 0
// when there is none.
db::ExecResult ChangeWindowStore::writeItem(int itemId, const QString& person, const QVariant& value) const
{
    return m_db.execute(u"UPDATE WA_WjData SET "_s + db::ident::itemColumn(itemId) + u" = ? WHERE "_s
                            + activeMonthCondition() + u" AND WA_WjData.cPsn_Num = ?"_s,
                        {value, m_context.category, m_context.month, person});
}

Result<QVariant> ChangeWindowStore::readItem(int itemId, const QString& person) const
{
    const db::SuiteRecordset rs =
        m_db.openRecordset(u"SELECT "_s + db::ident::itemColumn(itemId) + u" FROM WA_WjData WHERE "_s
                               + activeMonthCondition() + u" AND WA_WjData.cPsn_Num = ?"_s,
                           {m_context.category, m_context.month, person});
    if (!rs.isOpen())
        return rs.failure();
    // A missing row is a success with an invalid value, distinct from a failed read. With several
    // active rows the first one returned is used, and the statement sets no order.
    if (rs.RecordCount() == 0)
        return QVariant();
    return rs.valueAt(0, 0);
}

} // namespace wj::payroll
