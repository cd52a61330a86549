/*
 * Reads and writes the declaration's options and column list, tells whether a month has data, and
 * builds the report with one statement. build() assembles that statement from text, so column
 * names come from the lists in this file or from db::ident, and the variable values are bound. Its
 * placeholders are positional: each piece of SQL that adds a ? is paired with an append to the
 * value list, and the two orders have to stay the same. Both saves run in a transaction.
 */
#include "tax/declarationstore.h"

#include "items/itemrules.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QSet>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

namespace {

// Amounts that add up over months and over persons. iRate_tax is not among them: build() takes its
// greatest value, since adding rates means nothing.
const QStringList kSums = {u"yIncom_sum"_s, u"yOutlay"_s, u"yIncomForTax"_s, u"yTax"_s};

// A payroll row neither stopped nor transferred, an empty flag counting as
// clear. Written without COALESCE so that PostgreSQL reckons from the flags'
// statistics how many rows pass: taking a function's result at half a percent
// of a year's rows, it reckoned the persons at thirty and walked the tax sums
// once per person.
QString activeFlags(const QString& table)
{
    // Without a table name the columns stay unqualified, as in the pay part of build(), which
    // reads one table. Each OR has its own brackets, so the text can be joined to other conditions
    // with AND.
    const QString t = table.isEmpty() ? QString() : table + u'.';
    return u"("_s + t + u"bTFBZ = 0 OR "_s + t + u"bTFBZ IS NULL) AND ("_s + t + u"bDCBZ = 0 OR "_s + t
           + u"bDCBZ IS NULL)"_s;
}

Result<QString> optionText(db::SuiteDatabase& db, const QString& column, const QString& name)
{
    // column comes from the two callers' fixed names.
    const Result<db::Rows> rows =
        db.rows(u"SELECT "_s + column + u" FROM AccInformation WHERE cSysID = 'WA' AND cName = ?"_s, {name});
    if (!rows.ok())
        return rows.error();
    // A missing option is an error and not empty text, so callers can tell it from one stored
    // empty.
    if (rows->isEmpty())
        return Error::noRow(name);
    return rows->first().value(0).toString();
}

Result<QList<std::pair<int, QString>>> idNamePairs(db::SuiteDatabase& db, const QString& sql)
{
    const Result<db::Rows> rows = db.rows(sql);
    if (!rows.ok())
        return rows.error();
    QList<std::pair<int, QString>> out;
    for (const QVariantList& r : *rows)
        out.append({r.value(0).toInt(), r.value(1).toString()});
    return out;
}

} // namespace

const QStringList& DeclarationStore::resultColumns()
{
    // build() accepts a fixed column only when it is in this list and writes the name from here
    // into its SQL.
    static const QStringList columns = {
        u"cWjGradeNum"_s, u"cPsn_Num"_s,   u"cPsn_Name"_s, u"iYear"_s,        u"cPsnGrd"_s, u"cDepName"_s,
        u"cBank_Name"_s,  u"yIncom_sum"_s, u"yOutlay"_s,   u"yIncomForTax"_s, u"yTax"_s,    u"iRate_tax"_s,
        u"dInTime"_s,     u"cMemo"_s,      u"dWjTFTime"_s, u"caccount"_s,
    };
    return columns;
}

const QStringList& DeclarationStore::taxAmountColumns()
{
    static const QStringList columns = {u"yIncom_sum"_s, u"yOutlay"_s, u"iRate_tax"_s, u"yIncomForTax"_s,
                                        u"yTax"_s};
    return columns;
}

// The returned text holds one ?, for which the caller must bind one value. Rounding first lets a
// sum pass that misses the threshold only beyond the kept decimals.
QString DeclarationStore::reachesThreshold(const db::SuiteDatabase& db, const QString& sum)
{
    // As many decimals as a number item holds; tax amounts have two.
    return db.dialect().roundAmount(sum, items::kMostItemDecimals) + u" >= ?"_s;
}

Result<QString> DeclarationStore::GetPaySetText(const QString& name)
{
    return optionText(m_db, u"cValue"_s, name);
}

