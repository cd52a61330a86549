#include "payroll/datareplacestore.h"

#include "payroll/monthrows.h"
#include "platform/db/bulkinsert.h"
#include "platform/db/identifiers.h"
#include "platform/db/linearjoins.h"
#include "platform/db/stagedrows.h"
#include "platform/db/statement.h"
#include "platform/db/suitedatabase.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// A row of the month by its person and department, as the selection names it:
// a row outside the operator's departments is never one of the selected.
const QString kRowKey = u"WA_WjData.cPsn_Num, WA_WjData.cPsn_Name, coalesce(WA_WjData.cDept_Num, '')"_s;

} // namespace

DataReplaceStore::DataReplaceStore(db::SuiteDatabase& db, QString category, int month, GridQuery query)
    : m_db(db)
    , m_category(std::move(category))
    , m_month(month)
    , m_query(std::move(query))
{}

Status DataReplaceStore::readRows(const QList<int>& itemIds, std::optional<int> limit, const RowSink& sink) const
{
    QString sql = u"SELECT "_s + kRowKey + u", WA_WjData.iPsnGrd_id, WA_WjData.cDept_Num"_s;
    for (int id : itemIds)
        sql += u", WA_WjData."_s + db::ident::itemColumn(id);
    sql += u' ' + m_query.fromClause() + u' ' + m_query.whereClause() + u" ORDER BY WA_WjData.cPsn_Num"_s;
    if (limit)
        sql = m_db.dialect().limit(sql, *limit);
    // The selection joins the whole month to the file.
    const db::LinearJoins linear(m_db);
    db::RowReader reader(m_db, sql, m_query.whereParams());
    if (!reader.isValid())
        return reader.failure();
    while (reader.next()) {
        ReplaceRowKey key{reader.value(0).toString(), reader.value(1).toString(), reader.value(2).toString()};
        formula::PayrollRow row;
        if (!reader.isNull(3))
            row.personCategoryId = reader.value(3).toInt();
        if (!reader.isNull(4))
            row.departmentCode = reader.value(4).toString();
        row.personNumber = key.person;
        row.personName = key.name;
        for (qsizetype i = 0; i < itemIds.size(); ++i)
            row.items.insert(itemIds[i], reader.value(5 + int(i)));
        sink(std::move(key), std::move(row));
    }
    if (!reader.error().isEmpty())
        return reader.failure();
    return {};
}

Result<qint64> DataReplaceStore::setValues(const CalcItem& item, const QList<ReplaceRowKey>& keys,
                                           const std::vector<CalcCell>& values,
                                           const std::function<void(qsizetype)>& progress) const
{
    const QString column = db::ident::itemColumn(item.id);
    if (column.isEmpty())
        return Error::invalid(u"no such item column"_s, QString::number(item.id));
    // Staged under the row's key, so that each row of the month finds its
    // value by a lookup, whichever side the database loops over: a month and
    // a stage that no statistics describe were joined by a scan of the stage
    // for every row (minutes at 100,000 persons).
    db::StagedRows staged(m_db, u"WA_WjData"_s, {u"cPsn_Num"_s, u"cPsn_Name"_s, u"cDept_Num"_s}, {column});
    staged.matchNullAsEmpty(u"cDept_Num"_s);
    if (!staged.isValid())
        return staged.failure().withMessage(u"WA_WjData"_s);
    db::BulkInsert& insert = staged.rows();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        insert.setText(0, keys[i].person);
        insert.setText(1, keys[i].name);
        insert.setText(2, keys[i].department);
        const CalcCell& cell = values[size_t(i)];
        if (cell.kind == CalcCell::Kind::Number)
            insert.setAmount(3, cell.units, item.decimals);
        else if (cell.kind == CalcCell::Kind::Text)
            insert.setText(3, cell.text);
        else
            insert.setNull(3);
        if (const db::ExecResult r = insert.addRow(); !r)
            return r.failure();
        if (progress && (i + 1) % 1024 == 0)
            progress(i + 1);
    }
    const db::RoundedWrites rounded(m_db, u"WA_WjData"_s);
    const db::LinearJoins linear(m_db);
    const db::ExecResult written = staged.update(activeMonthCondition(), {m_category, m_month});
    if (!written)
        return written.failure();
    return written.rowsAffected;
}

} // namespace wj::payroll
