/*
 * Builds the statement behind the income declaration from the query's settings and turns its rows
 * into records; two smaller look-ups serve the declaration's person locate. In records() the two
 * chosen amounts are first settled as SQL expressions, then the text is put together, and the
 * bound values are collected alongside it in the order of their placeholders. Conditions added at
 * the end must therefore add their values at the same time. Errors from the database are passed on
 * unchanged, so an empty list means that nobody matched.
 */
#include "tax/ratepayexportstore.h"

#include "platform/db/condition.h"
#include "platform/db/identifiers.h"
#include "platform/db/serverinfo.h"
#include "platform/db/suitedatabase.h"
#include "tax/declarationstore.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

namespace {

// The first column of the rows as texts.
Result<QStringList> firstColumn(const Result<db::Rows>& rows)
{
    // Keeps a failed query apart from one without rows: the error goes on to the caller, while no
    // rows give an empty list.
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QVariantList& r : *rows)
        out << r.value(0).toString();
    return out;
}

} // namespace

Result<QList<RatePayRecord>> RatePayExportStore::records(const RatePayExportQuery& q)
{
    // The payroll side of an amount: the item's column of the active rows, or
    // nothing when the amount is a tax-row sum or the column does not exist.
    const auto payrollColumn = [this](const DeclarationAmount& a) -> QString {
        // The cast gives the NULL a numeric type for SUM, and p1 and p2 stay in the statement
        // whichever source the amounts have. A missing item column thus gives a NULL sum, not a
        // failed statement.
        if (a.taxRow || a.itemId <= 0)
            return u"CAST(NULL AS numeric)"_s;
        const QString column = db::ident::itemColumn(a.itemId);
        return m_db.columnExists(u"WA_WjData"_s, column) ? column : u"CAST(NULL AS numeric)"_s;
    };
    // The amount in the result: the payroll sum, or the tax rows' sum of that
    // column (its highest value for the rate, as the report shows it).
    const auto amount = [](const DeclarationAmount& a, const QString& payrollSum) -> Result<QString> {
        if (!a.taxRow)
            return payrollSum;
        // A column name cannot be bound as a value and goes into the SQL text itself, so a name
        // outside the store's list is refused before any SQL is built.
        if (!DeclarationStore::taxAmountColumns().contains(a.column))
            return Error::invalid(u"unknown tax amount"_s, a.column);
        return QString(u"b."_s + a.column);
    };
    const Result<QString> one = amount(q.taxable, u"a.p1"_s);
    if (!one.ok())
        return one.error();
    const Result<QString> two = amount(q.tax, u"a.p2"_s);
    if (!two.ok())
        return two.error();

    // Payroll rows (a) and tax rows (b) are each reduced to one row per person before they are
    // joined. Joined directly, three payroll months and three tax rows would make nine rows and
    // triple both sums. The last month comes from the active rows, and the join to WA_WjData
    // repeats the active flags so that an inactive row of that month is not picked up. A NULL flag
    // counts as 0, that is, active.
    QString sql =
        u"WITH act AS (SELECT cPsn_Num, iMonth, "_s + payrollColumn(q.taxable) + u" AS p1, "_s +
        payrollColumn(q.tax) +
        u" AS p2 FROM WA_WjData WHERE cWjGradeNum = ? AND COALESCE(bTFBZ, 0) = 0 AND COALESCE(bDCBZ, 0) = 0"
        " AND iMonth >= ? AND iMonth <= ?),"
        " a AS (SELECT cPsn_Num, MAX(iMonth) AS lastMonth, SUM(p1) AS p1, SUM(p2) AS p2 FROM act GROUP BY "
        "cPsn_Num),"
        " b AS (SELECT cPsn_Num, SUM(yIncom_sum) AS yIncom_sum, SUM(yOutlay) AS yOutlay, SUM(yIncomForTax) "
        "AS "
        "yIncomForTax, SUM(yTax) AS yTax, MAX(iRate_tax) AS iRate_tax FROM WA_SDS WHERE cWjGradeNum = ? AND "
        "iSD_month >= ? AND iSD_month <= ? GROUP BY cPsn_Num)"
        " SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.iYear, b.yIncom_sum, "_s +
        *one + u", "_s + *two +
        u", b.yIncomForTax, b.yTax, b.yOutlay FROM a"
        " JOIN WA_WjData ON WA_WjData.cWjGradeNum = ? AND WA_WjData.cPsn_Num = a.cPsn_Num AND "
        "WA_WjData.iMonth = "
        "a.lastMonth AND COALESCE(WA_WjData.bTFBZ, 0) = 0 AND COALESCE(WA_WjData.bDCBZ, 0) = 0"
        " JOIN b ON b.cPsn_Num = a.cPsn_Num"
        " WHERE EXISTS (SELECT 1 FROM WA_psn WHERE WA_psn.cWjGradeNum = ? AND WA_psn.cPsn_Num = a.cPsn_Num"
        " AND WA_psn.bTaxBz <> 0) AND "_s +
        DeclarationStore::reachesThreshold(m_db, *one);
    // One value per placeholder, in text order: grade and months for act, the same for b, the
    // grade for the joined payroll row, the grade for the WA_psn check, and last the threshold. A
    // placeholder added above needs its value at the same position here.
    QVariantList values{q.grade, q.beginMonth, q.endMonth, q.grade, q.beginMonth, q.endMonth,
                        q.grade, q.grade,      q.threshold};
    // The rights come after the threshold in both the text and the values; the person's condition
    // follows them for the same reason.
    const shell::BoundCondition rights = q.departments.condition(shell::AuthColumn::WjDataDept);
    sql += rights.andClause();
    values += rights.values;
    if (!q.person.isEmpty()) {
        sql += u" AND a.cPsn_Num = ?"_s;
        values.append(q.person);
    }
    sql += u" ORDER BY a.cPsn_Num"_s;

    const Result<db::Rows> rows = m_db.rows(sql, values);
    if (!rows.ok())
        return rows.error();
    QList<RatePayRecord> out;
    out.reserve(rows->size());
    for (const QVariantList& r : *rows) {
        RatePayRecord rec;
        // The category is not among the selected columns, so it comes from the query. The other
        // fields are read by position and must follow the order of the SELECT list.
        rec.grade = q.grade;
        rec.person = r.value(0).toString();
        rec.name = r.value(1).toString();
        rec.year = r.value(2);
        rec.incomeSum = r.value(3);
        rec.taxable = r.value(4);
        rec.tax = r.value(5);
        rec.incomeForTax = r.value(6);
        rec.yTax = r.value(7);
        rec.outlay = r.value(8);
        out.append(std::move(rec));
    }
    return out;
}

