/*
 * Reads and writes one account year's Department table, and searches that year's other tables for
 * the first row that names a department. Each write is one parameterised statement and starts no
 * transaction here, so a caller that combines several, such as an insert with setEnd on the
 * superior, has to supply the transaction itself. A failed query comes back as an error, which
 * keeps it apart from an empty answer.
 */
#include "platform/portal/deptarchivestore.h"

#include "platform/db/suitedatabase.h"

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

QString text(const QVariant& value)
{
    // A null column comes out as an empty string, and blanks around a stored value are dropped.
    return value.toString().trimmed();
}

// "001 工资类别一", or the number alone when the name is gone.
QString numbered(const QVariant& number, const QVariant& name)
{
    // With number "001" and a null name the join gives "001 ", which the outer trim cuts to "001".
    return QString(text(number) + u' ' + text(name)).trimmed();
}

} // namespace

Result<QList<DeptRecord>> DeptArchiveStore::departments()
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cDepCode, cDepName, iDepGrade, bDepEnd FROM Department ORDER BY cDepCode"_s);
    if (!rows.ok())
        return rows.error();
    QList<DeptRecord> out;
    // A null bDepEnd counts as lowest-level: null and 1 give isEnd true, 0 gives false.
    for (const QList<QVariant>& r : rows.value())
        out.append({text(r.value(0)), text(r.value(1)), r.value(2).toInt(), r.value(3).isNull() || r.value(3).toInt() != 0});
    return out;
}

Status DeptArchiveStore::insert(const DeptRecord& dept)
{
    return m_db.execute(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES (?, ?, ?, ?)"_s,
                        {dept.code, dept.name, dept.grade, dept.isEnd ? 1 : 0});
}

Status DeptArchiveStore::rename(const QString& code, const QString& name)
{
    return m_db.execute(u"UPDATE Department SET cDepName = ? WHERE cDepCode = ?"_s, {name, code});
}

// Deletes without asking firstUse or looking for departments below; those checks have to come
// before the call.
Status DeptArchiveStore::remove(const QString& code)
{
    return m_db.execute(u"DELETE FROM Department WHERE cDepCode = ?"_s, {code});
}

// Writes the flag as given, so the caller keeps it in step with whether departments exist below
// the code.
Status DeptArchiveStore::setEnd(const QString& code, bool isEnd)
{
    return m_db.execute(u"UPDATE Department SET bDepEnd = ? WHERE cDepCode = ?"_s, {isEnd ? 1 : 0, code});
}

// The probes run in a fixed order and stop at the first hit. A failed probe returns its error
// instead of moving on, so an empty string means that each table present was searched without a
// match.
Result<QString> DeptArchiveStore::firstUse(const QString& code)
{
    // One row is enough for the message; the ORDER BY in each select decides which row that is.
    const auto first = [this](const QString& select, const QVariantList& params) -> Result<db::Rows> {
        return m_db.rows(m_db.dialect().limit(select, 1), params);
    };
    // Both tables must exist because the query joins one to the other. The LEFT JOIN keeps a
    // category whose WA_account row is gone, and the text then shows its number alone. The NOT
    // EXISTS clause empties this probe when category '000' has bOnlyWjGrade set.
    if (m_db.tableExists(u"WA_Dept"_s) && m_db.tableExists(u"WA_account"_s)) {
        const Result<db::Rows> r = first(
            u"SELECT d.cWjGradeNum, a.cWjGradeName FROM WA_Dept d "
            "LEFT JOIN WA_account a ON a.cWjGradeNum = d.cWjGradeNum WHERE d.cDept_Num = ? "
            "AND NOT EXISTS (SELECT 1 FROM WA_account o WHERE o.cWjGradeNum = '000' AND o.bOnlyWjGrade <> 0) "
            "ORDER BY d.cWjGradeNum"_s,
            {code});
        if (!r.ok())
            return r.error();
        if (!r->isEmpty())
            return u"工资类别“%1”"_s.arg(numbered(r->first().value(0), r->first().value(1)));
    }
    if (m_db.tableExists(u"WA_Psn"_s)) {
        const Result<db::Rows> r = first(
            u"SELECT cWjGradeNum, cPsn_Num, cPsn_Name FROM WA_Psn WHERE cDept_Num = ? ORDER BY cWjGradeNum, cPsn_Num"_s,
            {code});
        if (!r.ok())
            return r.error();
        if (!r->isEmpty())
            return u"工资类别%1的人员“%2”"_s.arg(text(r->first().value(0)),
                                                  numbered(r->first().value(1), r->first().value(2)));
    }
    if (m_db.tableExists(u"WA_WjData"_s)) {
        // A row transferred out keeps the department it left: the reports still show it there.
        const QString before = m_db.columnExists(u"WA_WjData"_s, u"cPreDeptNum"_s) ? u" OR cPreDeptNum = ?"_s : QString();
        // The bound values must match the placeholders: with cPreDeptNum present the statement has
        // two, so the code is passed twice.
        const Result<db::Rows> r = first(u"SELECT cWjGradeNum, iMonth FROM WA_WjData WHERE cDept_Num = ?"_s + before
                                             + u" ORDER BY cWjGradeNum, iMonth"_s,
                                         before.isEmpty() ? QVariantList{code} : QVariantList{code, code});
        if (!r.ok())
            return r.error();
        if (!r->isEmpty())
            return u"工资类别%1的%2月工资数据"_s.arg(text(r->first().value(0))).arg(r->first().value(1).toInt());
    }
    if (m_db.tableExists(u"GL_accvouch"_s)) {
        const Result<db::Rows> r = first(
            u"SELECT iperiod, csign, ino_id FROM GL_accvouch WHERE cdept_id = ? ORDER BY iperiod, csign, ino_id"_s,
            {code});
        if (!r.ok())
            return r.error();
        // Period 1, sign "记" and number 5 read "1月凭证“记-5”".
        if (!r->isEmpty())
            return u"%1月凭证“%2-%3”"_s.arg(r->first().value(0).toInt())
                .arg(text(r->first().value(1)))
                .arg(r->first().value(2).toInt());
    }
    if (m_db.tableExists(u"person"_s)) {
        const Result<db::Rows> r =
            first(u"SELECT cPersonCode, cPersonName FROM person WHERE cDepCode = ? ORDER BY cPersonCode"_s, {code});
        if (!r.ok())
            return r.error();
        if (!r->isEmpty())
            return u"职员档案“%1”"_s.arg(numbered(r->first().value(0), r->first().value(1)));
    }
    return QString();
}

} // namespace wj::portal