Result<QString> DeclarationStore::GetRateName(const QString& name)
{
    return optionText(m_db, u"cDefault"_s, name);
}

Status DeclarationStore::saveSettings(const QList<OptionWrite>& options, const QList<AmountColumn>& columns)
{
    // Options and report columns change together: a failure returned from the lambda ends the
    // transaction without a commit, so the key in cValue and the source in WA_RatePayItems cannot
    // drift apart.
    return db::withTransaction(m_db, [&]() -> Status {
        for (const OptionWrite& o : options) {
            const db::ExecResult r =
                o.position ? m_db.execute(u"UPDATE AccInformation SET cValue = ?, cDefault = ? "
                                          "WHERE cSysID = 'WA' AND cName = ?"_s,
                                          {o.value, *o.position, o.name})
                           : m_db.execute(
                                 u"UPDATE AccInformation SET cValue = ? WHERE cSysID = 'WA' AND cName = ?"_s,
                                 {o.value, o.name});
            if (!r)
                return r.failure();
        }
        for (const AmountColumn& c : columns)
            if (const db::ExecResult r = m_db.execute(
                    u"UPDATE WA_RatePayItems SET RateTable = ?, RateField = ? WHERE RateName = ?"_s,
                    {c.table, c.field, c.rateName});
                !r)
                return r.failure();
        return {};
    });
}

Result<QList<RatePayItem>> DeclarationStore::ratePayItems()
{
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT RateID, RateName, RateTable, RateField, RateIsSum, RateAlign, RateCheck "
                  "FROM WA_RatePayItems ORDER BY RateID"_s);
    if (!rows.ok())
        return rows.error();
    QList<RatePayItem> items;
    for (const QVariantList& r : *rows)
        items.append({r.value(0).toInt(), r.value(1).toString().trimmed(), r.value(2).toString().trimmed(),
                      r.value(3).toString().trimmed(), r.value(4).toString().trimmed(),
                      r.value(5).toString().trimmed(), r.value(6).toString().trimmed()});
    return items;
}

Status DeclarationStore::saveItemRows(const QList<RatePayItem>& rows)
{
    return db::withTransaction(m_db, [&]() -> Status {
        // Rows 1 to 3 survive, so the rows passed in need ids from 4 on; RatePayColumns::save()
        // counts them that way. An empty list removes all but those three.
        if (const db::ExecResult r =
                m_db.execute(u"DELETE FROM WA_RatePayItems WHERE RateID NOT IN (1, 2, 3)"_s);
            !r)
            return r.failure();
        for (const RatePayItem& row : rows) {
            if (const db::ExecResult r =
                    m_db.execute(u"INSERT INTO WA_RatePayItems (RateID, RateName, RateTable, RateField, "
                                 u"RateIsSum, RateAlign, "
                                 "RateDefault, RateCheck) VALUES (?, ?, ?, ?, ?, ?, '0', '1')"_s,
                                 {row.rateId, row.name, row.table, row.field, row.isSum, row.align});
                !r)
                return r.failure();
        }
        return {};
    });
}

Result<QList<std::pair<int, QString>>> DeclarationStore::personnelFields()
{
    return idNamePairs(m_db, u"SELECT iNum, cMsgName FROM WA_PsnMsg ORDER BY iNum"_s);
}

Result<QList<std::pair<int, QString>>> DeclarationStore::numberItems()
{
    // Sorted, because RatePaySettings stores a position in the list these rows help make up; an
    // unsorted result could make it point at another item.
    return idNamePairs(m_db, u"SELECT iWjItem_id, cSetWjItemName FROM WA_WjtblSet WHERE iSetWjItemStyle = 0 "
                             "ORDER BY iWjItem_id"_s);
}