Result<QDate> RatePayExportStore::serverDate()
{
    return db::serverDate(m_db);
}

Result<QStringList> RatePayExportStore::activeNumbersAnyMonth(const QString& grade, const QString& number)
{
    // A person can have an active row in several months; DISTINCT reduces them to one number.
    return firstColumn(m_db.rows(u"SELECT DISTINCT cPsn_Num FROM WA_WjData WHERE cWjGradeNum = ? "
                                 "AND COALESCE(bDCBZ, 0) = 0 AND COALESCE(bTFBZ, 0) = 0 "
                                 "AND cPsn_Num = ?"_s,
                                 {grade, number}));
}

Result<QStringList> RatePayExportStore::activeNumbersNameLike(const QString& grade, int month, const QString& name)
{
    // The SQL receives a single backslash as its escape character, the one the name's wildcards
    // are escaped with. A search for "5%" is bound as "%5\%%" and so finds names that contain
    // "5%".
    return firstColumn(m_db.rows(u"SELECT cPsn_Num FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ? "
                                 "AND COALESCE(bDCBZ, 0) = 0 AND COALESCE(bTFBZ, 0) = 0 "
                                 "AND cPsn_Name LIKE ? ESCAPE '\\' ORDER BY cPsn_Num"_s,
                                 {grade, month, QString(u'%' + db::likeLiteral(name) + u'%')}));
}

} // namespace wj::tax
