/*
 * Decides whether a payroll item may be deleted, and takes deleted items out of the grid and then
 * out of the database. DeleteItemRow answers for one grid row and removeItemRow changes just the
 * lists in memory, so the tables stay untouched until the confirmation. There LeavingItemsRefusal
 * repeats the usage and data tests for stored items the grid no longer holds, and must run before
 * DropDeletedItems, which tests neither. Both work out the leaving items by comparing stored ids
 * with the grid's ids plus the unseen ones, so their skip conditions have to stay in step.
 */
#include "items/deleteitem.h"

#include "items/itemdata.h"
#include "items/itemwriter.h"
#include "items/replaceword.h"
#include "platform/db/identifiers.h"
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
        // The formula row's name is matched by substring, so an item's own formula row holds it
        // back just as a formula text using it does.
        if (f.name.contains(name) || NameInFormula(f.formula, name))
            return true;
    }
    return false;
}

// Errors of DROP COLUMN are ignored: a column already gone is no failure.
void dropIgnoringErrors(ItemWriter& writer, const QSet<QString>& present, const QString& table,
                        const QString& column)
{
    // The set holds lower-case names, hence the lowered lookup; an absent column costs no
    // statement.
    if (!present.contains(column.toLower()))
        return;
    // The drop gets a savepoint of its own within the confirmation's transaction, and the commit
    // is reached only when the drop succeeded.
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

Status removeReportColumns(ItemWriter& writer, const QString& name, const QString& openCategory)
{
    db::SuiteDatabase& db = writer.database();
    if (!db.tableExists(u"WA_WjBItemTitle"_s))
        return {};
    QString sql = u"SELECT DISTINCT cWjGradeNum, cExpression FROM WA_WjBItemTitle "
                  "WHERE lower(cExpression) LIKE lower(?) ESCAPE '\\'"_s;
    // LIKE only narrows the candidates: it also finds the name inside a longer word, and
    // containsWord below decides.
    QVariantList params{likeContaining(name)};
    if (!openCategory.isEmpty()) {
        sql += u" AND cWjGradeNum = ?"_s;
        params << openCategory;
    }
    const Result<db::Rows> columns = db.rows(sql, params);
    if (!columns.ok())
        return columns.error();
    for (const QVariantList& row : *columns) {
        const QString expression = row.value(1).toString();
        if (!containsWord(expression, name))
            continue;
        // The select is DISTINCT, so this one delete takes every row of the category that carries
        // the same expression.
        if (const db::ExecResult r = writer.execute(
                u"DELETE FROM WA_WjBItemTitle WHERE cWjGradeNum = ? AND cExpression = ?"_s, {row.value(0), expression});
            !r)
            return r;
    }
    return {};
}

QSet<int> heldIds(const QList<ItemRow>& rows)
{
    QSet<int> kept;
    // Rows not yet stored have id 0 and match no stored item, so they are left out.
    for (const ItemRow& r : rows)
        if (const int id = r.id)
            kept.insert(id);
    return kept;
}

Prompt inUseRefusal(const QString& name)
{
    return Prompt::plain(u"    工资项目["_s + name + u"]已使用不得删除。    "_s);
}

Prompt hasDataRefusal(const QString& name)
{
    return Prompt::plain(u"    工资项目["_s + name + u"]有本年数据不得删除    "_s);
}

} // namespace

