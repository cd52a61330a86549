/*
 * Holds the SQL behind the withholding report: the stored rows of WA_SDS and the payroll,
 * department and rate data around them. storedFrom writes one condition with its bound values, and
 * storedRows runs it twice, for the persons in order and for the sums. The row values follow
 * later, when a shown page makes ReportRows call rowsOf. For a build, payrollIncomes supplies the
 * incomes and insertRows stores the outcome in one transaction. The ReportRows handed out calls
 * back into this store, so the store must outlive it.
 */
#include "tax/withholdingstore.h"

#include "platform/core/log.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/identifiers.h"
#include "platform/db/statement.h"
#include "platform/db/statistics.h"
#include "platform/db/storedvalues.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "payroll/monthrows.h"
#include "tax/withholdingrows.h"

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;
using money::Decimal;

namespace {

// A null or unreadable value becomes a default Decimal. The local report depends on this: its
// insert leaves out the foreign amount columns, which rowOf reads all the same.
Decimal decimalOf(const QVariant& v)
{
    return Decimal::fromVariant(v).value_or(Decimal());
}

// Amounts go in as plain decimal text, as the rest of the module writes them.
QVariant amount(const Decimal& d)
{
    return d.toString();
}

} // namespace

namespace {

// rowOf reads these by position, 0 to 16. A new column belongs at the end, with its index added
// there; one put in between would shift each field behind it.
const QString kRowColumns =
    u"WA_SDS.cPsn_Num, WA_SDS.cPsn_Name, WA_SDS.iSD_month, WA_SDS.cSD_article, WA_SDS.yIncom_sum, "
    "WA_SDS.yOutlay, WA_SDS.yIncomForTax, WA_SDS.iRate_tax, WA_SDS.ySSKCS, WA_SDS.yTax, WA_SDS.cMoney_name, "
    "WA_SDS.yIncom_sum_WB, WA_SDS.iRate_WB, WA_SDS.yTax_WB, WA_SDS.cEndTax_num, WA_SDS.dDate_tax, "
    "WA_SDS.cRemark"_s;

WithholdingRow rowOf(const db::RowReader& r)
{
    WithholdingRow w;
    w.person = r.value(0).toString();
    w.name = r.value(1).toString();
    w.month = r.value(2).toInt();
    w.article = r.value(3).toString();
    w.income = decimalOf(r.value(4));
    w.outlay = decimalOf(r.value(5));
    w.taxable = decimalOf(r.value(6));
    w.rate = decimalOf(r.value(7));
    w.quick = decimalOf(r.value(8));
    w.tax = decimalOf(r.value(9));
    w.moneyName = r.value(10).toString();
    w.incomeWB = decimalOf(r.value(11));
    w.rateWB = decimalOf(r.value(12));
    w.taxWB = decimalOf(r.value(13));
    // Surrounding blanks are dropped from the tax number and the remark. The article above keeps
    // its own, including the one that the local report adds.
    w.endTaxNum = r.value(14).toString().trimmed();
    w.dateTax = db::storedDate(r.value(15));
    w.remark = r.value(16).toString().trimmed();
    return w;
}

// The amount columns summed by the report, each stored with four decimals: summed
// as whole ten-thousandths, exact on both backends (SQLite holds doubles).
const QString kSummed[] = {u"yIncom_sum"_s, u"yOutlay"_s, u"yIncomForTax"_s,
                           u"yTax"_s,       u"yIncom_sum_WB"_s, u"yTax_WB"_s};
// Goes with the factor 10000 in the sum query of storedRows. The two have to change together, or
// the sums are off by a power of ten.
constexpr int kSummedScale = 4;

} // namespace

