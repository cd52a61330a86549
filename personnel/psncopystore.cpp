#include "personnel/psncopystore.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/statistics.h"
#include "platform/db/suitedatabase.h"

namespace wj::personnel {

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kMonthColumns{u"cPsn_Num"_s, u"cPsn_Name"_s, u"cDept_Num"_s, u"iPsnGrd_id"_s, u"iYear"_s,
                                u"iMonth"_s,   u"iAccMonth"_s, u"bDCBZ"_s,     u"bTFBZ"_s,      u"cPreDeptNum"_s};

QString marks(qsizetype n)
{
    return n <= 0 ? QString() : u"?"_s + u", ?"_s.repeated(n - 1);
}

// The columns a copy condition may name.
std::optional<db::ConditionColumn> copyColumn(const QString& column)
{
    if (column == u"WA_psn.cDept_num"_s)
        return db::ConditionColumn{column, db::ConditionColumn::Type::Text};
    if (column == u"WA_psn.iPsnGrd_id"_s)
        return db::ConditionColumn{column, db::ConditionColumn::Type::Number};
    if (column.startsWith(u"WA_psn."_s)) {
        if (const int n = db::ident::extraFieldOfColumn(column.mid(7)))
            return db::ConditionColumn{u"WA_psn."_s + db::ident::extraFieldColumn(n), db::ConditionColumn::Type::Text};
    }
    return std::nullopt;
}

} // namespace

Result<QList<CopySource>> PsnCopyStore::sources(const QString& open, int month)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT cWjGradeNum, cWjGradeName, iLastMonth FROM WA_account WHERE cWjGradeNum <> ? ORDER BY cWjGradeNum"_s,
        {open});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"WA_account"_s);
    QList<CopySource> out;
    for (const QList<QVariant>& r : rows.value()) {
        if (r[0].toString() == u"000"_s || r[2].toInt() >= month)
            continue;
        out << CopySource{r[0].toString(), r[1].toString()};
    }
    return out;
}

Result<QList<QPair<QString, QString>>> PsnCopyStore::leafDepartments(const QString& category)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT Department.cDepCode, Department.cDepName FROM WA_Dept INNER JOIN Department"
        " ON Department.cDepCode = WA_Dept.cDept_Num WHERE WA_Dept.cWjGradeNum = ? AND Department.bDepEnd = 1"
        " ORDER BY Department.cDepCode"_s,
        {category});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"the category's departments"_s);
    QList<QPair<QString, QString>> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toString(), r[1].toString()});
    return out;
}

Result<QList<QPair<int, QString>>> PsnCopyStore::idNames(const QString& sql, const QString& what)
{
    const Result<db::Rows> rows = m_db.rows(sql);
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), what);
    QList<QPair<int, QString>> out;
    for (const QList<QVariant>& r : rows.value())
        out.append({r[0].toInt(), r[1].toString()});
    return out;
}

Result<QList<QPair<int, QString>>> PsnCopyStore::grades()
{
    return idNames(u"SELECT iPsnGrd_id, cPsnGrd FROM WA_grade ORDER BY iPsnGrd_id"_s, u"WA_grade"_s);
}

Result<QList<QPair<int, QString>>> PsnCopyStore::extraFields()
{
    return idNames(u"SELECT iNum, cMsgName FROM WA_PsnMsg ORDER BY iOrder, iNum"_s, u"WA_PsnMsg"_s);
}

Result<bool> PsnCopyStore::sameNumberLength(const QString& open, const QString& source)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iPsn_len FROM WA_account WHERE cWjGradeNum = ? OR cWjGradeNum = ? GROUP BY iPsn_len"_s,
        {open, source});
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"WA_account"_s);
    return rows.value().size() < 2;
}

Result<QList<CopyPerson>> PsnCopyStore::persons(const CopyCondition& condition, int month,
                                               const shell::AuthList& rights)
{
    if (condition.matchesNone)
        return QList<CopyPerson>{};
    QStringList psnColumns;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_psn"_s))
        if (!c.identity && db::ident::isPlainIdentifier(c.name))
            psnColumns << c.name;
    if (psnColumns.isEmpty())
        return logged(lcPersonnel(), Error::database(u"WA_psn has no columns"_s), u"WA_psn"_s);

    QString sql = u"SELECT "_s;
    for (const QString& c : psnColumns)
        sql += u"WA_psn."_s + c + u", "_s;
    for (const QString& c : kMonthColumns)
        sql += u"WA_WjData."_s + c + u", "_s;
    sql += u"Department.cDepName FROM WA_psn INNER JOIN WA_WjData ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num"
           " AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum"
           " AND WA_WjData.cDept_Num = WA_psn.cDept_num"
           " LEFT JOIN Department ON Department.cDepCode = WA_WjData.cDept_Num"
           " WHERE (WA_WjData.bDCBZ IS NULL OR WA_WjData.bDCBZ <> 1) AND WA_WjData.iMonth = ?"
           " AND WA_psn.cWjGradeNum = ?"_s;
    QVariantList values{month, condition.source};
    const Result<db::BoundSql> where = db::resolveCondition(condition.where, copyColumn);
    if (!where.ok())
        return logged(lcPersonnel(), where.error(), u"the copy's condition"_s);
    if (!where->isEmpty()) {
        sql += u" AND ("_s + where->sql + u')';
        values += where->values;
    }
    const shell::BoundCondition allowed = rights.condition(shell::AuthColumn::WjDataDept);
    sql += allowed.andClause() + u" ORDER BY WA_WjData.cPsn_Num"_s;
    values += allowed.values;
    const Result<db::Rows> rows = m_db.rows(sql, values);
    if (!rows.ok())
        return logged(lcPersonnel(), rows.error(), u"the persons to copy"_s);
    QList<CopyPerson> out;
    for (const QList<QVariant>& r : rows.value()) {
        CopyPerson p;
        p.psnColumns = psnColumns;
        p.psn = r.mid(0, psnColumns.size());
        p.month = r.mid(psnColumns.size(), kMonthColumns.size());
        p.deptName = r.value(psnColumns.size() + kMonthColumns.size()).toString();
        out << p;
    }
    return out;
}

