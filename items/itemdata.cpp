#include "items/itemdata.h"

#include "platform/core/log.h"
#include "platform/db/condition.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

// The fixed columns of WA_WjData that precede the item columns.
constexpr int fixedDataColumns = 11;

} // namespace

QString likeContaining(const QString& text)
{
    return u'%' + db::likeLiteral(text) + u'%';
}

ItemDataProbe::ItemDataProbe(db::SuiteDatabase& db, QString category)
    : m_db(db)
    , m_category(std::move(category))
{
    refresh();
}

void ItemDataProbe::refresh()
{
    m_columns.clear();
    const QList<db::ColumnInfo> cols = m_db.columns(u"WA_WjData"_s);
    for (qsizetype i = fixedDataColumns; i < cols.size(); ++i) {
        const QString& name = cols[i].name;
        // Only "F_<id>" counts; "FG_" columns belong to the summary.
        if (name.startsWith(u"F_"_s, Qt::CaseInsensitive))
            if (const int id = db::ident::itemIdOfColumn(name); id > 0)
                m_columns.insert(id, cols[i]);
    }
}

const db::ColumnInfo* ItemDataProbe::column(int itemId) const
{
    const auto it = m_columns.constFind(itemId);
    return it == m_columns.constEnd() ? nullptr : &it.value();
}

QString ItemDataProbe::scope(QVariantList& params) const
{
    if (m_category.isEmpty())
        return u"cWjGradeNum <> '999'"_s;
    params << m_category;
    return u"cWjGradeNum = ?"_s;
}

bool ItemDataProbe::sumIsNonZero(int itemId, bool numberItem)
{
    const db::ColumnInfo* c = column(itemId);
    if (!c)
        return false;
    const QString col = db::ident::itemColumn(itemId);
    QVariantList params;
    const QString where = scope(params);
    if (numberItem && (c->isNumeric || c->isInteger)) {
        // Rounded so that a sum of doubles that should be 0 reads as 0.
        const Result<QVariant> sum =
            m_db.scalar(u"SELECT "_s + m_db.dialect().roundAmount(u"sum("_s + col + u')', 6) +
                            u" FROM WA_WjData WHERE "_s + where,
                        params);
        if (!sum.ok()) {
            // A sum that cannot be read counts as data: the column is not reshaped blind.
            logged(lcItems(), sum.error(), u"the sum of item %1"_s.arg(itemId));
            return true;
        }
        return !sum.value().isNull() && sum.value().toDouble() != 0.0;
    }
    if (!numberItem && c->isText)
        return answerOr(m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_WjData WHERE "_s + where + u" AND trim("_s +
                                                             col + u") <> ''"_s,
                                                         1),
                                    params),
                        true, lcItems(), u"the values of item %1"_s.arg(itemId));
    return false;
}

bool ItemDataProbe::anyValue(int itemId, bool numberItem)
{
    const db::ColumnInfo* c = column(itemId);
    if (!c)
        return false;
    const QString col = db::ident::itemColumn(itemId);
    QVariantList params;
    QString cond;
    if (numberItem && (c->isNumeric || c->isInteger))
        cond = col + u" <> 0"_s;
    else if (!numberItem && c->isText)
        cond = u"trim("_s + col + u") <> ''"_s;
    else
        return false;
    const QString where = scope(params);
    // Values that cannot be read count as data: the item is kept rather than lost.
    return answerOr(
        m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_WjData WHERE "_s + where + u" AND "_s + cond, 1), params),
        true, lcItems(), u"the values of item %1"_s.arg(itemId));
}

bool ItemIsUsed(db::SuiteDatabase& db, int itemId, const QString& itemName, const QString& openCategory)
{
    // A query that cannot run counts as a use: the item is kept rather than lost.
    const auto found = [&](const QString& table, QString where, QVariantList params) {
        if (!db.tableExists(table))
            return false;
        if (!openCategory.isEmpty()) {
            where += u" AND cWjGradeNum = ?"_s;
            params << openCategory;
        }
        const QString sql = db.dialect().limit(u"SELECT 1 FROM "_s + table + u" WHERE "_s + where, 1);
        return db.exists(sql, params).valueOr(false) || !db.lastError().isEmpty();
    };
    if (found(u"WA_SDS_p"_s, u"iWjItem_id = ?"_s, {itemId}))
        return true;
    if (found(u"WA_FT_Sum"_s, u"iWjItem_id = ?"_s, {itemId}))
        return true;
    // An allocation type's composition adds the item up; without it the type would allocate less, unseen.
    if (found(u"WA_WjSUMCOMCFG"_s, u"iWjItem_id = ?"_s, {itemId}))
        return true;
    if (found(u"WA_Bank_Set"_s, u"cRecord = ?"_s, {db::ident::itemColumn(itemId)}))
        return true;
    // A plain containment test: a longer name that contains this one counts too.
    if (!itemName.isEmpty()
        && found(u"WA_WjBItemTitle"_s, u"lower(cExpression) LIKE lower(?) ESCAPE '\\'"_s, {likeContaining(itemName)}))
        return true;
    if (openCategory.isEmpty() &&
        db.exists(db.dialect().limit(
                      u"SELECT 1 FROM WA_WjItem WHERE iWjItem_id = ? AND cWjGradeNum <> '000'"_s, 1),
                  {itemId})
            .valueOr(false))
        return true;
    return false;
}

} // namespace wj::items
