/*
 * Reads and writes the database rows behind the cash list: which denominations a category uses,
 * whom it pays, and its departments. Changes to the denominations run in one transaction that
 * first seeds missing rows, because the updates reach existing rows only. The person queries
 * refresh the month's statistics, add the operator's rights to the SQL, and sort the result in
 * memory so that the order does not depend on the server. Errors go through the log helpers and
 * return to the caller as a failed result.
 */
#include "payout/cashstore.h"

#include "payout/denominations.h"
#include "payout/schema.h"
#include "payroll/monthrows.h"
#include "platform/core/log.h"
#include "platform/db/linearjoins.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"
#include "setup/seeding.h"
#include "shell/monthstatistics.h"

#include <QHash>

#include <algorithm>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using money::Currency;

namespace {

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// An amount as stored: an empty value counts 0.
Currency amountOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    // A value that cannot be read as a number, or has no Currency form, counts 0 as well.
    const std::optional<money::Decimal> d = money::Decimal::fromVariant(v);
    if (!d)
        return {};
    return d->toCurrency().value_or(Currency());
}

// Codes compare by code point on both backends, whatever the server's collation.
bool codeLess(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// Lets methods with different value types return the same kind of logged error; doing names the
// step that failed.
template<typename T> Result<T> failed(const Error& error, const QString& doing)
{
    return logged(lcPayout(), error, doing);
}

Status failedStatus(const Error& error, const QString& doing)
{
    return logged(lcPayout(), error, doing);
}

// Change_KL() and saveChoice() share this statement; the values are bound in the order bSave,
// category, iMoney.
const QString kSetChoice = u"UPDATE WA_SelectMoney SET bSave = ? WHERE cWjGradeNum = ? AND iMoney = ?"_s;

} // namespace

CashStore::CashStore(db::SuiteDatabase& db)
    : m_db(db)
{
}

CashStore::~CashStore() = default;

// iMoney rises as the value of the denomination falls, so "below the unit" means a greater iMoney.
// Unit 2 gives 7: row 7 is switched on, rows 8 to 13 are switched off, and rows 1 to 6 keep the
// operator's choice.
Result<QList<bool>> CashStore::Change_KL(const QString& grade, int unit)
{
    // The denomination of the unit: 10元, 1元 or 1角.
    int unitMoney = 0;
    switch (unit) {
    case 1:
        unitMoney = 4;
        break;
    case 2:
        unitMoney = 7;
        break;
    case 3:
        unitMoney = 10;
        break;
    default:
        break;
    }
    // Seeding, updates and the final read share one transaction, so the answer shows the rows
    // exactly as this call leaves them, and an error returned from any step is passed on as the
    // result.
    Result<db::Rows> rows = db::withTransaction(m_db, [&]() -> Result<db::Rows> {
        if (Status s = seedCategoryDenominations(m_db, grade, setup::SeedOptions{}); !s.ok())
            return s.error();
        // Without a unit, 7, 10 and 13 are switched on and nothing is switched off. These are the
        // boxes DenominationChoice::load() locks for unit 0.
        const QList<int> ones = unitMoney == 0 ? QList<int>{7, 10, 13} : QList<int>{unitMoney};
        for (int m : ones)
            if (db::ExecResult r = m_db.execute(kSetChoice, {1, grade, m}); !r.ok)
                return r.failure();
        if (unitMoney != 0)
            if (db::ExecResult r = m_db.execute(
                    u"UPDATE WA_SelectMoney SET bSave = 0 WHERE cWjGradeNum = ? AND iMoney > ?"_s, {grade, unitMoney});
                !r.ok)
                return r.failure();
        return m_db.rows(u"SELECT iMoney, bSave FROM WA_SelectMoney WHERE cWjGradeNum = ? ORDER BY iMoney"_s,
                         {grade});
    });
    if (!rows.ok())
        return failed<QList<bool>>(rows.error(), u"applying the rounding unit to the denominations"_s);
    // Position iMoney - 1 holds the flag. A number without a row stays false, and rows outside 1
    // to kDenominationCount are ignored.
    QList<bool> saved(kDenominationCount, false);
    for (const QList<QVariant>& row : rows.value()) {
        const int m = row.value(0).toInt();
        if (m >= 1 && m <= kDenominationCount)
            saved[m - 1] = row.value(1).toInt() != 0;
    }
    return saved;
}

