#include "items/confirmitemset.h"

#include "items/deleteitem.h"
#include "items/itemwriter.h"
#include "items/totals.h"
#include "platform/core/log.h"
#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "shell/grade.h"
#include "shell/monthwrite.h"
#include "shell/statustexts.h"
#include "shell/loginstate.h"
#include "shell/texthelpers.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace wj::items {

using namespace Qt::Literals::StringLiterals;
using db::ColumnDef;

namespace {

// Characters of the value written without decimals, its minus sign included.
int integerChars(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 1;
    return int(QString::number(std::round(v.toDouble()), 'f', 0).size());
}

ColumnDef itemColumnDef(const QString& name, bool number, int decimals, int precision = 18)
{
    if (number)
        return ColumnDef::amount(name, decimals, precision).withDefault(0);
    return ColumnDef::text(name, 20);
}

} // namespace

ConfirmItemSet::ConfirmItemSet(db::SuiteDatabase& db, const shell::Grade& grade, const shell::LoginContext& login)
    : ConfirmItemSet(db, grade, itemSetMode(login))
{
}

ConfirmItemSet::ConfirmItemSet(db::SuiteDatabase& db, const shell::Grade& grade, ItemSetMode mode)
    : m_db(db)
    , m_mode(mode)
    , m_category(mode != ItemSetMode::MasterList ? grade.cWjGradeNum : u"000"_s)
    , m_categoryOpen(mode != ItemSetMode::MasterList)
    , m_withholdsTax(grade.bMinus_tax)
    , m_ownWriter(std::make_unique<ItemWriter>(db))
    , m_writer(m_ownWriter.get())
{
}

ConfirmItemSet::~ConfirmItemSet() = default;

void ConfirmItemSet::setWriter(ItemWriter* writer)
{
    m_writer = writer ? writer : m_ownWriter.get();
}

void ConfirmItemSet::setFormulaCheck(std::function<bool(const QString&)> check)
{
    m_formulaCheck = std::move(check);
}

ConfirmResult ConfirmItemSet::run(QList<ItemRow>& rows, QList<FormulaRow>& formulas)
{
    ConfirmResult result;
    DropIncompleteRows(rows);
    formulas.removeIf([](const FormulaRow& f) { return f.name.trimmed().isEmpty(); });

    // The totals follow the grid and the tax option; rebuilt first, a total that
    // no longer matches is a change like any other.
    if (m_categoryOpen)
        RebuildTotalFormulas(formulas, rows, m_withholdsTax);
    if (itemsUnchanged(rows)) {
        result.itemChange = false;
        if (!m_categoryOpen || formulasUnchanged(formulas)) {
            result.formulaChange = false;
            return result;
        }
    }

    if (!checkNames(rows, result))
        return result;
    if (m_categoryOpen && result.formulaChange && !checkFormulas(formulas, result))
        return result;

    const QList<ItemRow> rowsBefore = rows;
    if (const Status written = write(rows, formulas, result.itemChange, m_categoryOpen && result.formulaChange);
        !written.ok()) {
        rows = rowsBefore;
        if (written.is(ErrorKind::Refused)) {
            result.status = ConfirmResult::Status::Refused;
            result.refusal = Prompt::plain(written.error().message);
            return result;
        }
        result.status = ConfirmResult::Status::Failed;
        result.error = shell::failureText(lcItems(), written.error(), u"confirming the items of "_s + m_category);
        return result;
    }
    result.status = ConfirmResult::Status::Saved;
    // Told only of a list that did change: a refused or failed confirmation changed nothing.
    if (!m_categoryOpen)
        result.notice = {u"工资项目已经改变，请确认各工资类别的公式是否正确。   \r\n否则计算结果可能不正确。"_s,
                         u"工资管理"_s, Prompt::Icon::Information, Prompt::Buttons::Ok, false};
    return result;
}