Result<bool> DeclarationStore::monthHasData(const QString& grade, int month)
{
    // Some rows store -1 for a taxed person.
    const Result<bool> taxRows = m_db.exists(
        u"SELECT WA_SDS.cPsn_Num FROM WA_SDS INNER JOIN WA_psn ON WA_SDS.cPsn_Num = WA_psn.cPsn_Num "
        "AND WA_SDS.cPsn_Name = WA_psn.cPsn_Name AND WA_SDS.cWjGradeNum = WA_psn.cWjGradeNum "
        "INNER JOIN WA_Dept ON WA_psn.cWjGradeNum = WA_Dept.cWjGradeNum AND WA_psn.cDept_num = "
        "WA_Dept.cDept_Num "
        "INNER JOIN Department ON WA_Dept.cDept_Num = Department.cDepCode "
        "WHERE WA_SDS.iSD_month = ? AND WA_SDS.cWjGradeNum = ? AND WA_psn.bTaxBz <> 0"_s,
        {month, grade});
    // An error or a hit ends the search. Payroll rows are asked for only when the month has no tax
    // rows.
    if (!taxRows.ok() || *taxRows)
        return taxRows;
    return m_db.exists(
        u"SELECT WA_WjData.cPsn_Num FROM WA_WjData INNER JOIN WA_psn ON WA_WjData.cPsn_Num = WA_psn.cPsn_Num "
        "AND WA_WjData.cPsn_Name = WA_psn.cPsn_Name AND WA_WjData.cWjGradeNum = WA_psn.cWjGradeNum "
        "WHERE WA_WjData.iMonth = ? AND WA_WjData.cWjGradeNum = ? AND WA_psn.bTaxBz <> 0 AND "_s
            + activeFlags(u"WA_WjData"_s),
        {month, grade});
}

