/*
 * Loads and replaces the rights an operator has in a category. They are split over two tables:
 * WA_Auth holds one row with the admin flag, WA_Authority one row for each department or item
 * code, told apart by IauthCls. storedRights() joins gradeAdmin() and two authCodes() calls into
 * the StoredRights that saveRights() writes back; item ids are text in the table and numbers in
 * the struct. categories(), gradeDepartments() and gradeItems() supply the lists to choose from.
 */
#include "setup/rightsstore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

// A missing row is an answer, not an error: the empty optional differs from false, which stands
// for a row whose flag is 0 or NULL.
Result<std::optional<bool>> RightsStore::gradeAdmin(const QString& grade, const QString& userId)
{
    const Result<QVariant> admin =
        m_db.scalar(u"SELECT BgrdAdmin FROM WA_Auth WHERE CWjGradeNum = ? AND Iuserid = ?"_s, {grade, userId});
    if (admin.is(ErrorKind::NoRow))
        return std::optional<bool>();
    if (!admin.ok())
        return admin.error();
    return std::optional<bool>(admin->toInt() != 0);
}

// The codes are text and sort as text, so item "10" comes before item "2".
Result<QStringList> RightsStore::authCodes(const QString& grade, const QString& userId, AuthKind kind)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT Cauth_code FROM WA_Authority WHERE CWjGradeNum = ? AND Iuserid = ? AND IauthCls = ? "
        "ORDER BY Cauth_code"_s,
        {grade, userId, static_cast<int>(kind)});
    if (!rows.ok())
        return rows.error();
    QStringList codes;
    for (const QVariantList& row : *rows)
        codes << row.value(0).toString();
    return codes;
}

// Where several names differ only in letter case, the order puts the lowest id first. A failed
// query is an error and never 0, so test ok() before reading 0 as "no such item".
Result<int> RightsStore::itemIdByName(const QString& itemName)
{
    const Result<QVariant> id = m_db.scalar(
        u"SELECT iWjItem_id FROM WA_WjtblSet WHERE lower(cSetWjItemName) = lower(?) ORDER BY iWjItem_id"_s,
        {itemName});
    if (id.is(ErrorKind::NoRow))
        return 0;
    if (!id.ok())
        return id.error();
    return id->toInt();
}

Result<QList<AuthGrade>> RightsStore::categories()
{
    // '999' passes this filter and is offered if WA_account has it.
    const Result<db::Rows> rows = m_db.rows(u"SELECT cWjGradeNum, cWjGradeName FROM WA_account "
                                            u"WHERE cWjGradeNum <> '000' AND cWjGradeNum <> '998' "
                                            "ORDER BY cWjGradeNum"_s);
    if (!rows.ok())
        return rows.error();
    QList<AuthGrade> out;
    for (const QVariantList& row : *rows)
        out.append({row.value(0).toString(), row.value(1).toString()});
    return out;
}

Result<QList<AuthDept>> RightsStore::gradeDepartments(const QString& grade)
{
    // IN rather than a join gives each Department row once, however the codes match. A WA_Dept
    // code without a Department row drops out.
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT d.cDepCode, d.cDepName, d.iDepGrade FROM Department d "
        "WHERE d.cDepCode IN (SELECT g.cDept_Num FROM WA_Dept g WHERE g.cWjGradeNum = ?) ORDER BY d.cDepCode"_s,
        {grade});
    if (!rows.ok())
        return rows.error();
    QList<AuthDept> out;
    for (const QVariantList& row : *rows)
        out.append({row.value(0).toString(), row.value(1).toString(), row.value(2).toInt()});
    return out;
}

Result<QList<AuthItem>> RightsStore::gradeItems(const QString& grade)
{
    // The inner join leaves out an item that has no WA_WjtblSet row, as its name comes from there.
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT i.iWjItem_id, s.cSetWjItemName FROM WA_WjItem i "
        "JOIN WA_WjtblSet s ON s.iWjItem_id = i.iWjItem_id WHERE i.cWjGradeNum = ? ORDER BY i.iWjItem_id"_s,
        {grade});
    if (!rows.ok())
        return rows.error();
    QList<AuthItem> out;
    for (const QVariantList& row : *rows)
        out.append({row.value(0).toInt(), row.value(1).toString()});
    return out;
}

Result<StoredRights> RightsStore::storedRights(const QString& grade, const QString& userId)
{
    const Result<std::optional<bool>> admin = gradeAdmin(grade, userId);
    if (!admin.ok())
        return admin.error();
    const Result<QStringList> depts = authCodes(grade, userId, AuthKind::Department);
    if (!depts.ok())
        return depts.error();
    const Result<QStringList> items = authCodes(grade, userId, AuthKind::Item);
    if (!items.ok())
        return items.error();
    // No WA_Auth row and a flag of 0 both become false here; gradeAdmin() tells them apart. The
    // code lists are read in either case.
    return StoredRights{admin->value_or(false), *depts, itemIdsOfCodes(*items)};
}

// The key of WA_Authority covers all four columns, so the same code given twice for one kind
// fails, and with it the whole save.
Status RightsStore::insertRight(const QString& grade, const QString& userId, AuthKind kind, const QString& code)
{
    return m_db.execute(
        u"INSERT INTO WA_Authority (CWjGradeNum, Iuserid, IauthCls, Cauth_code) VALUES (?, ?, ?, ?)"_s,
        {grade, userId, static_cast<int>(kind), code});
}

Status RightsStore::saveRights(const QString& grade, const QString& userId, const StoredRights& rights)
{
    return db::withTransaction(m_db, [&]() -> Status {
        // The delete names no IauthCls and clears both kinds, so rights has to carry the complete
        // lists: an empty itemIds removes the operator's items.
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_Authority WHERE CWjGradeNum = ? AND Iuserid = ?"_s, {grade, userId});
            !r)
            return r;
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_Auth WHERE CWjGradeNum = ? AND Iuserid = ?"_s, {grade, userId});
            !r)
            return r;
        for (const QString& code : rights.deptCodes)
            if (Status s = insertRight(grade, userId, AuthKind::Department, code); !s.ok())
                return s;
        for (int id : rights.itemIds)
            if (Status s = insertRight(grade, userId, AuthKind::Item, QString::number(id)); !s.ok())
                return s;
        // Written even when the flag is false and both lists are empty, so that gradeAdmin()
        // afterwards answers false and not "no row".
        return m_db.execute(u"INSERT INTO WA_Auth (CWjGradeNum, Iuserid, BgrdAdmin) VALUES (?, ?, ?)"_s,
                            {grade, userId, rights.gradeAdmin ? 1 : 0});
    });
}

// " 12 " gives 12, while "A1", an empty code and a number too large for int are dropped. The
// result can be shorter than codes, so positions in the two lists need not match.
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
