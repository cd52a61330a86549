/*
 * Turns field names of the tax mapping into checked SQL columns, and reads and writes the tables
 * behind the tax exports. fieldColumn is the gate: exportRecords puts a field into its SELECT only
 * as the column text that function returns, while grade, month and person numbers travel as bound
 * values. The names built by extraFields come from the same identifier helpers that fieldColumn
 * checks against. Database errors go back to the caller as Result or Status; no message is shown
 * here.
 */
#include "tax/persontaxstore.h"

#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QHash>

namespace wj::tax {

using namespace Qt::Literals::StringLiterals;

namespace {

// The fixed fields and where the export reads them. A name the person, the
// payroll row and the tax row share comes from the first of them that has it.
const QHash<QString, QString>& fixedColumns()
{
    // The prefixes are the table aliases of the joins in exportRecords, so an alias renamed there
    // must be renamed here too. Keys match case-sensitively: "cpsn_name" is found, "cPsn_Name" is
    // not.
    static const QHash<QString, QString> columns = {
        {u"yIncom_sum"_s, u"t2.yIncom_sum"_s},   {u"yOutlay"_s, u"t2.yOutlay"_s},
        {u"yIncomForTax"_s, u"t2.yIncomForTax"_s}, {u"iRate_tax"_s, u"t2.iRate_tax"_s},
        {u"ySSKCS"_s, u"t2.ySSKCS"_s},           {u"yTax"_s, u"t2.yTax"_s},
        {u"cpsn_name"_s, u"WA_psn.cPsn_Name"_s},      {u"cdept_num"_s, u"WA_psn.cDept_num"_s},
        {u"cdepname"_s, u"d.cDepName"_s},        {u"cPsnGrd"_s, u"g.cPsnGrd"_s},
        {u"dInTime"_s, u"WA_psn.dInTime"_s},          {u"dWjTFTime"_s, u"WA_psn.dWjTFTime"_s},
        {u"cMemo"_s, u"WA_psn.cMemo"_s},              {u"bForeign"_s, u"WA_psn.bForeign"_s},
        {u"bTaxBz"_s, u"WA_psn.bTaxBz"_s},            {u"cbank_name"_s, u"b.cBank_Name"_s},
        {u"caccount"_s, u"WA_psn.cAccount"_s},        {u"iAccMonth"_s, u"t1.iAccMonth"_s},
        {u"csd_article"_s, u"t2.cSD_article"_s},
    };
    return columns;
}

// A database NULL can arrive as a null variant that still carries a type. Replacing it with an
// invalid QVariant gives every NULL in a record the same form.
QVariant orNull(const QVariant& v)
{
    return v.isNull() ? QVariant() : v;
}

} // namespace

// Tries the fixed names first, then payroll items, then additional personnel fields; a name that
// fits none ends as an empty string, which exportRecords treats as an error.
QString PersonTaxStore::fieldColumn(const QString& field)
{
    if (const auto it = fixedColumns().constFind(field); it != fixedColumns().constEnd())
        return *it;
    // The column is rebuilt from the parsed id, so the field's own text does not reach the SQL.
    if (const int id = db::ident::itemIdOfColumn(field); id > 0 && field.startsWith(u"F_"_s))
        return u"t1."_s + db::ident::itemColumn(id);
    if (field.size() > 1 && field.front() == u'M') {
        bool ok = false;
        // toInt also accepts spellings such as "03" or "+3". Comparing the field with the name
        // rebuilt from n lets only the one generated spelling through.
        const int n = field.mid(1).toInt(&ok);
        if (ok && n > 0 && db::ident::extraFieldColumn(n) == field)
            return u"WA_psn."_s + field;
    }
    return {};
}

Result<QList<TaxFieldEntry>> PersonTaxStore::extraFields(const shell::AuthList& items)
{
    QList<TaxFieldEntry> fields;
    // The rights list is not applied to these personnel fields; it filters only the payroll items
    // below. If either query fails, the caller gets the error and no partial list.
    const Result<db::Rows> extra = m_db.rows(u"SELECT iNum, cMsgName FROM WA_PsnMsg ORDER BY iNum"_s);
    if (!extra.ok())
        return extra.error();
    for (const QVariantList& r : *extra)
        fields.append({r.value(1).toString(), db::ident::extraFieldColumn(r.value(0).toInt())});
    const Result<db::Rows> payroll =
        m_db.rows(u"SELECT iWjItem_id, cSetWjItemName FROM WA_WjtblSet ORDER BY iWjItem_id"_s);
    if (!payroll.ok())
        return payroll.error();
    for (const QVariantList& r : *payroll) {
        const int id = r.value(0).toInt();
        if (items.contains(id))
            fields.append({r.value(1).toString(), db::ident::itemColumn(id)});
    }
    return fields;
}

Result<QList<TaxMappingRow>> PersonTaxStore::loadMapping()
{
    // i_id is the row's position given by saveMapping, so this order brings the grid back as it
    // was saved.
    const Result<db::Rows> rows = m_db.rows(u"SELECT cTaxitem, cWjitem FROM wa_PersonTaxSet ORDER BY i_id"_s);
    if (!rows.ok())
        return rows.error();
    QList<TaxMappingRow> mapping;
    for (const QVariantList& r : *rows)
        mapping.append({r.value(0).toString(), r.value(1).toString()});
    return mapping;
}

Status PersonTaxStore::saveMapping(const QList<TaxMappingRow>& rows)
{
    // Deleting and inserting belong together: outside a transaction, a failed insert would leave
    // the old mapping gone and the new one incomplete. An empty list simply clears the table.
    return db::withTransaction(m_db, [&]() -> Status {
        if (const db::ExecResult r = m_db.execute(u"DELETE FROM wa_PersonTaxSet"_s); !r)
            return r.failure();
        int n = 0;
        for (const TaxMappingRow& row : rows) {
            if (const db::ExecResult r =
                    m_db.execute(u"INSERT INTO wa_PersonTaxSet (i_id, cTaxitem, cWjitem) VALUES (?, ?, ?)"_s,
                                 {++n, row.item, row.field});
                !r)
                return r.failure();
        }
        return {};
    });
}

Result<bool> PersonTaxStore::checkTax()
{
    const Result<QVariant> v =
        m_db.scalar(u"SELECT cValue FROM AccInformation WHERE cSysID = 'WA' AND cName = 'bTaxIn'"_s);
    if (!v.ok())
        return v.error();
    // Case and outer blanks are ignored, so " true" counts as ticked. Other text, an empty value
    // or NULL reads as not ticked rather than as an error.
    return v->toString().trimmed().compare(u"True"_s, Qt::CaseInsensitive) == 0;
}

Status PersonTaxStore::storeCheckTax(bool ticked)
{
    return m_db.execute(u"UPDATE AccInformation SET cValue = ? WHERE cSysID = 'WA' AND cName = 'bTaxIn'"_s,
                        {ticked ? u"True"_s : u"False"_s});
}

Result<QList<TaxExportRecord>> PersonTaxStore::exportRecords(const TaxExportQuery& q)
{
    // The person number takes column 0, so the field at index i of the query lands in column i + 1
    // and later in values[i].
    QStringList select{u"WA_psn.cPsn_Num"_s};
    for (const QString& field : q.fields) {
        QString column = fieldColumn(field);
        // One unknown name refuses the whole export. An empty name counts as unknown, so rows
        // without a field must be left out of the query beforehand.
        if (column.isEmpty())
            return Error::invalid(u"unknown export field"_s, field);
        // A payroll item without its column in the payroll table has no value.
        if (column.startsWith(u"t1."_s) && !m_db.columnExists(u"WA_WjData"_s, column.mid(3)))
            column = u"NULL"_s;
        // Appending "NULL" instead of skipping the field keeps the later values in their places.
        select.append(column);
    }
    // Grade and month are tested inside the ON clauses. In the WHERE clause they would drop
    // persons who have no payroll or tax row for the month; here those persons stay, with NULL
    // values.
    QString sql = u"SELECT "_s + select.join(u", "_s)
                  + u" FROM WA_psn"
                    " LEFT JOIN WA_WjData t1 ON t1.cPsn_Num = WA_psn.cPsn_Num AND t1.cWjGradeNum = ? AND t1.iMonth = ?"
                    " LEFT JOIN WA_SDS t2 ON t2.cPsn_Num = WA_psn.cPsn_Num AND t2.cWjGradeNum = ? AND t2.iSD_month = ?"
                    " LEFT JOIN Department d ON d.cDepCode = WA_psn.cDept_num"
                    " LEFT JOIN WA_grade g ON g.iPsnGrd_id = WA_psn.iPsnGrd_id"
                    " LEFT JOIN WA_BankName b ON b.i_id = WA_psn.i_id"
                    " WHERE WA_psn.cWjGradeNum = ?"_s;
    // The values must follow the order of the question marks: grade and month for t1, the same for
    // t2, grade for the WHERE clause, then the department rights and last the persons.
    QVariantList values{q.grade, q.month, q.grade, q.month, q.grade};
    const shell::BoundCondition rights = q.departments.condition(shell::AuthColumn::PsnDept);
    sql += rights.andClause();
    values += rights.values;
    // Either setting also drops persons whose F_6 is NULL, as a comparison with NULL is not true.
    // With tax values 0, 12.5 and NULL, true keeps the first two and false only 12.5.
    if (q.withZeroTax) {
        if (m_db.columnExists(u"WA_WjData"_s, u"F_6"_s))
            sql += *q.withZeroTax ? u" AND t1.F_6 >= 0"_s : u" AND t1.F_6 > 0"_s;
        else
            sql += u" AND 1 = 0"_s; // no withheld-tax column: every value counts as Null
    }
    if (q.persons) {
        // An empty list means nobody, while an unset one means no restriction. It needs its own
        // condition because "IN ()" is not valid standard SQL.
        if (q.persons->isEmpty()) {
            sql += u" AND 1 = 0"_s;
        } else {
            QStringList marks;
            for (const QString& person : *q.persons) {
                // One mark is added per person along with its value, so three persons give "?, ?,
                // ?" and three values in the same order.
                marks.append(u"?"_s);
                values.append(person.trimmed());
            }
            sql += u" AND WA_psn.cPsn_Num IN ("_s + marks.join(u", "_s) + u')';
        }
    }
    sql += u" ORDER BY WA_psn.cPsn_Num"_s;
    const Result<db::Rows> rows = m_db.rows(sql, values);
    if (!rows.ok())
        return rows.error();
    QList<TaxExportRecord> records;
    records.reserve(rows->size());
    for (const QVariantList& r : *rows) {
        TaxExportRecord rec;
        rec.person = r.value(0).toString();
        // Starts at 1 because column 0 is the person number already taken.
        for (int i = 1; i < r.size(); ++i)
            rec.values.append(orNull(r[i]));
        records.append(std::move(rec));
    }
    return records;
}

} // namespace wj::tax