// The text stays open inside the EXISTS subquery until the last line, so each condition added on
// the way applies to the same WA_psn entry. The values are bound by position: whatever adds a
// question mark must add its value at the same point.
Result<QString> WithholdingStore::storedFrom(const StoredRowsQuery& q, QVariantList* values)
{
    // The person's entries are asked about, not joined: a person entered twice
    // in the person file still has one row here.
    QString sql = u" FROM WA_SDS WHERE WA_SDS.iSD_month = ? AND WA_SDS.cWjGradeNum = ? AND EXISTS (SELECT 1 FROM "
                  "WA_psn WHERE WA_SDS.cPsn_Num = WA_psn.cPsn_Num AND WA_SDS.cPsn_Name = WA_psn.cPsn_Name AND "
                  "WA_SDS.cWjGradeNum = WA_psn.cWjGradeNum"_s;
    *values << q.month << q.grade;
    // wholeMonth skips the department list, the taxed flag and the filters. The rights further
    // down stay outside this block and apply in both cases.
    if (!q.wholeMonth) {
        // Persons of the category's departments that the suite knows. The few
        // codes are read first and bound: joined to the month's rows instead,
        // PostgreSQL misjudges the (number, name) join as one row and looks
        // each department up twice per person.
        const Result<QList<DepartmentEntry>> depts = departments(q.grade);
        if (!depts.ok())
            return depts.error();
        QStringList marks;
        for (const DepartmentEntry& d : *depts) {
            marks << u"?"_s;
            *values << d.code;
        }
        // A category without departments must match nobody. An empty IN () is an error in
        // PostgreSQL, so a condition that is never true takes its place.
        sql += marks.isEmpty() ? u" AND 1 = 0"_s : u" AND WA_psn.cDept_num IN ("_s + marks.join(u", "_s) + u')';
        // Some rows store -1 for a taxed person.
        sql += u" AND WA_psn.bTaxBz <> 0"_s;
        if (q.checkOnly)
            sql += u" AND WA_SDS.yIncom_sum > WA_SDS.yOutlay"_s;
        // The prefix is bound twice, once for its length and once for the comparison. "01" finds
        // the departments "01" and "0102", but not "101".
        if (q.deptPrefix) {
            // A prefix compared as text: no character of it is a wildcard.
            sql += u" AND substr(WA_psn.cDept_num, 1, length(?)) = ?"_s;
            *values << *q.deptPrefix << *q.deptPrefix;
        }
        // Compared for equality, so the wanted rate is first brought to two places.
        if (q.rate) {
            sql += u" AND WA_SDS.iRate_tax = ?"_s;
            *values << amount(q.rate->round(2));
        }
    }
    const shell::BoundCondition rights = q.rights.condition(shell::AuthColumn::PsnDept);
    sql += rights.andClause();
    *values += rights.values;
    // Closes the EXISTS opened at the top, so conditions must be added before this point.
    return QString(sql + u')');
}

