#include "payout/cashstore.h"

#include "payout/denominations.h"
#include "payout/schema.h"
#include "payroll/monthrows.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"
#include "platform/money/decimal.h"
#include "setup/seeding.h"

#include <QLoggingCategory>

#include <algorithm>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using money::Currency;

Q_LOGGING_CATEGORY(lcCash, "wj.payout.cash")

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

} // namespace

CashStore::CashStore(db::SuiteDatabase& db)
    : m_db(db)
{
}

CashStore::~CashStore() = default;

bool CashStore::fail(QString* error, const QString& reason)
{
    qCWarning(lcCash) << reason;
    if (error)
        *error = reason;
    return false;
}

bool CashStore::Change_KL(const QString& grade, int unit, QList<bool>* saved, QString* error)
{
    // The denomination of the unit and the first one below it.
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
    db::Transaction tx(m_db);
    QString reason;
    if (!seedCategoryDenominations(m_db, grade, setup::SeedOptions{}, &reason))
        return fail(error, reason);
    const QString set = u"UPDATE WA_SelectMoney SET bSave = ? WHERE cWjGradeNum = ? AND iMoney = ?"_s;
    const auto write = [&](int money, int value) {
        return static_cast<bool>(m_db.execute(set, {value, grade, money}));
    };
    bool ok = true;
    if (unitMoney == 0) {
        for (int m : {7, 10, 13})
            ok = ok && write(m, 1);
    } else {
        ok = write(unitMoney, 1);
        ok = ok && m_db.execute(u"UPDATE WA_SelectMoney SET bSave = 0 WHERE cWjGradeNum = ? AND iMoney > ?"_s,
                                {grade, unitMoney});
    }
    if (!ok)
        return fail(error, m_db.lastError());
    db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT iMoney, bSave FROM WA_SelectMoney WHERE cWjGradeNum = ? ORDER BY iMoney"_s, {grade});
    if (!rs.isOpen())
        return fail(error, m_db.lastError());
    if (!tx.commit())
        return fail(error, m_db.lastError());
    if (saved) {
        saved->fill(false, kDenominationCount);
        for (const QList<QVariant>& row : rs.rows()) {
            const int m = row.value(0).toInt();
            if (m >= 1 && m <= kDenominationCount)
                (*saved)[m - 1] = row.value(1).toInt() != 0;
        }
    }
    return true;
}

bool CashStore::takingPart(const QString& grade, bool monthClosed, QList<int>* moneys, QString* error)
{
    QString sql = u"SELECT iMoney FROM WA_SelectMoney WHERE cWjGradeNum = ?"_s;
    if (!monthClosed)
        sql += u" AND bSave = 1"_s;
    sql += u" ORDER BY iMoney"_s;
    db::SuiteRecordset rs = m_db.openRecordset(sql, {grade});
    if (!rs.isOpen())
        return fail(error, m_db.lastError());
    moneys->clear();
    for (const QList<QVariant>& row : rs.rows()) {
        const int m = row.value(0).toInt();
        if (m >= 1 && m <= kDenominationCount && !moneys->contains(m))
            moneys->append(m);
    }
    return true;
}

bool CashStore::saveChoice(const QString& grade, const QList<bool>& choice, QString* error)
{
    db::Transaction tx(m_db);
    QString reason;
    if (!seedCategoryDenominations(m_db, grade, setup::SeedOptions{}, &reason))
        return fail(error, reason);
    for (int m = 1; m <= kDenominationCount; ++m)
        if (!m_db.execute(u"UPDATE WA_SelectMoney SET bSave = ? WHERE cWjGradeNum = ? AND iMoney = ?"_s,
                          {choice.value(m - 1) ? 1 : 0, grade, m}))
            return fail(error, m_db.lastError());
    if (!tx.commit())
        return fail(error, m_db.lastError());
    return true;
}

