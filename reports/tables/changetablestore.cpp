/*
 * Holds the SQL behind the change tables: it reads one month's source rows and the names for the
 * display, and writes the merged rows to the work table. The two month queries share read(), which
 * expects their leading columns in a fixed order, followed by one amount for each item. Both order
 * by key in code points, because the caller merges two such lists in a single pass. Null amounts
 * stay distinct from zero all the way from the reading to the writing.
 */
#include "reports/tables/changetablestore.h"

#include "platform/db/bulkinsert.h"
#include "platform/db/identifiers.h"
#include "platform/db/schema.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "reports/manager/itemlist.h"
#include "reports/manager/worktable.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

// Amounts are read and written at the currency's four places.
constexpr int kPlaces = 4;

// Names a summary item's column in the work table, such as sFG_12 for item 12. The source table's
// column for the same item comes from itemGroupColumn instead.
QString summaryColumn(int id)
{
    return u"sFG_"_s + QString::number(id);
}

} // namespace

Result<QList<ChangeItem>> ChangeTableStore::items(const QString& category, const QList<int>& ids)
{
    const Result<QList<ItemListRow>> listed = ItemListSql(m_db, category, shell::AuthList::all());
    if (!listed.ok())
        return listed.error();
    QList<ChangeItem> out;
    // The result follows the order of ids, not that of the item list. An id the list does not
    // contain is left out without an error, so the result can be shorter than ids.
    for (int id : ids) {
        for (const ItemListRow& row : *listed) {
            if (row.ch1 == id) {
                out.append({row.ch1, row.ch2, row.iDecimal});
                break;
            }
        }
    }
    return out;
}

Result<QList<ChangeSource>> ChangeTableStore::read(const QString& sql, const QVariantList& params, bool detail,
                                                   int itemCount)
{
    db::RowReader reader(m_db, sql, params);
    if (!reader.isValid())
        return reader.failure();
    QList<ChangeSource> out;
    // The amounts start after number, name, department, year and month in the detail, and after
    // department and year in the summary.
    const int first = detail ? 5 : 2;
    while (reader.next()) {
        ChangeSource s;
        s.key = reader.value(0).toString();
        if (detail) {
            s.name = reader.value(1).toString();
            s.dept = reader.value(2).toString();
            s.year = reader.value(3).toInt();
            s.month = reader.value(4).toInt();
        } else {
            // Name, department and month stay unset for a summary row; its key is the department
            // code.
            s.year = reader.value(1).toInt();
        }
        s.values.reserve(itemCount);
        for (int i = 0; i < itemCount; ++i) {
            const db::RowReader::Amount a = reader.amount(first + i, kPlaces);
            // An unreadable amount ends the whole read with an error, because taking it as Null
            // would show up as a change in pay.
            if (a.state == db::RowReader::Amount::State::Unreadable)
                return Error::database(u"unreadable amount in column %1"_s.arg(first + i));
            // The units were read at four places, which is the scale of Currency's raw value, so
            // no conversion is needed.
            s.values.append(a.state == db::RowReader::Amount::State::Null
                                ? std::nullopt
                                : std::optional(money::Currency::fromRaw(a.units)));
        }
        out.append(std::move(s));
    }
    // Leaving the loop does not prove that all rows were read; without this check a broken read
    // could pass for a shorter list and its missing persons for changes.
    if (!reader.error().isEmpty())
        return reader.failure();
    return out;
}

Result<QList<ChangeSource>> ChangeTableStore::personRows(const QString& category, int month,
                                                         const QList<ChangeItem>& items, const shell::AuthList& depts)
{
    // The column order here must match the positions used in read().
    QString sql = u"SELECT WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, WA_WjData.cDept_Num, WA_WjData.iYear, "
                  "WA_WjData.iMonth"_s;
    for (const ChangeItem& item : items)
        sql += u", WA_WjData."_s + db::ident::itemColumn(item.id);
    // COALESCE lets rows with a Null flag count as 0, so they are kept along with those explicitly
    // set to 0.
    sql += u" FROM WA_WjData WHERE COALESCE(WA_WjData.bDCBZ, 0) = 0 AND COALESCE(WA_WjData.bTFBZ, 0) = 0 "
           "AND WA_WjData.iMonth = ? AND WA_WjData.cWjGradeNum = ?"_s;
    // Values are bound by position: month and category first, then those of the rights, whose
    // condition is appended last.
    QVariantList params{month, category};
    const shell::BoundCondition rights = depts.condition(shell::AuthColumn::WjDataDept);
    sql += rights.andClause();
    params += rights.values;
    const QString order = m_db.dialect().codePointOrder();
    // The number is the merge key. The name only settles the order of rows that share a number.
    sql += u" ORDER BY WA_WjData.cPsn_Num"_s + order + u", WA_WjData.cPsn_Name"_s + order;
    return read(sql, params, true, int(items.size()));
}

Result<QList<ChangeSource>> ChangeTableStore::departmentSums(const QString& category, int month,
                                                             const QList<ChangeItem>& items,
                                                             const shell::AuthList& depts)
{
    QString sql = u"SELECT WA_WjHZB.cDept_Num, WA_WjHZB.iYear"_s;
    // SUM skips Nulls and yields Null when a group has no other values, so a department without
    // amounts for an item stays Null.
    for (const ChangeItem& item : items)
        sql += u", SUM(WA_WjHZB."_s + db::ident::itemGroupColumn(item.id) + u')';
    sql += u" FROM WA_WjHZB WHERE WA_WjHZB.iMonth = ? AND WA_WjHZB.cWjGradeNum = ?"_s;
    QVariantList params{month, category};
    const shell::BoundCondition rights = depts.condition(shell::AuthColumn::SummaryDept);
    sql += rights.andClause();
    params += rights.values;
    // Grouping by year as well gives a department one row for each year found in that month, with
    // the same key and in year order.
    sql += u" GROUP BY WA_WjHZB.cDept_Num, WA_WjHZB.iYear ORDER BY WA_WjHZB.cDept_Num"_s
           + m_db.dialect().codePointOrder() + u", WA_WjHZB.iYear"_s;
    return read(sql, params, false, int(items.size()));
}