Result<QList<int>> CashStore::takingPart(const QString& grade, bool monthClosed)
{
    QString sql = u"SELECT iMoney FROM WA_SelectMoney WHERE cWjGradeNum = ?"_s;
    // For a closed month the filter is left out, so the stored choice has no effect on it.
    if (!monthClosed)
        sql += u" AND bSave = 1"_s;
    sql += u" ORDER BY iMoney"_s;
    const Result<db::Rows> rows = m_db.rows(sql, {grade});
    if (!rows.ok())
        return failed<QList<int>>(rows.error(), u"reading the denominations"_s);
    QList<int> moneys;
    for (const QList<QVariant>& row : rows.value()) {
        const int m = row.value(0).toInt();
        // Numbers out of range and repeats are dropped, so each denomination gets at most one
        // column and one share in the split.
        if (m >= 1 && m <= kDenominationCount && !moneys.contains(m))
            moneys.append(m);
    }
    return moneys;
}

Status CashStore::saveChoice(const QString& grade, const QList<bool>& choice)
{
    const Status saved = db::withTransaction(m_db, [&]() -> Status {
        if (Status s = seedCategoryDenominations(m_db, grade, setup::SeedOptions{}); !s.ok())
            return s;
        // value() answers false past the end of the list, so a choice that is too short switches
        // the remaining denominations off.
        for (int m = 1; m <= kDenominationCount; ++m)
            if (db::ExecResult r = m_db.execute(kSetChoice, {choice.value(m - 1) ? 1 : 0, grade, m}); !r.ok)
                return r.failure();
        return {};
    });
    if (!saved.ok())
        return failedStatus(saved.error(), u"saving the denominations"_s);
    return saved;
}

// Reads the category's departments into a hash, then the month's payroll rows, and keeps the rows
// whose department is in the hash. The result is sorted last, since dropping rows first leaves
// less to sort.
Result<QList<CashPerson>> CashStore::persons(const QString& grade, int month, const shell::AuthList& rights)
{
    // The payroll rows are read with their person only and matched to the
    // category's departments here: joined in SQL, SQLite walks the month by
    // department and fetches every wide payroll row out of order (seconds for
    // 100,000 persons instead of a fraction of one). WA_Dept and Department are
    // keyed by the code, so the match keeps and names exactly the rows the join would.
    // A department of the category whose Department row is gone still pays its
    // persons: they are listed under an empty name rather than hidden.
    const Result<db::Rows> depts =
        m_db.rows(u"SELECT WA_Dept.cDept_Num, Department.cDepName FROM WA_Dept LEFT JOIN Department"
                  " ON Department.cDepCode = WA_Dept.cDept_Num WHERE WA_Dept.cWjGradeNum = ?"_s,
                  {grade});
    if (!depts.ok())
        return failed<QList<CashPerson>>(depts.error(), u"reading the category's departments"_s);
    // Maps department code to name. A missing Department row gives a null name, which text() turns
    // into an empty one, so the code is still found.
    QHash<QString, QString> deptNames;
    deptNames.reserve(depts->size());
    for (const QList<QVariant>& d : depts.value())
        deptNames.insert(text(d.value(0)), text(d.value(1)));

    // Joined to the person file: see freshenMonthStatistics.
    shell::freshenMonthStatistics(m_db, grade, month);
    const shell::BoundCondition inRights = rights.condition(shell::AuthColumn::WjDataDept);
    const QString sql =
        u"SELECT WA_psn.cPsn_Name, WA_psn.cPsn_Num, WA_WjData.cDept_Num, WA_WjData.F_3"
        " FROM WA_WjData INNER JOIN WA_psn ON WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum"
        " AND WA_psn.cPsn_Name = WA_WjData.cPsn_Name AND WA_psn.cPsn_Num = WA_WjData.cPsn_Num"
        " WHERE "_s +
        payroll::activeMonthCondition() + inRights.andClause();
    // The values must follow the order of the placeholders: category and month for the month
    // condition, then those of the rights clause, which stands last in the SQL.
    QVariantList params{grade, month};
    params += inRights.values;
    // Not used by name again: it matters through its lifetime, so it has to be created before the
    // query and stay in scope while it runs.
    const db::LinearJoins linear(m_db);
    const Result<db::Rows> rows = m_db.rows(sql, params);
    if (!rows.ok())
        return failed<QList<CashPerson>>(rows.error(), u"reading the month's net pay"_s);
    QList<CashPerson> out;
    out.reserve(rows->size());
    for (const QList<QVariant>& row : rows.value()) {
        const QVariant dept = row.value(2);
        // A null department matches no code, just as in an SQL join, so the row is dropped.
        if (dept.isNull())
            continue;
        const auto name = deptNames.constFind(dept.toString());
        if (name == deptNames.cend())
            continue;
        // The query selects the name before the number, while CashPerson starts with the number.
        // Taking the code from the hash key lets all persons of a department share one string.
        out.append({text(row.value(1)), text(row.value(0)), name.key(), name.value(), amountOf(row.value(3))});
    }
    // CashList keeps this order in its rows, so the person list depends on it. Persons equal in
    // department and number stay as the database returned them.
    std::stable_sort(out.begin(), out.end(), [](const CashPerson& a, const CashPerson& b) {
        if (a.deptNum != b.deptNum)
            return codeLess(a.deptNum, b.deptNum);
        return codeLess(a.num, b.num);
    });
    return out;
}