DeleteCheck DeleteItemRow(db::SuiteDatabase& db, const QList<ItemRow>& rows, int row,
                          const QList<FormulaRow>& formulas, ItemDataProbe& probe, const QString& openCategory)
{
    const DeleteCheck ask{false, {u"  确实要删除工资项目吗？  "_s, {}, Prompt::Icon::None, Prompt::Buttons::YesNo, false}};
    // There is no row to delete, so the refusal carries an empty prompt.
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
    // Id 0 means the item was never stored, so there is no usage or data to look up.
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

Result<Prompt> LeavingItemsRefusal(db::SuiteDatabase& db, const QList<ItemRow>& rows, ItemSetMode mode,
                                   const QString& openCategory, const QSet<int>& unseen)
{
    const bool master = isMasterMode(mode);
    const Result<db::Rows> items =
        master ? db.rows(u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle FROM WA_WjtblSet ORDER BY iWjItem_id"_s)
               : db.rows(u"SELECT t.iWjItem_id, t.cSetWjItemName, t.iSetWjItemStyle FROM WA_WjItem i "
                         "INNER JOIN WA_WjtblSet t ON t.iWjItem_id = i.iWjItem_id WHERE i.cWjGradeNum = ? "
                         "ORDER BY t.iWjItem_id"_s,
                         {openCategory});
    if (!items.ok())
        return items.error();
    const QSet<int> kept = heldIds(rows) | unseen;
    ItemDataProbe probe(db, openCategory);
    for (const QVariantList& item : *items) {
        const int id = item.value(0).toInt();
        const QString name = item.value(1).toString();
        // Ids up to 6 are exempt in the master modes, where DropDeletedItems skips them too. In a
        // category they are tested like the others.
        if (kept.contains(id) || (master && id <= 6))
            continue;
        // The same tests as the button's, now that no other writer can slip in between.
        if (ItemIsUsed(db, id, name, openCategory))
            return inUseRefusal(name);
        // Style 0 marks a number item, as addItem stores it.
        if (probe.anyValue(id, item.value(2).toInt() == 0))
            return hasDataRefusal(name);
    }
    return Prompt{};
}

void removeItemRow(QList<ItemRow>& rows, int row, QList<FormulaRow>& formulas, QList<PickedItem>& picks)
{
    if (row < 0 || row >= rows.size())
        return;
    // The name is copied because the row is removed at the end while the filters still need it.
    const QString name = rows[row].name;
    formulas.removeIf([&](const FormulaRow& f) { return f.name == name; });
    const int id = rows[row].id;
    // A stored row must match by name and id: removing id 12 leaves a pick of the same name with
    // id 15. A row with id 0 matches by name alone.
    picks.removeIf([&](const PickedItem& p) { return p.name == name && (id == 0 || p.id == id); });
    rows.removeAt(row);
}

Status DropDeletedItems(ItemWriter& writer, const QList<ItemRow>& rows, const QString& openCategory,
                        const QSet<int>& unseen)
{
    db::SuiteDatabase& db = writer.database();
    const QSet<int> kept = heldIds(rows) | unseen;
    const Result<db::Rows> items =
        db.rows(u"SELECT iWjItem_id, cSetWjItemName FROM WA_WjtblSet ORDER BY iWjItem_id"_s);
    if (!items.ok())
        return items.error();
    // Read once before the loop; each item drops only its own columns, so the sets stay good for
    // later items.
    const QSet<QString> dataColumns = columnNames(db, u"WA_WjData"_s);
    const QSet<QString> summaryColumns = columnNames(db, u"WA_WjHZB"_s);
    const QString category = openCategory.isEmpty() ? u"000"_s : openCategory;
    for (const QVariantList& item : *items) {
        const int id = item.value(0).toInt();
        const QString name = item.value(1).toString();
        // With 1 to 9 stored, 1 to 7 in the grid and 9 unseen, only 8 is dropped.
        if (id <= 6 || kept.contains(id))
            continue;
        dropIgnoringErrors(writer, dataColumns, u"WA_WjData"_s, db::ident::itemColumn(id));
        dropIgnoringErrors(writer, summaryColumns, u"WA_WjHZB"_s, db::ident::itemGroupColumn(id));
        // Takes openCategory rather than category: empty means the report columns of all
        // categories here, whereas "000" would limit the search to that one.
        if (Status removed = removeReportColumns(writer, name, openCategory); !removed.ok())
            return removed;
        if (const db::ExecResult r = writer.execute(
                u"DELETE FROM WA_WjItem WHERE (cWjGradeNum = '000' OR cWjGradeNum = ?) AND iWjItem_id = ?"_s,
                {category, id});
            !r)
            return r;
        if (const db::ExecResult r = writer.execute(u"DELETE FROM WA_WjtblSet WHERE iWjItem_id = ?"_s, {id}); !r)
            return r;
    }
    return {};
}

} // namespace wj::items