bool ConfirmItemSet::itemsUnchanged(const QList<ItemRow>& rows)
{
    const QString columns =
        u"SELECT WA_WjtblSet.iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, iSetWjItemProp"_s;
    db::SuiteRecordset rs =
        m_mode == ItemSetMode::MasterList
            ? m_db.openRecordset(columns + u" FROM WA_WjtblSet ORDER BY iWjNum, iWjItem_id"_s)
            : m_db.openRecordset(columns
                                     + u" FROM WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = "
                                       "WA_WjtblSet.iWjItem_id WHERE WA_WjItem.cWjGradeNum = ? ORDER BY WA_WjItem.iOrder"_s,
                                 {m_category});
    if (!rs.isOpen() || rs.RecordCount() == 0 || rs.RecordCount() != rows.size())
        return false;
    for (const ItemRow& row : rows) {
        // A withheld-tax row while tax is not withheld is always written again.
        if (!m_withholdsTax && row.name == u"代扣税"_s)
            return false;
        const int style = rs.value(2).toInt();
        const QVariant decimals = rs.value(4);
        const bool same = row.id == rs.value(0).toInt() && row.name == rs.value(1).toString()
                          && row.type == typeOfStyle(style) && row.length == rs.value(3).toInt()
                          && row.prop == propOfCode(rs.value(5).toInt())
                          // A character item stores 0 and shows none: its decimals are no difference.
                          && (style != 0 || (!decimals.isNull() && row.decimals == decimals.toInt()));
        if (!same)
            return false;
        rs.MoveNext();
    }
    return true;
}

bool ConfirmItemSet::formulasUnchanged(QList<FormulaRow>& formulas)
{
    const QList<FormulaRow> stored = loadFormulaList(m_db, m_category);
    return !stored.isEmpty() && stored == formulas;
}

bool ConfirmItemSet::checkNames(QList<ItemRow>& rows, ConfirmResult& result) const
{
    for (int r = 0; r < rows.size(); ++r) {
        const bool valid = CheckItemName(rows, r);
        const QString& name = rows[r].name;
        QString refusal;
        if (hasConfusingChar(name))
            refusal = u"工资项目名称中使用了可能引起混淆的字符()\"'等，请用其他字符代替。"_s;
        // Pasted names may hold characters the formulas read as operators, and a name
        // such as "and" would make every total that adds it unreadable.
        else if (!valid || !isLegalItemName(name))
            refusal = u"  非法的工资项目名称  "_s;
        if (!refusal.isEmpty()) {
            result.status = ConfirmResult::Status::Refused;
            result.refusal = Prompt::plain(refusal);
            result.refusalRow = r;
            return false;
        }
    }
    return true;
}

namespace {

// What a formula column holds; longer texts are never stored.
bool tooLong(const QString& formula)
{
    return shell::AnsiLen(formula) >= 400;
}

Prompt tooLongPrompt(const QString& name)
{
    return Prompt::itemSetInfo(u"    ["_s + name + u"] 公式定义超长，请修改公式或删除公式中的空格。    "_s);
}

} // namespace

bool ConfirmItemSet::checkFormulas(const QList<FormulaRow>& formulas, ConfirmResult& result) const
{
    for (int i = 0; i < formulas.size(); ++i) {
        const FormulaRow& f = formulas[i];
        const bool total = isSystemFixedName(f.name);
        if (f.formula.isEmpty() && !total)
            continue;
        Prompt refusal;
        // The operator cannot shorten a rebuilt total: it is left unstored rather than
        // blocking every confirmation of the category.
        if (total && tooLong(f.formula))
            result.totalsLeftOut << tooLongPrompt(f.name);
        else if (tooLong(f.formula))
            refusal = tooLongPrompt(f.name);
        else if (!total && m_formulaCheck && !f.formula.trimmed().isEmpty() && !m_formulaCheck(f.formula))
            refusal = Prompt::itemSetInfo(u"    非法的公式定义！    "_s);
        if (!refusal.isEmpty()) {
            result.status = ConfirmResult::Status::Refused;
            result.refusal = refusal;
            result.refusalFormulaRow = i;
            return false;
        }
    }
    return true;
}

