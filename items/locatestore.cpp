/*
 * Answers the locate dialog's questions with queries on the account database, keeping nothing
 * between calls. Department rights are applied in memory after the rows are read, through one
 * shared test, so the department list and the person list follow the same rule. A failed query
 * ends the method with the database's error, which keeps it apart from an empty list.
 */
#include "items/locatestore.h"

#include "platform/db/suitedatabase.h"

#include <QSet>

namespace wj::items {

using shell::DeptRights;
using shell::LocateDept;
using shell::LocatePerson;

using namespace Qt::Literals::StringLiterals;

namespace {
// Rights that test false admit every code. Rights that are present admit only the codes they
// contain, so a present but empty set admits none.
bool allowed(const DeptRights& rights, const QString& code)
{
    return !rights || rights->contains(code);
}
} // namespace

Result<QList<LocateDept>> LocateStore::departments(const QString& category, const DeptRights& rights)
{
    // The inner join drops a category's department that has no row in Department, and a NULL
    // bDepEnd fails the test just as zero does.
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT Department.cDepCode, Department.cDepName FROM WA_Dept INNER JOIN Department "
        "ON WA_Dept.cDept_Num = Department.cDepCode WHERE WA_Dept.cWjGradeNum = ? AND Department.bDepEnd <> 0 "
        "ORDER BY Department.cDepCode"_s,
        {category});
    if (!rows.ok())
        return rows.error();
    QList<LocateDept> out;
    for (const QList<QVariant>& r : *rows)
        if (allowed(rights, r[0].toString()))
            out.append({r[0].toString(), r[1].toString()});
    return out;
}

Result<QStringList> LocateStore::personCategories()
{
    const Result<db::Rows> rows = m_db.rows(u"SELECT cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s);
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QList<QVariant>& r : *rows)
        out.append(r[0].toString());
    return out;
}

Result<bool> LocateStore::hasActiveRows(const QString& category, int month)
{
    // A payroll row counts only when number, name, category and department all agree with one
    // WA_psn row. COALESCE makes a NULL flag count as 0, so rows whose flags were never set still
    // qualify.
    return m_db.exists(
        u"SELECT 1 FROM WA_WjData INNER JOIN WA_psn ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num "
        "AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum "
        "AND WA_WjData.cDept_Num = WA_psn.cDept_num WHERE WA_WjData.cWjGradeNum = ? "
        "AND WA_WjData.iMonth = ? AND COALESCE(WA_WjData.bDCBZ, 0) = 0 "
        "AND COALESCE(WA_WjData.bTFBZ, 0) = 0"_s,
        {category, month});
}

Result<QList<LocatePerson>> LocateStore::persons(const QString& category, int month, const QString& deptCode,
                                                 bool allPersons, const DeptRights& rights)
{
    // Sub-departments by code prefix, compared here rather than with LIKE: a code may
    // hold "%" or "_".
    const Result<db::Rows> depts = m_db.rows(u"SELECT cDept_Num FROM WA_Dept WHERE cWjGradeNum = ?"_s, {category});
    if (!depts.ok())
        return depts.error();
    // The chosen department and those below it, cut down to the permitted ones: "01" takes in "01"
    // and "0102" but not "10". An empty deptCode is a prefix of every code and so selects all
    // permitted departments.
    QSet<QString> inside;
    for (const QList<QVariant>& r : *depts) {
        const QString code = r[0].toString();
        if (code.startsWith(deptCode) && allowed(rights, code))
            inside.insert(code);
    }
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT cPsn_Num, cPsn_Name, cDept_Num FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ?"_s +
            (allPersons ? QString() : u" AND COALESCE(bDCBZ, 0) = 0 AND COALESCE(bTFBZ, 0) = 0"_s) +
            u" ORDER BY cPsn_Num"_s,
        {category, month});
    if (!rows.ok())
        return rows.error();
    QList<LocatePerson> out;
    for (const QList<QVariant>& r : *rows)
        if (inside.contains(r[2].toString()))
            out.append({r[0].toString(), r[1].toString()});
    return out;
}

} // namespace wj::items