// Reads just the numbers, names and sums now. The error of a page read later cannot be returned
// from here; rowsOf logs it.
Result<ReportRows> WithholdingStore::storedRows(const StoredRowsQuery& q)
{
    // Added to each sort key so that numbers sort by character code and not by the collation of
    // the database, which could order the same month differently on the two backends.
    const QString order = m_db.dialect().codePointOrder();
    QVariantList values;
    const Result<QString> where = storedFrom(q, &values);
    if (!where.ok())
        return where.error();
    const QString& from = *where;

    // The persons in the report's order: the rows themselves are read a page at
    // a time when shown.
    QString keys = u"SELECT WA_SDS.cPsn_Num, WA_SDS.cPsn_Name"_s + from;
    // The foreign report goes by department first. A person with entries in several departments is
    // placed by the lowest code: with "02" and "05" he stands under "02". The number then orders
    // the persons within a department.
    if (q.foreign)
        keys += u" ORDER BY (SELECT min(WA_psn.cDept_num"_s + order +
                u") FROM WA_psn WHERE WA_psn.cWjGradeNum = WA_SDS.cWjGradeNum AND WA_psn.cPsn_Num = "
                "WA_SDS.cPsn_Num AND WA_psn.cPsn_Name = WA_SDS.cPsn_Name)"_s +
                order + u", WA_SDS.cPsn_Num"_s + order;
    else
        // The stored row's number equals the person's by the join; ordered by it,
        // SQLite reads the month in its key's order and sorts nothing.
        keys += u" ORDER BY WA_SDS.cPsn_Num"_s + order;
    QStringList numbers;
    QStringList names;
    {
        db::RowReader r(m_db, keys, values);
        while (r.next()) {
            numbers << r.value(0).toString();
            names << r.value(1).toString();
        }
        // next() also ends the loop when reading breaks off. Without this check a partly read
        // month would pass for a shorter report.
        if (!r.error().isEmpty())
            return r.failure();
    }
    RowTotals totals;
    // Over no rows the sums would be null, so an empty report skips the query and keeps the totals
    // as they start out.
    if (!numbers.isEmpty()) {
        QStringList sums;
        for (const QString& column : kSummed)
            sums << u"sum(CAST(round(WA_SDS."_s + column + u" * 10000) AS BIGINT))"_s;
        // Uses the same condition and values as the list of persons, so the sums respect the same
        // filters and rights. A stored 1234.56 is summed as 12345600, and multiplying by 0.0001
        // below brings it back to 1234.56.
        db::RowReader r(m_db, u"SELECT "_s + sums.join(u", "_s) + from, values);
        // A sum without GROUP BY always answers with one row, so having none means a failure even
        // when the reader gives no reason.
        if (!r.next())
            return Error::database(r.error().isEmpty() ? u"no totals"_s : r.error());
        const Decimal unit = Decimal::fromUnscaled(1, kSummedScale);
        // Stands in the order of kSummed. A column added or moved there needs the same change here
        // and in the loop's count, or a sum ends up under another amount.
        Decimal* const targets[] = {&totals.income, &totals.outlay, &totals.taxable,
                                    &totals.tax,    &totals.incomeWB, &totals.taxWB};
        for (int i = 0; i < 6; ++i)
            *targets[i] = decimalOf(r.value(i)) * unit;
    }
    // Copied out of q because the lambda below runs when a page is first shown, long after the
    // caller's query object may be gone.
    const QString grade = q.grade;
    const int month = q.month;
    return ReportRows(std::move(numbers), std::move(names), totals,
                      [this, grade, month](const QStringList& persons) { return rowsOf(grade, month, persons); });
}

// Reads the full rows of one page. No rights are checked here: the numbers come from the list
// storedRows has already filtered. The order does not matter either, as ReportRows puts the rows
// in place by number.
QList<WithholdingRow> WithholdingStore::rowsOf(const QString& grade, int month, const QStringList& persons)
{
    QList<WithholdingRow> out;
    // No persons would make an empty IN (), so the query is not run at all.
    if (persons.isEmpty())
        return out;
    // Category and month come first because their question marks stand before the list of numbers.
    QVariantList values{grade, month};
    QStringList marks;
    for (const QString& p : persons) {
        marks << u"?"_s;
        values << p;
    }
    db::RowReader r(m_db,
                    u"SELECT "_s + kRowColumns + u" FROM WA_SDS WHERE WA_SDS.cWjGradeNum = ? AND "
                                                   "WA_SDS.iSD_month = ? AND WA_SDS.cPsn_Num IN ("_s +
                        marks.join(u", "_s) + u')',
                    values);
    out.reserve(persons.size());
    while (r.next())
        out.append(rowOf(r));
    // The rows read before the failure are still returned. ReportRows shows the remaining persons
    // with number and name alone.
    if (!r.error().isEmpty())
        qCWarning(lcTax) << "withholding report rows not read:" << r.error();
    return out;
}

// Leaves out the person, department and rights conditions of storedFrom on purpose for its caller:
// rows hidden from this operator still answer true, and calc then does not build over them.
Result<bool> WithholdingStore::hasMonthRows(const QString& grade, int month)
{
    return m_db.exists(u"SELECT cPsn_Num FROM WA_SDS WHERE iSD_month = ? AND cWjGradeNum = ?"_s, {month, grade});
}

// The item must be listed for the category and also exist as a column of WA_WjData, since a query
// naming a missing column would fail as a whole. A failed look at the list counts as not having
// the item.
bool WithholdingStore::categoryHasItem(const QString& grade, int itemId)
{
    const Result<bool> listed = m_db.exists(
        u"SELECT iWjItem_id FROM WA_WjItem WHERE iWjItem_id = ? AND cWjGradeNum = ?"_s, {itemId, grade});
    return answerOr(listed, false, lcTax(), u"category item"_s) &&
           m_db.columnExists(u"WA_WjData"_s, db::ident::itemColumn(itemId));
}

