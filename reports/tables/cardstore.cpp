/*
 * Answers the queries behind a payroll card: whom it can show, the labels of a person, the monthly
 * values and their sums, and whether a chosen name or number fits the month data. Monthly values
 * and sums come from the work table the caller names; labels and person checks come from the
 * payroll tables, and persons() combines both. The store keeps nothing but the database reference,
 * so its methods need no order among themselves, though the work table must have been built
 * beforehand. Work table names are checked before they are spliced into SQL, and other input is
 * bound. A failed row query is logged and handed back as an error, which keeps it apart from an
 * empty result.
 */
#include "reports/tables/cardstore.h"

#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "reports/manager/deptchoice.h"

#include <QStringList>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

QString workColumn(int n)
{
    return u"C_"_s + QString::number(n);
}

// A code's leading characters compared, never LIKE: a code holds no wildcard.
QString prefixTest(const QString& column, const QString& prefix, QVariantList& params)
{
    // The length is bound before the prefix, as the question marks stand. Prefix "02" binds 2 and
    // "02", so "02" and "0201" match while "102" does not.
    params << static_cast<qlonglong>(prefix.size()) << prefix;
    return u"substr("_s + column + u", 1, ?) = ?"_s;
}

// The person's months 1 … lastMonth of the work table.
QString personMonths(const QString& workTable, const QString& num, int lastMonth, QVariantList& params)
{
    // These two values must follow whatever the SELECT part has bound; both callers bind nothing
    // there. A lastMonth of 0 makes the range 1 to 0, which holds no row.
    params << num << lastMonth;
    return u" FROM "_s + workTable + u" WHERE cPsn_Num = ? AND iMonth BETWEEN 1 AND ?"_s;
}

Error noWorkTable()
{
    return Error::invalid(u"the work table has no name"_s);
}

} // namespace

CardStore::CardStore(db::SuiteDatabase& db)
    : m_db(db)
{
}

CardStore::~CardStore() = default;