static QVariant psnValue(const CopyPerson& p, const QString& column)
{
    for (qsizetype i = 0; i < p.psnColumns.size(); ++i)
        if (p.psnColumns[i].compare(column, Qt::CaseInsensitive) == 0)
            return p.psn[i];
    return {};
}

Result<bool> PsnCopyStore::accountTaken(const QString& category, const CopyPerson& p)
{
    const QVariant bank = psnValue(p, u"i_id"_s);
    const QVariant account = psnValue(p, u"cAccount"_s);
    if (bank.isNull() || account.isNull() || bank.toInt() == 0)
        return false;
    const Result<QVariant> n = m_db.scalar(
        u"SELECT count(*) FROM WA_psn WHERE cWjGradeNum = ? AND i_id = ? AND cAccount = ? AND cPsn_Num <> ?"_s,
        {category, bank.toInt(), account.toString(), p.number()});
    if (!n.ok())
        return logged(lcPersonnel(), n.error(), u"the bank accounts"_s);
    return n.value().toInt() > 0;
}

Result<bool> PsnCopyStore::transferredOut(const QString& category, const CopyPerson& p)
{
    const Result<QVariant> n = m_db.scalar(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = ? AND cPsn_Num = ?"
                                           " AND cPsn_Name = ? AND bDCBZ = 1"_s,
                                           {category, p.number(), p.name()});
    if (!n.ok())
        return logged(lcPersonnel(), n.error(), u"WA_WjData"_s);
    return n.value().toInt() > 0;
}

Result<bool> PsnCopyStore::hasPayrollData(const QString& category, const CopyPerson& p)
{
    const Result<db::Rows> items =
        m_db.rows(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {category});
    if (!items.ok())
        return logged(lcPersonnel(), items.error(), u"WA_WjItem"_s);
    QHash<QString, bool> textColumn;
    for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s))
        textColumn.insert(c.name.toLower(), c.isText);
    QStringList tests;
    for (const QList<QVariant>& item : items.value()) {
        const QString col = db::ident::itemColumn(item[0].toInt());
        if (!textColumn.contains(col.toLower()))
            continue;
        // A Null value fails the test: it is no payroll data.
        tests << (textColumn.value(col.toLower()) ? col + u" <> ''"_s : col + u" <> 0"_s);
    }
    if (tests.isEmpty())
        return false;
    const Result<QVariant> n = m_db.scalar(u"SELECT count(*) FROM WA_WjData WHERE cWjGradeNum = ? AND cPsn_Num = ?"
                                           " AND cPsn_Name = ? AND ("_s
                                               + tests.join(u" OR "_s) + u')',
                                           {category, p.number(), p.name()});
    if (!n.ok())
        return logged(lcPersonnel(), n.error(), u"WA_WjData"_s);
    return n.value().toInt() > 0;
}

Result<CopyExisting> PsnCopyStore::existing(const QString& category, const QString& number, int month)
{
    CopyExisting out;
    // Every entry and month row of the number, in a fixed order: the question names
    // the same one on every backend, and the rights see all that a write may touch.
    const Result<db::Rows> psn = m_db.rows(
        u"SELECT WA_psn.cPsn_Name, Department.cDepName, WA_psn.cDept_num FROM WA_psn LEFT JOIN Department"
        " ON Department.cDepCode = WA_psn.cDept_num WHERE WA_psn.cWjGradeNum = ? AND WA_psn.cPsn_Num = ?"
        " ORDER BY WA_psn.cPsn_Name, WA_psn.cDept_num"_s,
        {category, number});
    if (!psn.ok())
        return logged(lcPersonnel(), psn.error(), u"WA_psn"_s);
    if (psn.value().isEmpty())
        return out;
    out.found = true;
    out.name = psn.value().first()[0].toString();
    out.deptName = psn.value().first()[1].toString();
    for (const QList<QVariant>& r : psn.value())
        out.deptCodes << r[2].toString();
    const Result<db::Rows> row =
        m_db.rows(u"SELECT WA_WjData.cPsn_Name, Department.cDepName, WA_WjData.cDept_Num FROM WA_WjData LEFT "
                  u"JOIN Department"
                  " ON Department.cDepCode = WA_WjData.cDept_Num WHERE WA_WjData.cWjGradeNum = ? AND "
                  "WA_WjData.cPsn_Num = ?"
                  " AND WA_WjData.iMonth = ? ORDER BY WA_WjData.cPsn_Name, WA_WjData.cDept_Num"_s,
                  {category, number, month});
    if (!row.ok())
        return logged(lcPersonnel(), row.error(), u"WA_WjData"_s);
    if (!row.value().isEmpty()) {
        out.hasMonthRow = true;
        out.deptName = row.value().first()[1].toString();
        for (const QList<QVariant>& r : row.value())
            out.monthDeptCodes << r[2].toString();
    }
    return out;
}