Result<DeclarationRows> DeclarationStore::build(const DeclarationQuery& q)
{
    // The payroll items the build sums: every item column asked for, and the filter's.
    QList<int> items;
    // Each item is taken once however many values ask for it, since a second column with the same
    // alias would make the name ambiguous. Numbers of 0 or less are left out.
    for (const DeclarationValue& v : q.values)
        if (v.kind == DeclarationValue::Kind::ItemSum && v.number > 0 && !items.contains(v.number))
            items.append(v.number);
    // A tax column takes precedence as filter; the item is added here only when there is none,
    // because its sum must exist in pay to be compared.
    if (q.filterTaxColumn.isEmpty() && q.filterItemId > 0 && !items.contains(q.filterItemId))
        items.append(q.filterItemId);
    QSet<int> present;
    // An item may be asked for without having a column in WA_WjData. Naming that column would fail
    // the whole statement, so such an item becomes NULL below.
    for (int id : std::as_const(items))
        if (m_db.columnExists(u"WA_WjData"_s, db::ident::itemColumn(id)))
            present.insert(id);
    const auto itemAlias = [](int id) -> QString {
        return u"i_"_s + QString::number(id);
    };

    QVariantList values;
    // The person's active payroll rows of the range, and his tax rows of the range,
    // each summed once. The tax sums are materialised, so that a planner without hash
    // joins indexes one side rather than scanning it per row of the other.
    QString pay = u"pay AS (SELECT cPsn_Num, MAX(iMonth) AS m"_s;
    // Item 3 adds ", SUM(F_3) AS i_3". The greatest month, m, stands beside the sums to pick the
    // person's latest row further down.
    for (int id : std::as_const(items))
        if (present.contains(id))
            pay += u", SUM("_s + db::ident::itemColumn(id) + u") AS "_s + itemAlias(id);
    pay += u" FROM WA_WjData WHERE cWjGradeNum = ? AND "_s + activeFlags({})
           + u" AND iMonth >= ? AND iMonth <= ? GROUP BY cPsn_Num)"_s;
    QString tax = u"tax AS MATERIALIZED (SELECT cPsn_Num"_s;
    for (const QString& c : kSums)
        tax += u", SUM("_s + c + u") AS "_s + c;
    tax += u", MAX(iRate_tax) AS iRate_tax FROM WA_SDS "
           "WHERE cWjGradeNum = ? AND iSD_month >= ? AND iSD_month <= ? GROUP BY cPsn_Num)"_s;
    values << q.grade << q.beginMonth << q.endMonth << q.grade << q.beginMonth << q.endMonth;

    QStringList psnFields;
    for (const DeclarationValue& v : q.values)
        if (v.kind == DeclarationValue::Kind::PsnField && v.number > 0) {
            const QString col = db::ident::extraFieldColumn(v.number);
            if (!psnFields.contains(col) && m_db.columnExists(u"WA_psn"_s, col))
                psnFields.append(col);
        }

    // A person entered twice in the person file is one row with his sums counted
    // once: his taxed entries are grouped, each column taking its greatest value.
    QString psn = u"psn AS MATERIALIZED (SELECT cPsn_Num, MAX(i_id) AS i_id, MAX(dInTime) AS dInTime, "
                  "MAX(cMemo) AS cMemo, MAX(dWjTFTime) AS dWjTFTime, MAX(cAccount) AS cAccount"_s;
    for (const QString& col : std::as_const(psnFields))
        psn += u", MAX("_s + col + u") AS "_s + col;
    psn += u" FROM WA_psn WHERE cWjGradeNum = ? AND bTaxBz <> 0 GROUP BY cPsn_Num)"_s;
    values << q.grade;

    // The latest active row gives name, year, department and person category.
    QString p =
        u"p AS MATERIALIZED (SELECT WA_WjData.cWjGradeNum, pay.cPsn_Num, WA_WjData.cPsn_Name, "
        "WA_WjData.iYear, WA_grade.cPsnGrd, Department.cDepName, WA_BankName.cBank_Name, WA_psn.dInTime, "
        "WA_psn.cMemo, WA_psn.dWjTFTime, WA_psn.cAccount AS caccount, tax.yIncom_sum, tax.yOutlay, "
        "tax.yIncomForTax, tax.yTax, tax.iRate_tax"_s;
    // The joins below are tied by the WHERE clause and so act as inner joins: a person needs tax
    // rows, active payroll rows and a taxed entry in the person file to appear. A missing bank
    // name does not drop him.
    for (const QString& col : std::as_const(psnFields))
        p += u", WA_psn."_s + col;
    // The NULL keeps the alias alive for a missing item, so the outer SELECT can name i_3 either
    // way.
    for (int id : std::as_const(items))
        p += present.contains(id) ? u", pay."_s + itemAlias(id) : u", NULL AS "_s + itemAlias(id);
    // Joined in this order as written: a planner without statistics might otherwise
    // walk every payroll row of the category and look the persons up from there.
    p += u" FROM tax CROSS JOIN pay CROSS JOIN WA_WjData CROSS JOIN psn AS WA_psn CROSS JOIN Department "
         "CROSS JOIN WA_grade LEFT JOIN WA_BankName ON WA_BankName.i_id = WA_psn.i_id "
         "WHERE pay.cPsn_Num = tax.cPsn_Num AND WA_WjData.cWjGradeNum = ? AND WA_WjData.iMonth = pay.m "
         "AND WA_WjData.cPsn_Num = pay.cPsn_Num "
         "AND "_s + activeFlags(u"WA_WjData"_s) + u" AND WA_psn.cPsn_Num = pay.cPsn_Num "
         "AND WA_WjData.cDept_Num = Department.cDepCode AND WA_WjData.iPsnGrd_id = WA_grade.iPsnGrd_id"_s;
    values << q.grade;
    const shell::BoundCondition rights = q.departments.condition(shell::AuthColumn::WjDataDept);
    p += rights.andClause();
    values += rights.values;
    if (!q.filterTaxColumn.isEmpty()) {
        if (!taxAmountColumns().contains(q.filterTaxColumn))
            return Error::invalid(u"unknown tax amount"_s, q.filterTaxColumn);
        p += u" AND "_s + reachesThreshold(m_db, u"tax."_s + q.filterTaxColumn);
    } else if (present.contains(q.filterItemId)) {
        p += u" AND "_s + reachesThreshold(m_db, u"pay."_s + itemAlias(q.filterItemId));
    } else {
        // An item without a column lets no person through. The condition still carries a ?,
        // because the threshold is bound after all three branches.
        p += u" AND 1 = 0 AND 0 >= ?"_s; // a Null sum never reaches the threshold
    }
    p += u")"_s;
    values << q.threshold;

    // k is 0 for persons and 1 for the total, and sortnum orders the persons. Both lead the
    // columns and are cut off after reading.
    QStringList personCols{u"0 AS k"_s, u"cPsn_Num AS sortnum"_s};
    QStringList totalCols{u"1"_s, u"NULL"_s};
    int n = 0;
    for (const DeclarationValue& v : q.values) {
        // Numbered aliases keep the names apart when the same column is asked for twice: the first
        // value is v0, the second v1.
        const QString alias = u" AS v"_s + QString::number(n++);
        switch (v.kind) {
        case DeclarationValue::Kind::Fixed: {
            const qsizetype at = resultColumns().indexOf(v.fixed);
            if (at < 0)
                return Error::invalid(u"unknown result column"_s, v.fixed);
            const QString col = resultColumns().at(at);
            personCols << col + alias;
            // The total row mirrors the person columns one for one, as UNION ALL needs: sums are
            // added, the rate takes its maximum, and the person number makes room for the label
            // 合计.
            if (kSums.contains(col))
                totalCols << u"SUM("_s + col + u')' + alias;
            else if (col == u"iRate_tax"_s)
                totalCols << u"MAX(iRate_tax)"_s + alias;
            else if (col == u"cPsn_Num"_s)
                totalCols << u"'合计'"_s + alias;
            else if (col == u"cWjGradeNum"_s || col == u"cPsn_Name"_s)
                totalCols << u"''"_s + alias;
            else
                totalCols << u"NULL"_s + alias;
            break;
        }
        case DeclarationValue::Kind::ItemSum:
            // The alias exists in p only for numbers above 0, so a value of this kind must carry
            // one.
            personCols << itemAlias(v.number) + alias;
            totalCols << u"SUM("_s + itemAlias(v.number) + u')' + alias;
            break;
        case DeclarationValue::Kind::PsnField: {
            const QString col = db::ident::extraFieldColumn(v.number);
            personCols << (psnFields.contains(col) ? col : u"NULL"_s) + alias;
            totalCols << u"NULL"_s + alias;
            break;
        }
        case DeclarationValue::Kind::Empty:
            personCols << u"NULL"_s + alias;
            totalCols << u"NULL"_s + alias;
            break;
        }
    }
    // The total is formed from p itself, so it covers exactly the persons that passed the rights
    // and the threshold. An aggregate without GROUP BY gives one row even when p is empty.
    const QString sql = u"WITH "_s + pay + u", "_s + tax + u", "_s + psn + u", "_s + p + u" SELECT * FROM (SELECT "_s +
                        personCols.join(u", "_s) + u" FROM p UNION ALL SELECT "_s + totalCols.join(u", "_s) +
                        u" FROM p) u ORDER BY k, sortnum"_s + m_db.dialect().codePointOrder();
    // Twelve months of a large category group about a million payroll rows; with
    // PostgreSQL's default working memory that grouping spills to disk (100,000
    // persons: 5.6 s against 4.3 s). The setting ends with this transaction.
    const auto read = [&]() -> Result<db::Rows> {
        if (!m_db.isSqlite())
            if (const db::ExecResult r = m_db.execute(u"SET LOCAL work_mem = '64MB'"_s); !r)
                return r.failure();
        return m_db.rows(sql, values);
    };
    // SET LOCAL has effect only inside a transaction, so PostgreSQL reads in one; SQLite has no
    // such setting and reads directly.
    const Result<db::Rows> rows = m_db.isSqlite() ? read() : db::withTransaction(m_db, read);
    if (!rows.ok())
        return rows.error();
    DeclarationRows out;
    for (const QVariantList& r : *rows) {
        // Drops k and sortnum, so that cell i belongs to q.values[i].
        QVariantList cells = r.mid(2);
        if (r.value(0).toInt() == 1) {
            // Persons come first through the sort on k, so an empty list here means there are
            // none, and the total of nothing is not handed over.
            if (!out.persons.isEmpty())
                out.totals = std::move(cells);
        } else {
            out.persons.append(std::move(cells));
        }
    }
    return out;
}

} // namespace wj::tax