Status ConfirmItemSet::write(QList<ItemRow>& rows, const QList<FormulaRow>& formulas, bool itemChange,
                             bool formulaChange)
{
    m_roundedItems.clear();
    return db::withTransaction(m_db, [&]() -> Status {
        // Before any column is altered, added or dropped (each takes its table
        // whole) and before the settings the months' marks vouch for change:
        // what every writer holds first, in the writers' order.
        if (Status held = shell::holdOpenMonths(m_db); !held.ok())
            return held;
        const Result<QSet<int>> unseen = unseenItems();
        if (!unseen.ok())
            return unseen.error();
        // What "删 除" found unused may have been taken into a category or given
        // a value elsewhere since: asked again before anything is written.
        if (itemChange) {
            const Result<Prompt> refusal =
                LeavingItemsRefusal(m_db, rows, m_mode, m_categoryOpen ? m_category : QString(), *unseen);
            if (!refusal.ok())
                return refusal.error();
            if (!refusal->isEmpty())
                return Error{ErrorKind::Refused, refusal->text, {}};
        }
        if (isMasterMode(m_mode) && itemChange) {
            if (Status s = DropDeletedItems(*m_writer, rows, m_categoryOpen ? m_category : QString(), *unseen); !s.ok())
                return s;
            if (Status s = saveMasterItems(rows); !s.ok())
                return s;
            if (Status s = renumberItems(rows); !s.ok())
                return s;
        }
        if (m_mode != ItemSetMode::MasterList)
            if (Status s = writeCategoryItems(rows, *unseen); !s.ok())
                return s;
        if (formulaChange)
            if (Status s = SaveFormulas(formulas); !s.ok())
                return s;
        return clearMarks(formulaChange);
    });
}

Status ConfirmItemSet::clearMarks(bool formulaChange)
{
    // Fewer decimals rounded the item's stored amounts, in the rows and the
    // totals of every category that holds it: neither mark holds there.
    if (!m_roundedItems.isEmpty()) {
        QStringList marks;
        QVariantList ids;
        for (const int id : std::as_const(m_roundedItems)) {
            marks << u"?"_s;
            ids << id;
        }
        const Result<db::Rows> holders =
            m_db.rows(u"SELECT DISTINCT cWjGradeNum FROM WA_WjItem WHERE iWjItem_id IN ("_s + marks.join(u", "_s)
                          + u") ORDER BY cWjGradeNum"_s,
                      ids);
        if (!holders.ok())
            return holders.error();
        QStringList categories;
        for (const QVariantList& r : *holders)
            categories << r.value(0).toString();
        if (Status cleared = shell::clearOpenMonthsMarks(m_db, categories, shell::MarksTaken::Both); !cleared.ok())
            return cleared;
    }
    // Changed formulas leave the rows as stored, but no longer as a calculation gives them.
    if (formulaChange && m_categoryOpen)
        return shell::clearOpenMonthsMarks(m_db, {m_category}, shell::MarksTaken::Calculated);
    return {};
}