Result<shell::MonthWritten> PsnCopyStore::write(const shell::MonthScope& scope, const CopyPerson& p, bool overwrite,
                                                const std::function<Result<bool>()>& stillDecided)
{
    const Error changed{ErrorKind::RowConflict, u"人员编号："_s + p.number() + u" 姓名："_s + p.name(), {}};
    const QString& category = scope.category;
    // Null source values are not written: a new row keeps its defaults, an overwritten one its values.
    QStringList psnCols;
    QVariantList psnValues;
    for (qsizetype i = 0; i < p.psnColumns.size(); ++i) {
        if (p.psnColumns[i].compare(u"cWjGradeNum"_s, Qt::CaseInsensitive) == 0 || p.psn[i].isNull())
            continue;
        psnCols << p.psnColumns[i];
        psnValues << p.psn[i];
    }
    QStringList monthCols;
    QVariantList monthValues;
    for (qsizetype i = 0; i < kMonthColumns.size(); ++i) {
        if (p.month.value(i).isNull())
            continue;
        monthCols << kMonthColumns[i];
        monthValues << p.month[i];
    }
    return shell::writeIntoMonth(m_db, scope, [&](shell::MonthWrite& changes) -> Status {
        if (stillDecided) {
            const Result<bool> still = stillDecided();
            if (!still.ok())
                return still.error();
            if (!*still)
                return changed;
        }
        if (overwrite) {
            const db::ExecResult r = m_db.execute(u"UPDATE WA_psn SET "_s + psnCols.join(u" = ?, "_s)
                                                      + u" = ? WHERE cWjGradeNum = ? AND cPsn_Num = ? AND cPsn_Name = ?"_s,
                                                  psnValues + QVariantList{category, p.number(), p.name()});
            if (!r)
                return r;
            if (r.rowsAffected < 1)
                return changed;
        } else if (const db::ExecResult r = m_db.execute(u"INSERT INTO WA_psn (cWjGradeNum, "_s + psnCols.join(u", "_s)
                                                              + u") VALUES (?, "_s + marks(psnCols.size()) + u')',
                                                          QVariantList{category} + psnValues);
                   !r)
            return r;

        // The copied row changes the target month: it is to be calculated and summed again.
        const QVariant month = p.month.value(5);
        if (overwrite) {
            const db::ExecResult r = m_db.execute(u"UPDATE WA_WjData SET "_s + monthCols.join(u" = ?, "_s)
                                                      + u" = ? WHERE cWjGradeNum = ? AND cPsn_Num = ? AND cPsn_Name = ?"
                                                        " AND iMonth = ?"_s,
                                                  monthValues + QVariantList{category, p.number(), p.name(), month});
            if (!r)
                return r;
            if (r.rowsAffected > 0) {
                changes.changed(month.toInt());
                return {};
            }
        }
        // A new month row holds 0 in the category's number items and '' in its text items.
        const Result<db::Rows> items =
            m_db.rows(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {category});
        if (!items.ok())
            return items.error();
        QHash<QString, bool> textColumn;
        for (const db::ColumnInfo& c : m_db.columns(u"WA_WjData"_s))
            textColumn.insert(c.name.toLower(), c.isText);
        for (const QList<QVariant>& item : items.value()) {
            const QString col = db::ident::itemColumn(item[0].toInt());
            if (!textColumn.contains(col.toLower()) || monthCols.contains(col))
                continue;
            monthCols << col;
            monthValues << (textColumn.value(col.toLower()) ? QVariant(u""_s) : QVariant(0));
        }
        if (const db::ExecResult r = m_db.execute(u"INSERT INTO WA_WjData (cWjGradeNum, "_s + monthCols.join(u", "_s)
                                                      + u") VALUES (?, "_s + marks(monthCols.size()) + u')',
                                                  QVariantList{category} + monthValues);
            !r)
            return r;
        changes.changed(month.toInt());
        return {};
    });
}

void PsnCopyStore::analyse(int copied)
{
    db::analyseAfterWrite(m_db, {u"WA_psn"_s, u"WA_WjData"_s}, copied);
}

} // namespace wj::personnel