// Gives one entry per payroll row of a taxed person, with the signed items already added up. The
// item columns vary by category, so the select list is put together here, with signs running
// parallel to columns.
Result<QList<PayrollIncome>> WithholdingStore::payrollIncomes(const IncomeColumns& c)
{
    // Added columns and subtracted ones; an item the category lacks counts as 0.
    QList<int> plus;
    QList<int> minus;
    // With item 3 at 9000, item 6 at 200, item 4 at 0.80 and item 5 at 0.50, both flags set give
    // 9000 + 200 + 0.80 - 0.50 = 9200.30. Any other item counts alone.
    if (c.itemId != 3) {
        plus << c.itemId;
    } else {
        plus << 3;
        if (c.withholds)
            plus << 6;
        if (c.smallChange) {
            plus << 4;
            minus << 5;
        }
    }
    QStringList columns;
    QList<int> signs;
    // An id of 0 or less names no item and is skipped before the database is asked. If no column
    // remains, the persons are still listed, with nothing added to their amounts.
    for (int id : plus)
        if (id > 0 && categoryHasItem(c.grade, id)) {
            columns << u"WA_WjData."_s + db::ident::itemColumn(id);
            signs << 1;
        }
    for (int id : minus)
        if (categoryHasItem(c.grade, id)) {
            columns << u"WA_WjData."_s + db::ident::itemColumn(id);
            signs << -1;
        }
    // A person entered twice in the person file is one person with one tax row:
    // his entries count together, as in the calculation.
    QString sql = u"SELECT cPsn_Num, cPsn_Name, flags"_s;
    // The outer query names the items c0, c1 and so on, the aliases that the inner one gives them
    // below.
    for (qsizetype i = 0; i < columns.size(); ++i)
        sql += u", c"_s + QString::number(i);
    // The flags are worked out in an inner query because a WHERE cannot use an alias of its own
    // select list. The outer flags > 0 then drops untaxed persons, and those without an entry in
    // WA_psn, whose flags are null.
    sql += u" FROM (SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, (SELECT "_s + payroll::personTaxFlags() +
           u" FROM WA_psn WHERE WA_psn.cWjGradeNum = WA_WjData.cWjGradeNum AND WA_psn.cPsn_Num = "
           "WA_WjData.cPsn_Num AND WA_psn.cPsn_Name = WA_WjData.cPsn_Name) AS flags"_s;
    for (qsizetype i = 0; i < columns.size(); ++i)
        sql += u", "_s + columns[i] + u" AS c"_s + QString::number(i);
    // A null in either mark counts as 0 and keeps the person. activeBy applies the same two
    // conditions, so locating a person and building the report agree on them.
    sql += u" FROM WA_WjData WHERE WA_WjData.iMonth = ? AND COALESCE(WA_WjData.bTFBZ, 0) = 0 "
           "AND COALESCE(WA_WjData.bDCBZ, 0) = 0 "
           "AND WA_WjData.cWjGradeNum = ?) m WHERE flags > 0 ORDER BY cPsn_Num"_s +
           m_db.dialect().codePointOrder();
    // Read forward row by row: no copy of the month as a recordset first.
    db::RowReader r(m_db, sql, {c.month, c.grade});
    // Catches a query that could not start; the check after the loop catches one that broke off
    // between rows.
    if (!r.error().isEmpty())
        return r.failure();
    QList<PayrollIncome> out;
    while (r.next()) {
        PayrollIncome p;
        p.person = r.value(0).toString();
        p.name = r.value(1).toString();
        // Bit 2 of the flags picks the foreign rule for the person: 3 & 2 is 2 and gives true, 1 &
        // 2 is 0 and gives false.
        p.foreignFlag = (r.value(2).toInt() & 2) != 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            // Number, name and flags take positions 0 to 2, so c0 is read at 3 and c1 at 4.
            const Decimal v = decimalOf(r.value(3 + static_cast<int>(i)));
            p.amount = signs[i] > 0 ? p.amount + v : p.amount - v;
        }
        out.append(std::move(p));
    }
    if (!r.error().isEmpty())
        return r.failure();
    return out;
}