Status ConfirmItemSet::saveMasterItems(QList<ItemRow>& rows)
{
    struct Stored
    {
        QString name;
        int style;
        QVariant decimals;
    };
    QHash<int, Stored> stored;
    const Result<db::Rows> items =
        m_db.rows(u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle, iDecimal FROM WA_WjtblSet"_s);
    if (!items.ok())
        return items.error();
    for (const QVariantList& item : *items)
        stored.insert(item.value(0).toInt(), {item.value(1).toString(), item.value(2).toInt(), item.value(3)});

    // Row by row in grid order: renames, new items, altered decimals.
    QList<int> existing;
    for (int i = 0; i < rows.size(); ++i) {
        ItemRow& row = rows[i];
        const auto it = stored.constFind(row.id);
        if (it == stored.constEnd()) {
            if (!row.name.isEmpty())
                if (Status added = addItem(row); !added.ok())
                    return added;
            continue;
        }
        existing << i;
        const int id = it.key();
        if (row.name != it->name) {
            row.name = shell::AnsiLeft(row.name, 20);
            if (const db::ExecResult r = m_writer->execute(
                    u"UPDATE WA_WjtblSet SET cSetWjItemName = ? WHERE iWjItem_id = ?"_s, {row.name, id});
                !r)
                return r;
        }
        if (it->style == 0) {
            const int decimals = row.decimals.value_or(0);
            if (it->decimals.isNull() || it->decimals.toInt() != decimals) {
                if (Status altered = alterDecimals(id, decimals); !altered.ok())
                    return altered;
                if (it->decimals.isNull() || decimals < it->decimals.toInt())
                    m_roundedItems << id;
            }
        }
    }
    for (int i : existing) {
        const ItemRow& row = rows[i];
        if (const db::ExecResult r = m_writer->execute(
                u"UPDATE WA_WjtblSet SET iSetWjItemStyle = ?, iSetWjItemLenth = ?, iDecimal = ?, "
                "iSetWjItemProp = ? WHERE iWjItem_id = ?"_s,
                {styleCode(row.type), row.length, row.decimals.value_or(0), propCode(row.prop), row.id});
            !r)
            return r;
    }
    return {};
}

Status ConfirmItemSet::addItem(ItemRow& row)
{
    row.name = shell::AnsiLeft(row.name, 20);
    const bool number = row.type != ItemType::Text;
    const int length = row.length;
    const int decimals = number ? row.decimals.value_or(0) : 0;
    // The columns take the id the database gave the row: after the highest item
    // was deleted the next id is not the highest plus one.
    const Result<QVariant> key = m_writer->insertReturningKey(
        u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
        u"iSetWjItemProp) "
        "VALUES (?, ?, ?, ?, ?)"_s,
        {row.name, number ? 0 : 1, length == 0 ? 1 : length, decimals, propCode(row.prop)}, u"iWjItem_id"_s);
    if (!key.ok())
        return key.error();
    const int id = key->toInt();
    if (id <= 0)
        return Error::database(u"WA_WjtblSet: no id for "_s + row.name);
    if (const db::ExecResult r =
            m_writer->addColumn(u"WA_WjData"_s, itemColumnDef(db::ident::itemColumn(id), number, decimals));
        !r)
        return r;
    if (const db::ExecResult r =
            m_writer->addColumn(u"WA_WjHZB"_s, itemColumnDef(db::ident::itemGroupColumn(id), number, decimals));
        !r)
        return r;
    row.id = id;
    return {};
}

int ConfirmItemSet::precisionFor(int id, int decimals)
{
    // The widest stored value, of either sign and in either table, must still fit.
    int widest = 1;
    const auto measure = [&](const QString& table, const QString& column) {
        if (!m_db.columnExists(table, column))
            return;
        const Result<db::Rows> range =
            m_db.rows(u"SELECT max("_s + column + u"), min("_s + column + u") FROM "_s + table);
        // Unmeasured, the column gets the least precision; a value that no longer
        // fits makes the ALTER itself fail.
        if (!range.ok())
            logged(lcItems(), range.error(), u"the widest value of "_s + column);
        else if (!range->isEmpty())
            widest = std::max({widest, integerChars(range->first().value(0)), integerChars(range->first().value(1))});
    };
    measure(u"WA_WjData"_s, db::ident::itemColumn(id));
    measure(u"WA_WjHZB"_s, db::ident::itemGroupColumn(id));
    return std::max(18, widest + decimals);
}

Status ConfirmItemSet::alterDecimals(int id, int decimals)
{
    const int precision = precisionFor(id, decimals);
    const auto alter = [&](const QString& table, const QString& column) -> Status {
        const QList<db::ColumnInfo> cols = m_db.columns(table);
        const auto c = std::find_if(cols.begin(), cols.end(), [&](const db::ColumnInfo& info) {
            return info.name.compare(column, Qt::CaseInsensitive) == 0;
        });
        if (c == cols.end())
            return m_writer->addColumn(table, itemColumnDef(column, true, decimals, precision));
        if (c->isNumeric && c->scale == decimals && c->precision == precision)
            return {};
        return m_writer->alterColumn(table, ColumnDef::amount(column, decimals, precision));
    };
    if (Status s = alter(u"WA_WjData"_s, db::ident::itemColumn(id)); !s.ok())
        return s;
    return alter(u"WA_WjHZB"_s, db::ident::itemGroupColumn(id));
}

Status ConfirmItemSet::renumberItems(const QList<ItemRow>& rows)
{
    for (int i = 0; i < rows.size(); ++i)
        if (const int id = rows[i].id)
            if (const db::ExecResult r =
                    m_writer->execute(u"UPDATE WA_WjtblSet SET iWjNum = ? WHERE iWjItem_id = ?"_s, {i + 1, id});
                !r)
                return r;
    return {};
}

Result<QSet<int>> ConfirmItemSet::unseenItems()
{
    QSet<int> unseen;
    if (!m_shown)
        return unseen;
    // The single category's grid is its item list: an item of the list it
    // does not hold goes, unless the category took it after the window opened.
    const Result<db::Rows> stored =
        m_mode == ItemSetMode::MasterList
            ? m_db.rows(u"SELECT iWjItem_id FROM WA_WjtblSet"_s)
            : m_db.rows(u"SELECT iWjItem_id FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {m_category});
    if (!stored.ok())
        return stored.error();
    for (const QVariantList& r : *stored)
        if (const int id = r.value(0).toInt(); !m_shown->contains(id))
            unseen.insert(id);
    return unseen;
}

Status ConfirmItemSet::writeCategoryItems(const QList<ItemRow>& rows, const QSet<int>& unseen)
{
    if (const db::ExecResult r = m_writer->execute(u"DELETE FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {m_category}); !r)
        return r;
    QList<int> ids;
    for (const ItemRow& row : rows)
        if (row.id != 0)
            ids << row.id;
    // Taken in elsewhere since the window opened: kept, after the grid's.
    QList<int> added(unseen.cbegin(), unseen.cend());
    std::sort(added.begin(), added.end());
    for (const int id : std::as_const(added))
        if (!ids.contains(id))
            ids << id;
    int order = 0;
    for (const int id : std::as_const(ids))
        if (const db::ExecResult r = m_writer->execute(
                u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s, {m_category, id, ++order});
            !r)
            return r;
    return {};
}

Status ConfirmItemSet::SaveFormulas(const QList<FormulaRow>& formulas)
{
    // Without the ids no formula could be written back: the category's formulas
    // would be deleted and none stored.
    const Result<db::Rows> items =
        m_db.rows(u"SELECT iWjItem_id, cSetWjItemName FROM WA_WjtblSet ORDER BY iWjNum"_s);
    if (!items.ok())
        return items.error();
    QHash<QString, int> idOfName;
    for (const QVariantList& item : *items)
        if (const QString key = item.value(1).toString().toLower(); !idOfName.contains(key))
            idOfName.insert(key, item.value(0).toInt());

    if (const db::ExecResult r = m_writer->execute(u"DELETE FROM WA_Formula WHERE cWjGradeNum = ?"_s, {m_category}); !r)
        return r;
    for (int i = 0; i < formulas.size(); ++i) {
        const FormulaRow& f = formulas[i];
        if ((f.formula.isEmpty() && !isSystemFixedName(f.name)) || tooLong(f.formula))
            continue;
        const auto it = idOfName.constFind(f.name.toLower());
        if (it == idOfName.constEnd())
            continue;
        if (const db::ExecResult r = m_writer->execute(
                u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES (?, ?, ?, ?)"_s,
                {m_category, it.value(), f.formula, i});
            !r)
            return r;
    }
    return {};
}

} // namespace wj::items
