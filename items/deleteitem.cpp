#include "items/deleteitem.h"

#include "items/itemdata.h"
#include "items/itemwriter.h"
#include "items/replaceword.h"
#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"

#include <QSet>

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

bool formulaUsesItem(const QList<FormulaRow>& formulas, const QString& name)
{
    for (const FormulaRow& f : formulas) {
        // The totals are rebuilt from the grid: their texts never hold an item back.
        if (f.name == u"应发合计"_s || f.name == u"扣款合计"_s)
            continue;
        if (f.name.contains(name) || NameInFormula(f.formula, name))
            return true;
    }
    return false;
}

// Errors of DROP COLUMN are ignored: a column already gone is no failure.
void dropIgnoringErrors(ItemWriter& writer, const QSet<QString>& present, const QString& table,
                        const QString& column)
{
    if (!present.contains(column.toLower()))
        return;
    db::Transaction savepoint(writer.database());
    if (savepoint.active() && writer.dropColumn(table, column))
        (void)savepoint.commit(); // ignored like the drop itself
}

QSet<QString> columnNames(db::SuiteDatabase& db, const QString& table)
{
    QSet<QString> names;
    for (const db::ColumnInfo& c : db.columns(table))
        names.insert(c.name.toLower());
    return names;
}

bool removeReportColumns(ItemWriter& writer, const QString& name, const QString& openCategory, QString* error)
{
    db::SuiteDatabase& db = writer.database();
    if (!db.tableExists(u"WA_WjBItemTitle"_s))
        return true;
    QString sql = u"SELECT DISTINCT cWjGradeNum, cExpression FROM WA_WjBItemTitle "
                  "WHERE lower(cExpression) LIKE lower(?) ESCAPE '\\'"_s;
    QVariantList params{likeContaining(name)};
    if (!openCategory.isEmpty()) {
        sql += u" AND cWjGradeNum = ?"_s;
        params << openCategory;
    }
    db::SuiteRecordset rs = db.openRecordset(sql, params);
    if (!rs.isOpen()) {
        if (error)
            *error = rs.error();
        return false;
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString expression = rs.value(1).toString();
        if (!containsWord(expression, name))
            continue;
        const db::ExecResult r = writer.execute(
            u"DELETE FROM WA_WjBItemTitle WHERE cWjGradeNum = ? AND cExpression = ?"_s, {rs.value(0), expression});
        if (!r) {
            if (error)
                *error = r.error;
            return false;
        }
    }
    return true;
}

} // namespace

DeleteCheck DeleteItemRow(db::SuiteDatabase& db, const QList<ItemRow>& rows, int row,
                          const QList<FormulaRow>& formulas, ItemDataProbe& probe, const QString& openCategory)
{
    const DeleteCheck ask{false, {u"  确实要删除工资项目吗？  "_s, {}, Prompt::Icon::None, Prompt::Buttons::YesNo, false}};
    if (row < 0 || row >= rows.size())
        return {true, {}};
    const ItemRow& item = rows[row];
    const QString name = item.name.trimmed();
    if (!name.isEmpty() && item.prop == ItemProp::Unset)
        return ask;
    if (isSystemFixedName(name))
        return {true, Prompt::itemSetInfo(u"系统固定项目，不能删除！请参考工资账参数"_s)};
    if (isSystemGeneratedName(name))
        return {true, Prompt::itemSetInfo(u"系统生成项目，不能删除！请参考工资账参数"_s)};
    const int id = item.id;
    if (id == 0)
        return ask;
    if (formulaUsesItem(formulas, name))
        return {true, Prompt::plain(u"不能删除此工资项目，先从公式表达式中删除此项目，"_s)};
    if (ItemIsUsed(db, id, name, openCategory))
        return {true, Prompt::plain(u"    该工资项目已使用不得删除。    "_s)};
    if (probe.anyValue(id, item.isNumber()))
        return {true, Prompt::plain(u"    该工资项目有本年数据不得删除    "_s)};
    return ask;
}

void removeItemRow(QList<ItemRow>& rows, int row, QList<FormulaRow>& formulas, QList<PickedItem>& picks)
{
    if (row < 0 || row >= rows.size())
        return;
    const QString name = rows[row].name;
    formulas.removeIf([&](const FormulaRow& f) { return f.name == name; });
    const int id = rows[row].id;
    picks.removeIf([&](const PickedItem& p) { return p.name == name && (id == 0 || p.id == id); });
    rows.removeAt(row);
}

bool DropDeletedItems(ItemWriter& writer, const QList<ItemRow>& rows, const QString& openCategory,
                      QString* error)
{
    db::SuiteDatabase& db = writer.database();
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QSet<int> kept;
    for (const ItemRow& r : rows)
        if (const int id = r.id)
            kept.insert(id);
    db::SuiteRecordset items =
        db.openRecordset(u"SELECT iWjItem_id, cSetWjItemName FROM WA_WjtblSet ORDER BY iWjItem_id"_s);
    if (!items.isOpen())
        return failed(items.error());
    const QSet<QString> dataColumns = columnNames(db, u"WA_WjData"_s);
    const QSet<QString> summaryColumns = columnNames(db, u"WA_WjHZB"_s);
    const QString category = openCategory.isEmpty() ? u"000"_s : openCategory;
    for (; !items.Eof(); items.MoveNext()) {
        const int id = items.value(0).toInt();
        const QString name = items.value(1).toString();
        if (id <= 6 || kept.contains(id))
            continue;
        dropIgnoringErrors(writer, dataColumns, u"WA_WjData"_s, db::ident::itemColumn(id));
        dropIgnoringErrors(writer, summaryColumns, u"WA_WjHZB"_s, db::ident::itemGroupColumn(id));
        if (!removeReportColumns(writer, name, openCategory, error))
            return false;
        if (const db::ExecResult r = writer.execute(
                u"DELETE FROM WA_WjItem WHERE (cWjGradeNum = '000' OR cWjGradeNum = ?) AND iWjItem_id = ?"_s,
                {category, id});
            !r)
            return failed(r.error);
        if (const db::ExecResult r = writer.execute(u"DELETE FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {id}); !r)
            return failed(r.error);
    }
    return true;
}

} // namespace wj::items