bool CashStore::persons(const QString& grade, int month, const shell::AuthList& rights, QList<CashPerson>* out,
                        QString* error)
{
    const shell::BoundCondition inRights = rights.condition(shell::AuthColumn::WjDataDept);
    // Joins written one inside the other with their own ON, which every backend reads.
    const QString sql =
        u"SELECT WA_psn.cPsn_Name, WA_psn.cPsn_Num, WA_Dept.cDept_Num, Department.cDepName, WA_WjData.F_3"
        " FROM ((WA_WjData INNER JOIN WA_Dept ON WA_WjData.cWjGradeNum = WA_Dept.cWjGradeNum"
        " AND WA_WjData.cDept_Num = WA_Dept.cDept_Num)"
        " INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode)"
        " INNER JOIN WA_psn ON WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum"
        " AND WA_psn.cPsn_Name = WA_WjData.cPsn_Name AND WA_psn.cPsn_Num = WA_WjData.cPsn_Num"
        " WHERE "_s +
        payroll::activeMonthCondition() + inRights.andClause();
    QVariantList params{grade, month};
    params += inRights.values;
    db::SuiteRecordset rs = m_db.openRecordset(sql, params);
    if (!rs.isOpen())
        return fail(error, m_db.lastError());
    out->clear();
    out->reserve(rs.RecordCount());
    for (const QList<QVariant>& row : rs.rows())
        out->append({text(row.value(1)), text(row.value(0)), text(row.value(2)), text(row.value(3)),
                     amountOf(row.value(4))});
    std::stable_sort(out->begin(), out->end(), [](const CashPerson& a, const CashPerson& b) {
        if (a.deptNum != b.deptNum)
            return codeLess(a.deptNum, b.deptNum);
        return codeLess(a.num, b.num);
    });
    return true;
}

bool CashStore::departments(const QString& grade, QList<CashDept>* out, QString* error)
{
    db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT Department.cDepCode, Department.cDepName, Department.iDepGrade"
        " FROM WA_Dept INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode"
        " WHERE WA_Dept.cWjGradeNum = ?"_s,
        {grade});
    if (!rs.isOpen())
        return fail(error, m_db.lastError());
    out->clear();
    for (const QList<QVariant>& row : rs.rows())
        out->append({text(row.value(0)), text(row.value(1)), row.value(2).toInt()});
    std::stable_sort(out->begin(), out->end(), [](const CashDept& a, const CashDept& b) {
        return codeLess(a.code, b.code);
    });
    return true;
}

bool CashStore::filterPersons(const QString& grade, int month, QList<FilterPerson>* out, QString* error)
{
    const QString sql =
        u"SELECT WA_psn.cPsn_Num, WA_psn.cPsn_Name, WA_psn.cAccount, Department.cDepCode, Department.cDepName,"
        " WA_grade.cPsnGrd"
        " FROM ((WA_WjData INNER JOIN WA_psn ON WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum"
        " AND WA_WjData.cPsn_Num = WA_psn.cPsn_Num)"
        " INNER JOIN Department ON WA_psn.cDept_num = Department.cDepCode)"
        " LEFT OUTER JOIN WA_grade ON WA_psn.iPsnGrd_id = WA_grade.iPsnGrd_id"
        " WHERE WA_psn.cWjGradeNum = ? AND WA_WjData.iMonth = ? AND "_s +
        payroll::activeRowCondition();
    db::SuiteRecordset rs = m_db.openRecordset(sql, {grade, month});
    if (!rs.isOpen())
        return fail(error, m_db.lastError());
    out->clear();
    out->reserve(rs.RecordCount());
    for (const QList<QVariant>& row : rs.rows())
        out->append({text(row.value(0)), text(row.value(1)), text(row.value(2)), text(row.value(3)),
                     text(row.value(4)), text(row.value(5))});
    std::stable_sort(out->begin(), out->end(), [](const FilterPerson& a, const FilterPerson& b) {
        if (a.deptCode != b.deptCode)
            return codeLess(a.deptCode, b.deptCode);
        return codeLess(a.num, b.num);
    });
    return true;
}

} // namespace wj::payout
