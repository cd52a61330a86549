/*
 * Answers small read-only questions about banks, exchange rates and departments, and hangs the
 * answers on the shell's data hooks. Each hook builds a short-lived store over the database it is
 * handed, so nothing is kept between calls. The store reports errors as Results; the hooks log
 * them and fall back to a default, except the one for the department list, which hands its Result
 * on.
 */
#include "setup/setuplookupstore.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

Result<bool> SetupLookupStore::hasBankNames()
{
    // Asked first because a query on a missing table would be an error, not a plain no.
    if (!m_db.tableExists(u"WA_BankName"_s))
        return false;
    return m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_BankName"_s, 1));
}

Result<bool> SetupLookupStore::categoryHasRate(const QString& category)
{
    if (!m_db.tableExists(u"WA_currency"_s))
        return false;
    // A row of any month counts, whatever rate it holds, since neither is tested.
    return m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_currency WHERE cWjGradeNum = ?"_s, 1), {category});
}

Result<QList<shell::CategoryDept>> SetupLookupStore::categoryDepts(const QString& category)
{
    // The inner join drops codes that have no Department row, so this list can be shorter than the
    // one from categoryDeptCodes for the same category.
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT Department.cDepCode, Department.cDepName, Department.iDepGrade FROM WA_Dept "
                  "INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode "
                  "WHERE WA_Dept.cWjGradeNum = ? ORDER BY Department.cDepCode"_s,
                  {category});
    if (!rows.ok())
        return rows.error();
    QList<shell::CategoryDept> depts;
    depts.reserve(rows.value().size());
    for (const QList<QVariant>& r : rows.value())
        depts.append({r[0].toString().trimmed(), r[1].toString().trimmed(), r[2].toInt()});
    return depts;
}

Result<QStringList> SetupLookupStore::categoryDeptCodes(const QString& category)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cDept_Num FROM WA_Dept WHERE cWjGradeNum = ? ORDER BY cDept_Num"_s, {category});
    if (!rows.ok())
        return rows.error();
    QStringList codes;
    codes.reserve(rows.value().size());
    for (const QList<QVariant>& r : rows.value())
        codes << r[0].toString().trimmed();
    return codes;
}

void answerSetupDataQuestions()
{
    shell::WindowRegistry& answers = shell::payrollData();
    namespace h = shell::dataHooks;
    answers.add(h::AnyBankName, [](db::SuiteDatabase& db) {
        return answerOr(SetupLookupStore(db).hasBankNames(), false, lcSetup(), u"bank names"_s);
    });
    answers.add(h::CategoryHasRate, [](db::SuiteDatabase& db, const QString& category) {
        return answerOr(SetupLookupStore(db).categoryHasRate(category), false, lcSetup(), u"the category's rate"_s);
    });
    // The Result is returned even after an error, so the asker can tell a failed query from a
    // category without departments.
    answers.add(h::CategoryDepts, [](db::SuiteDatabase& db, const QString& category) {
        Result<QList<shell::CategoryDept>> depts = SetupLookupStore(db).categoryDepts(category);
        if (!depts.ok())
            logged(lcSetup(), depts.error(), u"the category's departments"_s);
        return depts;
    });
    answers.add(h::CategoryDeptCodes, [](db::SuiteDatabase& db, const QString& category) {
        const Result<QStringList> codes = SetupLookupStore(db).categoryDeptCodes(category);
        if (!codes.ok())
            logged(lcSetup(), codes.error(), u"the category's department codes"_s);
        // After an error this is an empty list, the same answer as for a category without
        // departments.
        return codes.valueOr();
    });
}

} // namespace wj::setup