// Lists those with a row in the month data for this month who also occur in the work table. The
// subquery does not look at the work table's month, so an entry in any of its months is enough.
Result<QList<CardPerson>> CardStore::persons(const QString& workTable, const QString& category, int month,
                                             const shell::AuthList& depts)
{
    if (!db::ident::isPlainIdentifier(workTable))
        return noWorkTable();
    const shell::BoundCondition allowed = depts.condition(shell::AuthColumn::WjDataDept);
    // Month comes before category here, the reverse of paidPersons(), because the values follow
    // this statement's question marks; the rights list's values come last, with its clause.
    QVariantList params{month, category};
    params += allowed.values;
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.cDept_Num FROM WA_WjData "
                  "WHERE COALESCE(WA_WjData.bTFBZ, 0) = 0 AND COALESCE(WA_WjData.bDCBZ, 0) = 0 "
                  "AND WA_WjData.iMonth = ? AND WA_WjData.cWjGradeNum = ? "
                  "AND WA_WjData.cPsn_Num IN (SELECT cPsn_Num FROM "_s
                      + workTable + u")"_s + allowed.andClause() + u" ORDER BY WA_WjData.cPsn_Num"_s,
                  params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the card's persons"_s);
    QList<CardPerson> out;
    for (const QVariantList& r : *rows)
        out.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

// Answers one entry per work table row found, in month order. Months without a row are missing and
// not filled in, so a caller must place values by the entry's month and not by its position.
Result<QList<CardMonthRow>> CardStore::monthRows(const QString& workTable, const QString& num, int lastMonth,
                                                 const QList<int>& columns)
{
    if (!db::ident::isPlainIdentifier(workTable))
        return noWorkTable();
    QString select = u"SELECT iMonth"_s;
    // The values keep the order of the request: columns 4 and 1 select iMonth, C_4, C_1, and
    // cutting off the first value below leaves C_4, C_1.
    for (const int c : columns)
        select += u", "_s + workColumn(c);
    QVariantList params;
    const QString from = personMonths(workTable, num, lastMonth, params);
    const Result<db::Rows> rows = m_db.rows(select + from + u" ORDER BY iMonth"_s, params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the card's months"_s);
    QList<CardMonthRow> out;
    for (const QVariantList& r : *rows)
        out.append({r.value(0).toInt(), r.mid(1)});
    return out;
}

// Both joins are inner, so a person whose department or person category has no entry yields no
// labels, just as an unknown number does. That is an empty optional and not an error.
Result<std::optional<CardLabels>> CardStore::labels(const QString& category, const QString& num)
{
    const Result<db::Rows> rows =
        m_db.rows(m_db.dialect().limit(
                      u"SELECT WA_psn.cPsn_Num, WA_psn.cPsn_Name, Department.cDepName, WA_grade.cPsnGrd "
                      "FROM WA_psn INNER JOIN Department ON WA_psn.cDept_num = Department.cDepCode "
                      "INNER JOIN WA_grade ON WA_psn.iPsnGrd_id = WA_grade.iPsnGrd_id "
                      "WHERE WA_psn.cPsn_Num = ? AND WA_psn.cWjGradeNum = ?"_s,
                      1),
                  {num, category});
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the card's person"_s);
    if (rows->isEmpty())
        return std::optional<CardLabels>();
    const QVariantList& r = rows->first();
    return std::optional<CardLabels>(
        CardLabels{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()});
}

Result<QVariantList> CardStore::totals(const QString& workTable, const QString& num, int lastMonth,
                                       const QList<int>& columns)
{
    if (!db::ident::isPlainIdentifier(workTable))
        return noWorkTable();
    // An empty list would leave nothing between SELECT and FROM, which is no valid statement.
    if (columns.isEmpty())
        return QVariantList();
    QStringList sums;
    // B_ counts positions in the request and not work table columns: columns 4 and 1 become
    // SUM(C_4) AS B_0 and SUM(C_1) AS B_1. The caller reads the sums back in the order it asked
    // for.
    for (qsizetype k = 0; k < columns.size(); ++k)
        sums << u"SUM("_s + workColumn(columns[k]) + u") AS B_"_s + QString::number(k);
    QVariantList params;
    const QString from = personMonths(workTable, num, lastMonth, params);
    const Result<db::Rows> rows = m_db.rows(u"SELECT "_s + sums.join(u", "_s) + from, params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the card's totals"_s);
    // A SUM without GROUP BY gives one row even when no month matches, and its values are then
    // Null, so a person without rows yields Null sums and not an empty list.
    return rows->isEmpty() ? QVariantList() : rows->first();
}

db::SuiteRecordset CardStore::departments(const QString& category, const shell::AuthList& depts)
{
    return permittedDepartments(m_db, category, depts);
}

// Needs no work table, unlike persons(), and sorts by department first so that the people of one
// department stand together. COALESCE makes a Null flag count as not set; a plain comparison with
// 0 would drop those rows.
Result<QList<CardPerson>> CardStore::paidPersons(const QString& category, int month, const shell::AuthList& depts)
{
    const shell::BoundCondition allowed = depts.condition(shell::AuthColumn::WjDataDept);
    QVariantList params{category, month};
    params += allowed.values;
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.cDept_Num FROM WA_WjData "
                  "WHERE WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? "
                  "AND COALESCE(WA_WjData.bDCBZ, 0) = 0 AND COALESCE(WA_WjData.bTFBZ, 0) = 0"_s
                      + allowed.andClause() + u" ORDER BY WA_WjData.cDept_Num, WA_WjData.cPsn_Num"_s,
                  params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the paid persons of the month"_s);
    QList<CardPerson> out;
    for (const QVariantList& r : *rows)
        out.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

// Finds the name only if the person file and the month data agree on category, number and name. No
// month is asked for, so someone with rows in several months matches several times, and the limit
// of 1 keeps one of them.
Result<std::optional<QString>> CardStore::nameOfNumber(const QString& category, const QString& num,
                                                       const std::optional<QString>& deptPrefix,
                                                       const shell::AuthList& depts)
{
    QVariantList params{category, num};
    QString sql = u"SELECT WA_psn.cPsn_Name FROM WA_psn INNER JOIN WA_WjData "
                  "ON WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND WA_WjData.cPsn_Num = WA_psn.cPsn_Num "
                  "AND WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum "
                  "WHERE WA_WjData.cWjGradeNum = ? AND WA_psn.cPsn_Num = ?"_s;
    // The root's empty prefix holds every department.
    if (deptPrefix && !deptPrefix->isEmpty())
        sql += u" AND "_s + prefixTest(u"WA_psn.cDept_num"_s, *deptPrefix, params);
    // The rights clause is added after the prefix test, so its values must also be appended after
    // the prefix's two; swapping either pair would bind values to the wrong question marks.
    const shell::BoundCondition allowed = depts.condition(shell::AuthColumn::PsnDept);
    sql += allowed.andClause();
    params += allowed.values;
    const Result<db::Rows> rows = m_db.rows(m_db.dialect().limit(sql, 1), params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"looking for a person by number"_s);
    if (rows->isEmpty())
        return std::optional<QString>();
    return std::optional<QString>(rows->first().value(0).toString());
}

// Each optional filter adds its text and its value together, which keeps the binding order right
// for any combination. An absent name or number is not tested, but one that is present and empty
// still is; absent depts means no rights clause.
Result<QList<CardPerson>> CardStore::matches(const QString& category, int month, const std::optional<QString>& name,
                                             const std::optional<QString>& num,
                                             const std::optional<QString>& deptPrefix,
                                             const std::optional<shell::AuthList>& depts)
{
    QVariantList params{category, month};
    QString sql = u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.cDept_Num FROM WA_WjData "
                  "INNER JOIN WA_psn ON WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum "
                  "AND WA_WjData.cPsn_Num = WA_psn.cPsn_Num AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name "
                  "WHERE WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? "
                  "AND COALESCE(WA_WjData.bDCBZ, 0) = 0 AND COALESCE(WA_WjData.bTFBZ, 0) = 0"_s;
    if (name) {
        sql += u" AND WA_WjData.cPsn_Name = ?"_s;
        params << *name;
    }
    if (num) {
        sql += u" AND WA_WjData.cPsn_Num = ?"_s;
        params << *num;
    }
    if (deptPrefix && !deptPrefix->isEmpty())
        sql += u" AND "_s + prefixTest(u"WA_WjData.cDept_Num"_s, *deptPrefix, params);
    if (depts) {
        const shell::BoundCondition allowed = depts->condition(shell::AuthColumn::WjDataDept);
        sql += allowed.andClause();
        params += allowed.values;
    }
    // Two rows are enough to tell no match, one match and several apart, so a result of two means
    // at least two.
    const Result<db::Rows> rows =
        m_db.rows(m_db.dialect().limit(sql + u" ORDER BY WA_WjData.cPsn_Num"_s, 2), params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"checking the card's choice"_s);
    QList<CardPerson> out;
    for (const QVariantList& r : *rows)
        out.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

} // namespace wj::reports