Result<QHash<QString, QString>> ChangeTableStore::personNames(const QString& category)
{
    db::RowReader reader(m_db, u"SELECT cPsn_Num, cPsn_Name FROM WA_psn WHERE cWjGradeNum = ?"_s, {category});
    if (!reader.isValid())
        return reader.failure();
    QHash<QString, QString> out;
    // If a number occurs more than once within the category, the row read last supplies the name.
    while (reader.next())
        out.insert(reader.value(0).toString(), reader.value(1).toString());
    if (!reader.error().isEmpty())
        return reader.failure();
    return out;
}

Result<QHash<QString, QString>> ChangeTableStore::departmentNames(const shell::AuthList& depts)
{
    const shell::BoundCondition rights = depts.condition(shell::AuthColumn::DepartmentCode);
    // The condition 1 = 1 gives the AND clause of the rights something to attach to. A code
    // outside the rights is simply absent from the result, just like an unknown one, and the
    // builder leaves its rows out.
    const Result<db::Rows> rows =
        m_db.rows(u"SELECT Department.cDepCode, Department.cDepName FROM Department WHERE 1 = 1"_s
                      + rights.andClause(),
                  rights.values);
    if (!rows.ok())
        return rows.error();
    QHash<QString, QString> out;
    for (const QList<QVariant>& r : *rows)
        out.insert(r.value(0).toString(), r.value(1).toString());
    return out;
}

Status ChangeTableStore::writeWorkTable(const QString& table, bool detail, const QString& category,
                                        const QList<ChangeItem>& items, const QList<ChangeWorkRow>& rows)
{
    // The table name becomes part of the SQL text and cannot be bound, so it is checked before any
    // statement runs.
    if (!db::ident::isPlainIdentifier(table))
        return Error::invalid(u"work table name"_s, table);
    db::TableDef layout(table);
    layout.temporary = true;
    layout.col(db::ColumnDef::text(u"cWjGradeNum"_s, 3));
    // The insert columns are listed in parallel with the layout, and their order fixes the
    // positions used when the rows are filled in below. Any column added must go into both lists
    // and move those positions.
    QList<db::BulkColumn> columns{{u"cWjGradeNum"_s, db::BulkColumn::Kind::Text, QVariant(category)}};
    if (detail) {
        layout.col(db::ColumnDef::text(u"cPsn_Num"_s, 10)).col(db::ColumnDef::text(u"cPsn_Name"_s, 20));
        columns << db::BulkColumn{u"cPsn_Num"_s} << db::BulkColumn{u"cPsn_Name"_s};
    }
    layout.col(db::ColumnDef::text(u"cDept_Num"_s, 20))
        .col(db::ColumnDef::of(u"iYear"_s, db::ColumnType::Int))
        .col(db::ColumnDef::of(u"iMonth"_s, db::ColumnType::Int));
    columns << db::BulkColumn{u"cDept_Num"_s} << db::BulkColumn{u"iYear"_s, db::BulkColumn::Kind::Number}
            << db::BulkColumn{u"iMonth"_s, db::BulkColumn::Kind::Number};
    for (const ChangeItem& item : items) {
        const QString name = detail ? db::ident::itemColumn(item.id) : summaryColumn(item.id);
        layout.col(db::ColumnDef::amount(name, kPlaces));
        columns << db::BulkColumn{name, db::BulkColumn::Kind::Number};
    }

    // Drop, create and fill share one transaction, and the first failure checked inside returns at
    // once and skips the remaining steps.
    return db::withTransaction(m_db, [&]() -> Status {
        DropTable(m_db, table);
        if (const db::ExecResult r = m_db.execute(db::createTableSql(m_db.dialect(), layout, false)); !r)
            return r.failure();
        db::BulkInsert insert(m_db, table, columns);
        if (!insert.isValid())
            return insert.failure();
        // Places in the column list; the category at 0 is bound once for every row.
        const int fixed = detail ? 6 : 4;
        for (const ChangeWorkRow& row : rows) {
            // Position 0 is the category, so the row's own values begin at 1. The detail fills 1
            // to 5 and its items start at 6; the summary fills 1 to 3 and its items start at 4.
            int c = 1;
            if (detail) {
                insert.setText(c++, row.key);
                insert.setText(c++, row.name);
                insert.setText(c++, row.dept);
            } else {
                // The summary's key is the department code and goes into cDept_Num.
                insert.setText(c++, row.key);
            }
            insert.setInt(c++, row.year);
            insert.setInt(c++, row.month);
            for (int i = 0; i < items.size(); ++i) {
                // value(i) returns a temporary, whose life the const reference extends to the end
                // of this pass. An index beyond the row's values gives an empty amount, which is
                // written as Null.
                const std::optional<money::Currency>& v = row.values.value(i);
                if (v)
                    insert.setAmount(fixed + i, v->raw(), kPlaces);
                else
                    insert.setNull(fixed + i);
            }
            if (const db::ExecResult r = insert.addRow(); !r)
                return r.failure();
        }
        // Finishing the insert has a result of its own, so the rows count as written only once
        // this has succeeded too.
        if (const db::ExecResult r = insert.finish(); !r)
            return r.failure();
        return {};
    });
}

} // namespace wj::reports