// Has three outcomes: an error, an item not marked as existing when the table has no such entry,
// or the entry's settings. The second is not an error, and build then sets no limit on the length
// of the tax.
Result<WithholdingItem> WithholdingStore::withholdingItem()
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iSetWjItemLenth, iDecimal FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {u"代扣税"_s});
    if (!rows.ok())
        return rows.error();
    WithholdingItem item;
    if (rows->isEmpty())
        return item;
    const QVariantList& r = rows->first();
    item.exists = true;
    item.length = r.value(0).toInt();
    // Decimals that were never set count as 2, whereas a null length becomes 0, which build takes
    // as no limit.
    item.decimals = r.value(1).isNull() ? 2 : r.value(1).toInt();
    return item;
}

// Stores the whole month or nothing. Half a month left behind would look like a finished report to
// calc, which does not build where rows exist.
Status WithholdingStore::insertRows(const QString& grade, int accYear, int period, const QList<WithholdingRow>& rows,
                                    bool foreign)
{
    using Kind = db::BulkColumn::Kind;
    // The values of each row below are added in exactly this order, with the four foreign columns
    // last in both places. Change the two lists together.
    QList<db::BulkColumn> columns{{u"cWjGradeNum"_s, Kind::Text},  {u"cPsn_Num"_s, Kind::Text},
                                  {u"cPsn_Name"_s, Kind::Text},    {u"iYear"_s, Kind::Number},
                                  {u"iSD_month"_s, Kind::Number},  {u"iAccMonth"_s, Kind::Number},
                                  {u"cSD_article"_s, Kind::Text},  {u"yIncom_sum"_s, Kind::Number},
                                  {u"yOutlay"_s, Kind::Number},    {u"yIncomForTax"_s, Kind::Number},
                                  {u"iRate_tax"_s, Kind::Number},  {u"ySSKCS"_s, Kind::Number},
                                  {u"yTax"_s, Kind::Number}};
    if (foreign)
        columns << db::BulkColumn{u"cMoney_name"_s, Kind::Text} << db::BulkColumn{u"yIncom_sum_WB"_s, Kind::Number}
                << db::BulkColumn{u"iRate_WB"_s, Kind::Number} << db::BulkColumn{u"yTax_WB"_s, Kind::Number};
    const Status done = db::withTransaction(m_db, [&]() -> Status {
        db::BulkInsert insert(m_db, u"WA_SDS"_s, columns);
        if (!insert.isValid())
            return insert.failure();
        QVariantList v;
        for (const WithholdingRow& w : rows) {
            v.clear();
            v << grade << w.person << w.name << accYear << w.month << period << w.article << amount(w.income)
              << amount(w.outlay) << amount(w.taxable) << amount(w.rate) << amount(w.quick) << amount(w.tax);
            if (foreign)
                v << w.moneyName << amount(w.incomeWB) << amount(w.rateWB) << amount(w.taxWB);
            // Returning the failure from inside the lambda is what tells withTransaction that the
            // month must not be kept.
            if (const db::ExecResult r = insert.add(v); !r)
                return r.failure();
        }
        // Has to be the last step inside the transaction, as its status decides whether the insert
        // as a whole succeeded.
        return insert.finish();
    });
    if (!done.ok())
        return done;
    // A month's report changes the table's size by orders: without fresh
    // statistics PostgreSQL joins the stored rows as if there were none, row
    // by row (seconds at 100,000 persons).
    db::analyseAfterWrite(m_db, {u"WA_SDS"_s}, rows.size());
    return {};
}

// Takes the rows of the whole category, whatever the operator may see. The tax number, tax date
// and remark typed into them are in the same rows and go with them; a later build does not bring
// them back.
Status WithholdingStore::deleteMonth(const QString& grade, int month)
{
    return m_db.execute(u"DELETE FROM WA_SDS WHERE iSD_month = ? AND cWjGradeNum = ?"_s, {month, grade});
}