// The inner join leaves out a department without a Department row, as it has no name or level to
// list; persons() still returns its persons.
Result<QList<CashDept>> CashStore::departments(const QString& grade)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT Department.cDepCode, Department.cDepName, Department.iDepGrade"
                  " FROM WA_Dept INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode"
                  " WHERE WA_Dept.cWjGradeNum = ?"_s,
                  {grade});
    if (!rows.ok())
        return failed<QList<CashDept>>(rows.error(), u"reading the category's departments"_s);
    QList<CashDept> out;
    for (const QList<QVariant>& row : rows.value())
        out.append({text(row.value(0)), text(row.value(1)), row.value(2).toInt()});
    // departmentList() finds departments without sub-departments by looking at the next code,
    // which works only in this order.
    std::stable_sort(out.begin(), out.end(),
                     [](const CashDept& a, const CashDept& b) { return codeLess(a.code, b.code); });
    return out;
}

Result<QList<FilterPerson>> CashStore::filterPersons(const QString& grade, int month,
                                                     const shell::AuthList& rights)
{
    // The tree takes departments by prefix, so a sub-department taken back from
    // the operator must already be missing here.
    shell::freshenMonthStatistics(m_db, grade, month);
    // The rights are checked against the personnel file's department, the one shown in the filter,
    // whereas persons() checks the payroll row's department.
    const shell::BoundCondition inRights = rights.condition(shell::AuthColumn::PsnDept);
    const QString sql =
        u"SELECT WA_psn.cPsn_Num, WA_psn.cPsn_Name, WA_psn.cAccount, WA_psn.cDept_num, Department.cDepName,"
        " WA_grade.cPsnGrd"
        " FROM ((WA_WjData INNER JOIN WA_psn ON WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum"
        " AND WA_WjData.cPsn_Num = WA_psn.cPsn_Num)"
        " LEFT JOIN Department ON WA_psn.cDept_num = Department.cDepCode)"
        " LEFT OUTER JOIN WA_grade ON WA_psn.iPsnGrd_id = WA_grade.iPsnGrd_id"
        " WHERE WA_psn.cWjGradeNum = ? AND WA_WjData.iMonth = ? AND "_s +
        payroll::activeRowCondition() + inRights.andClause();
    // Category and month come first, then the values of the rights clause, in the order of the
    // placeholders.
    QVariantList params{grade, month};
    params += inRights.values;
    const db::LinearJoins linear(m_db);
    const Result<db::Rows> rows = m_db.rows(sql, params);
    if (!rows.ok())
        return failed<QList<FilterPerson>>(rows.error(), u"reading the persons of the filter"_s);
    QList<FilterPerson> out;
    out.reserve(rows->size());
    for (const QList<QVariant>& row : rows.value())
        out.append({text(row.value(0)), text(row.value(1)), text(row.value(2)), text(row.value(3)),
                    text(row.value(4)), text(row.value(5))});
    std::stable_sort(out.begin(), out.end(), [](const FilterPerson& a, const FilterPerson& b) {
        if (a.deptCode != b.deptCode)
            return codeLess(a.deptCode, b.deptCode);
        return codeLess(a.num, b.num);
    });
    return out;
}

} // namespace wj::payout
