#include "setup/rightsstore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/transaction.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

bool RightsStore::fail()
{
    m_error = m_db.lastError();
    return false;
}

std::optional<bool> RightsStore::gradeAdmin(const QString& grade, const QString& userId)
{
    m_error.clear();
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT BgrdAdmin FROM WA_Auth WHERE CWjGradeNum = ? AND Iuserid = ?"_s, {grade, userId});
    if (!rs.isOpen()) {
        m_error = rs.error();
        return std::nullopt;
    }
    if (rs.Eof())
        return std::nullopt;
    return rs.value(0).toInt() != 0;
}

std::optional<QStringList> RightsStore::authCodes(const QString& grade, const QString& userId, AuthKind kind)
{
    m_error.clear();
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT Cauth_code FROM WA_Authority WHERE CWjGradeNum = ? AND Iuserid = ? AND IauthCls = ? "
        "ORDER BY Cauth_code"_s,
        {grade, userId, static_cast<int>(kind)});
    if (!rs.isOpen()) {
        m_error = rs.error();
        return std::nullopt;
    }
    QStringList codes;
    for (const QVariantList& row : rs.rows())
        codes << row.value(0).toString();
    return codes;
}

int RightsStore::itemIdByName(const QString& itemName)
{
    m_error.clear();
    const Result<QVariant> id = m_db.scalar(
        u"SELECT iWjItem_id FROM WA_WjtblSet WHERE lower(cSetWjItemName) = lower(?) ORDER BY iWjItem_id"_s,
        {itemName});
    if (!id.ok() && !id.is(ErrorKind::NoRow))
        m_error = id.error().detail;
    return id.valueOr().toInt();
}

QList<AuthGrade> RightsStore::categories()
{
    m_error.clear();
    QList<AuthGrade> out;
    const db::SuiteRecordset rs = m_db.openRecordset(u"SELECT cWjGradeNum, cWjGradeName FROM WA_account "
                                                     u"WHERE cWjGradeNum <> '000' AND cWjGradeNum <> '998' "
                                                     "ORDER BY cWjGradeNum"_s);
    if (!rs.isOpen())
        m_error = rs.error();
    for (const QVariantList& row : rs.rows())
        out.append({row.value(0).toString(), row.value(1).toString()});
    return out;
}

QList<AuthDept> RightsStore::gradeDepartments(const QString& grade)
{
    m_error.clear();
    QList<AuthDept> out;
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT d.cDepCode, d.cDepName, d.iDepGrade FROM Department d "
        "WHERE d.cDepCode IN (SELECT g.cDept_Num FROM WA_Dept g WHERE g.cWjGradeNum = ?) ORDER BY d.cDepCode"_s,
        {grade});
    if (!rs.isOpen())
        m_error = rs.error();
    for (const QVariantList& row : rs.rows())
        out.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toInt()});
    return out;
}

QList<AuthItem> RightsStore::gradeItems(const QString& grade)
{
    m_error.clear();
    QList<AuthItem> out;
    const db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT i.iWjItem_id, s.cSetWjItemName FROM WA_WjItem i "
        "JOIN WA_WjtblSet s ON s.iWjItem_id = i.iWjItem_id WHERE i.cWjGradeNum = ? ORDER BY i.iWjItem_id"_s,
        {grade});
    if (!rs.isOpen())
        m_error = rs.error();
    for (const QVariantList& row : rs.rows())
        out.append({row.value(0).toInt(), row.value(1).toString()});
    return out;
}

StoredRights RightsStore::storedRights(const QString& grade, const QString& userId)
{
    StoredRights out;
    out.gradeAdmin = gradeAdmin(grade, userId).value_or(false);
    out.deptCodes = authCodes(grade, userId, AuthKind::Department).value_or(QStringList());
    out.itemIds = itemIdsOfCodes(authCodes(grade, userId, AuthKind::Item).value_or(QStringList()));
    return out;
}

bool RightsStore::insertRight(const QString& grade, const QString& userId, AuthKind kind, const QString& code)
{
    return m_db
        .execute(
            u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) VALUES (?, ?, ?, ?)"_s,
            {grade, userId, static_cast<int>(kind), code})
        .ok;
}

bool RightsStore::saveRights(const QString& grade, const QString& userId, const StoredRights& rights)
{
    m_error.clear();
    db::Transaction tx(m_db);
    if (!tx.active())
        return fail();
    if (!m_db.execute(u"DELETE FROM WA_Authority WHERE CWjGradeNum = ? AND Iuserid = ?"_s, {grade, userId}) ||
        !m_db.execute(u"DELETE FROM WA_Auth WHERE CWjGradeNum = ? AND Iuserid = ?"_s, {grade, userId}))
        return fail();
    for (const QString& code : rights.deptCodes)
        if (!insertRight(grade, userId, AuthKind::Department, code))
            return fail();
    for (int id : rights.itemIds)
        if (!insertRight(grade, userId, AuthKind::Item, QString::number(id)))
            return fail();
    if (!m_db.execute(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES (?, ?, ?)"_s,
                      {grade, userId, rights.gradeAdmin ? 1 : 0}))
        return fail();
    return tx.commit().ok() || fail();
}

QList<int> itemIdsOfCodes(const QStringList& codes)
{
    QList<int> ids;
    for (const QString& code : codes) {
        bool ok = false;
        const int id = code.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

} // namespace wj::setup