// Writes one typed cell straight to the stored row, found by person, month and category.
Status WithholdingStore::updateTyped(const QString& grade, int month, const QString& person,
                                     TypedColumn column, const QVariant& value)
{
    QString name;
    // The column name becomes part of the SQL text, so it is taken from these fixed names, while
    // the typed value itself is bound.
    switch (column) {
    case TypedColumn::EndTaxNum:
        name = u"cEndTax_num"_s;
        break;
    case TypedColumn::DateTax:
        name = u"dDate_tax"_s;
        break;
    case TypedColumn::Remark:
        name = u"cRemark"_s;
        break;
    }
    return m_db.execute(
        u"UPDATE WA_SDS SET "_s + name + u" = ? WHERE cPsn_Num = ? AND iSD_month = ? AND cWjGradeNum = ?"_s,
        {value, person, month, grade});
}

Status WithholdingStore::markPreparer(const QString& grade)
{
    return m_db.execute(u"UPDATE WA_SDS_p SET cUser_num = ? WHERE cWjGradeNum = ?"_s, {u"0"_s, grade});
}

// Keeps a failed read apart from an unknown code: the first is an error, the second an empty
// optional. calc shows an empty name for both, but logs the first.
Result<std::optional<QString>> WithholdingStore::departmentName(const QString& code)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT cDepCode, cDepName FROM Department WHERE cDepCode = ?"_s, {code});
    if (!rows.ok())
        return rows.error();
    if (rows->isEmpty())
        return std::optional<QString>();
    return std::optional<QString>(rows->first().value(1).toString());
}

// The inner join drops codes that the category lists but Department does not know. As storedFrom
// takes its list from here, persons of such departments are missing from the report unless
// wholeMonth is set.
Result<QList<DepartmentEntry>> WithholdingStore::departments(const QString& grade)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT Department.cDepCode, Department.cDepName FROM WA_Dept INNER JOIN Department "
        "ON WA_Dept.cDept_Num = Department.cDepCode WHERE WA_Dept.cWjGradeNum = ? ORDER BY Department.cDepCode"_s +
            m_db.dialect().codePointOrder(),
        {grade});
    if (!rows.ok())
        return rows.error();
    QList<DepartmentEntry> out;
    for (const QVariantList& r : *rows)
        out.append({r[0].toString(), r[1].toString()});
    return out;
}

// Keeps the order of the brackets and any rate that occurs twice. A null rate becomes a default
// Decimal and is not left out.
Result<QList<Decimal>> WithholdingStore::bracketRates(const QString& grade)
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT iSL FROM WA_SDS_SL WHERE cWjGradeNum = ? ORDER BY iSL_id"_s, {grade});
    if (!rows.ok())
        return rows.error();
    QList<Decimal> out;
    for (const QVariantList& r : *rows)
        out.append(decimalOf(r[0]));
    return out;
}

Result<QStringList> WithholdingStore::activeNumbers(const QString& grade, int month, const QString& number)
{
    return activeBy(u"cPsn_Num"_s, grade, month, number);
}

Result<QStringList> WithholdingStore::activeNumbersByName(const QString& grade, int month, const QString& name)
{
    return activeBy(u"cPsn_Name"_s, grade, month, name);
}

// The column name goes into the SQL text, so it must never come from input; the value is bound.
// The person's tax flags are not asked about, so someone on the payroll without a report row is
// found here too. One name may give several numbers.
Result<QStringList> WithholdingStore::activeBy(const QString& column, const QString& grade, int month,
                                               const QString& value)
{
    // column is one of the two fixed names above.
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT WA_WjData.cPsn_Num FROM WA_WjData WHERE WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = ? "
        "AND COALESCE(WA_WjData.bDCBZ, 0) = 0 AND COALESCE(WA_WjData.bTFBZ, 0) = 0 AND WA_WjData."_s +
            column + u" = ?"_s,
        {grade, month, value});
    if (!rows.ok())
        return rows.error();
    QStringList out;
    for (const QVariantList& r : *rows)
        out << r[0].toString();
    return out;
}

} // namespace wj::tax
