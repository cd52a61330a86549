/*
 * Reads a category's payroll items within the operator's item rights, and asks the portal whether
 * the account of the year before can be reached. The item query is built in steps, category first,
 * then rights, then the caller's condition, with the bound values collected in the same order.
 */
#include "reports/manager/itemlist.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

Result<QList<ItemListRow>> ItemListSql(db::SuiteDatabase& db, const QString& category, const shell::AuthList& items,
                                       const db::Condition& condition)
{
    // A condition may name only these answer columns; another name finds no column here, and a
    // condition that cannot be resolved ends the call before any SQL runs.
    static const QHash<QString, db::ConditionColumn> columns{
        {u"ch1"_s, {u"WA_WjtblSet.iWjItem_id"_s, db::ConditionColumn::Type::Number}},
        {u"ch2"_s, {u"WA_WjtblSet.cSetWjItemName"_s, db::ConditionColumn::Type::Text}},
        {u"ch3"_s, {u"WA_WjtblSet.iSetWjItemStyle"_s, db::ConditionColumn::Type::Number}},
        {u"ch4"_s, {u"WA_WjtblSet.iSetWjItemLenth"_s, db::ConditionColumn::Type::Number}},
        {u"iDecimal"_s, {u"WA_WjtblSet.iDecimal"_s, db::ConditionColumn::Type::Number}},
        {u"ch5"_s, {u"WA_WjtblSet.iSetWjItemProp"_s, db::ConditionColumn::Type::Number}},
        {u"ch6"_s, {u"WA_WjtblSet.iWjNum"_s, db::ConditionColumn::Type::Number}},
    };
    const Result<db::BoundSql> where =
        db::resolveCondition(condition, [](const QString& column) -> std::optional<db::ConditionColumn> {
            const auto it = columns.constFind(column);
            return it == columns.cend() ? std::nullopt : std::optional(*it);
        });
    if (!where.ok())
        return where.error();
    const shell::BoundCondition rights = items.condition(shell::AuthColumn::ItemId);
    QString sql = u"SELECT WA_WjtblSet.iWjItem_id, WA_WjtblSet.cSetWjItemName, WA_WjtblSet.iSetWjItemStyle, "
                  "WA_WjtblSet.iSetWjItemLenth, WA_WjtblSet.iDecimal, WA_WjtblSet.iSetWjItemProp, WA_WjtblSet.iWjNum "
                  "FROM WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = WA_WjtblSet.iWjItem_id "
                  "WHERE WA_WjItem.cWjGradeNum = ?"_s;
    // Values bind to the question marks by position, so each clause and its values must be
    // appended together.
    QVariantList params{category};
    sql += rights.andClause();
    params += rights.values;
    if (!where->isEmpty()) {
        // The parentheses keep an OR inside the condition from reaching past the category and
        // rights tests.
        sql += u" AND ("_s + where->sql + u')';
        params += where->values;
    }
    sql += u" ORDER BY WA_WjItem.iOrder, WA_WjItem.iWjItem_id"_s;
    const Result<db::Rows> rows = db.rows(sql, params);
    if (!rows.ok())
        return logged(lcReports(), rows.error(), u"reading the category's items"_s);
    QList<ItemListRow> out;
    for (const QList<QVariant>& r : *rows)
        out << ItemListRow{r[0].toInt(), r[1].toString(), r[2].toInt(), r[3].toInt(),
                           r[4].toInt(), r[5].toInt(), r[6].toInt()};
    return out;
}

// Blanks go from the joined text, so an id padded as "001 " with 2024 gives "0012024".
QString accountYearText(const QString& accId, int year)
{
    return QString(accId + QString::number(year)).remove(u' ');
}

bool LastYearAccExists(const AccountParameter& parameter10, const QString& accId, int accYear)
{
    // Calling an empty std::function would throw, so a missing portal callback counts as no
    // account.
    if (!parameter10)
        return false;
    // The callback may overwrite its argument, hence a local text; the connection it leaves there
    // is dropped, as only the answer matters.
    QString text = accountYearText(accId, accYear - 1);
    return parameter10(text);
}

} // namespace wj::reports
