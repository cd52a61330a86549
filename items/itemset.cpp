/*
 * Runs the item set-up: it loads items, reference names and formulas, decides which cell edits are
 * allowed, takes the edits and hands everything to the confirmation. The mode, fixed at
 * construction, decides whether the account's item list or a category's choice is worked on. Edits
 * are made on copies of the model rows and then set back, so that the views follow. load() creates
 * the probe behind the data checks and therefore has to come before them. Formula checks share one
 * expression bridge, whose data is opened for the check and closed again afterwards.
 */
#include "items/itemset.h"

#include "items/exprbridge.h"
#include "items/itemwriter.h"
#include "items/renameitem.h"
#include "items/totals.h"
#include "platform/core/log.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString fixedNotEditable = u"  系统固定项目不得修改  "_s;

// Names that a reference pick never overwrites in the master modes.
bool isTotalOrChange(const QString& name)
{
    return isSystemFixedName(name) || name == u"上月扣零"_s || name == u"本月扣零"_s || name == u"代扣税"_s
           || name == u"扣零余额"_s;
}

// For a number item without stored decimals the flag decides: true gives 2, false leaves them
// unset. A character item gets no decimals even when the record holds some.
ItemRow rowFromRecord(const db::SuiteRecordset& rs, bool nullDecimalsAsTwo)
{
    ItemRow row;
    const int style = rs[u"iSetWjItemStyle"_s].toInt();
    row.id = rs[u"iWjItem_id"_s].toInt();
    row.name = rs[u"cSetWjItemName"_s].toString();
    row.type = typeOfStyle(style);
    row.length = rs[u"iSetWjItemLenth"_s].toInt();
    const QVariant decimals = rs[u"iDecimal"_s];
    if (style == 0 && (!decimals.isNull() || nullDecimalsAsTwo))
        row.decimals = decimals.isNull() ? 2 : decimals.toInt();
    row.prop = propOfCode(rs[u"iSetWjItemProp"_s].toInt());
    return row;
}

} // namespace

ItemSet::ItemSet(db::SuiteDatabase& db, const shell::Grade& grade, const shell::LoginContext& login)
    : ItemSet(db, grade, login, itemSetMode(login))
{
}

// Members are initialized in the order the class declares them, and m_category reads
// m_categoryOpen, so m_categoryOpen must stay declared ahead of it.
ItemSet::ItemSet(db::SuiteDatabase& db, const shell::Grade& grade, const shell::Session& session, ItemSetMode mode)
    : m_db(db)
    , m_grade(grade)
    , m_session(session)
    , m_mode(mode)
    , m_categoryOpen(mode != ItemSetMode::MasterList)
    , m_category(m_categoryOpen ? grade.cWjGradeNum : u"000"_s)
    , m_bridge(std::make_unique<ExprBridge>(db, grade, session))
{
    m_bridge->setHistoryRefused(true);
}

ItemSet::~ItemSet() = default;

// The change works on a copy, and the model is updated only after it returns. Until then rows()
// still gives the old rows, so a change must read and write the list it is handed.
void ItemSet::editRows(const std::function<void(QList<ItemRow>&)>& change)
{
    QList<ItemRow> rows = m_rows.rows();
    change(rows);
    m_rows.setRows(rows);
}

void ItemSet::editFormulas(const std::function<void(QList<FormulaRow>&)>& change)
{
    QList<FormulaRow> formulas = m_formulas.rows();
    change(formulas);
    m_formulas.setRows(formulas);
}

// Both lists are changed before either model is updated, so a step that touches an item and its
// formulas works on a matching pair.
void ItemSet::editRowsAndFormulas(const std::function<void(QList<ItemRow>&, QList<FormulaRow>&)>& change)
{
    QList<ItemRow> rows = m_rows.rows();
    QList<FormulaRow> formulas = m_formulas.rows();
    change(rows, formulas);
    m_rows.setRows(rows);
    m_formulas.setRows(formulas);
}

Status ItemSet::load()
{
    // Picks and formulas go first, so a load that stops at an error below does not leave those of
    // the previous load behind.
    m_picks.clear();
    m_formulas.setRows({});
    // The probe gets an empty category when none is open, not the "000" kept in m_category,
    // because empty is what it takes as "none open".
    m_probe = std::make_unique<ItemDataProbe>(m_db, m_categoryOpen ? m_category : QString());
    if (Status s = loadRows(); !s.ok())
        return s;
    if (Status s = loadReferenceNames(); !s.ok())
        return s;
    if (m_categoryOpen) {
        QList<FormulaRow> formulas = loadFormulaList(m_db, m_category);
        // Asks whether the category has formulas of its own; false is the answer used when the
        // query fails.
        const bool stored = answerOr(m_db.exists(u"SELECT 1 FROM WA_Formula WHERE cWjGradeNum = ?"_s, {m_category}),
                                     false, lcItems(), u"stored formulas"_s);
        // The category grid is a different one: the master grid then holds no rows to add up.
        const QList<ItemRow> none;
        DefaultTotalFormulas(formulas, m_mode == ItemSetMode::Category ? none : rows(), stored,
                             m_mode == ItemSetMode::SingleCategory);
        m_formulas.setRows(formulas);
        // The formula page needs at least one person in the category. With no category open this
        // flag is not touched here.
        m_formulaPageEnabled = answerOr(m_db.exists(u"SELECT 1 FROM WA_psn WHERE cWjGradeNum = ?"_s, {m_category}),
                                        false, lcItems(), u"persons of the category"_s);
    }
    return {};
}

Status ItemSet::loadRows()
{
    // The id is written with its table name because both joined tables have that column; the other
    // columns are bare and so must exist in only one of the two.
    const QString columns = u"SELECT WA_WjtblSet.iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, "
                            "iDecimal, iSetWjItemProp FROM "_s;
    db::SuiteRecordset rs =
        m_categoryOpen
            ? m_db.openRecordset(columns
                                     + u"WA_WjItem INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = "
                                       "WA_WjtblSet.iWjItem_id WHERE WA_WjItem.cWjGradeNum = ? ORDER BY WA_WjItem.iOrder"_s,
                                 {m_category})
            : m_db.openRecordset(columns + u"WA_WjtblSet ORDER BY iWjNum, WA_WjtblSet.iWjItem_id"_s);
    // The grid is emptied so that rows of an earlier load do not pass for current ones. When the
    // recordset carries no error text, the database's last failure is reported instead.
    if (!rs.isOpen()) {
        m_rows.setRows({});
        return rs.error().isEmpty() ? m_db.lastFailure() : rs.failure();
    }
    QList<ItemRow> rows;
    m_shown.clear();
    for (; !rs.Eof(); rs.MoveNext()) {
        rows.append(rowFromRecord(rs, isMasterMode(m_mode)));
        // Remembers the ids shown at opening; confirm() hands them to the confirmation.
        m_shown.insert(rows.last().id);
    }
    m_rows.setRows(rows);
    return {};
}

Status ItemSet::loadReferenceNames()
{
    m_referenceNames.clear();
    // The master modes offer the plain names of WA_WjNameList, while a category can choose only
    // among items that already exist in WA_WjtblSet.
    if (isMasterMode(m_mode)) {
        const Result<db::Rows> names = m_db.rows(u"SELECT iNum, cWjItemName FROM WA_WjNameList ORDER BY iNum"_s);
        if (!names.ok())
            return names.error();
        for (const QVariantList& row : *names)
            m_referenceNames << row.value(1).toString();
        return {};
    }
    const Result<db::Rows> items =
        m_db.rows(u"SELECT iWjItem_id, cSetWjItemName FROM WA_WjtblSet ORDER BY iWjNum, iWjItem_id"_s);
    if (!items.ok())
        return items.error();
    for (const QVariantList& row : *items) {
        const int id = row.value(0).toInt();
        const QString name = row.value(1).toString();
        // Keeps items out of the pick list by id or by name: id 3 is left out, as is 本月扣零 under
        // any id, while an ordinary name with id 4 is offered.
        if (id <= 3 || name == u"代扣税"_s || name.contains(u"扣零"_s))
            continue;
        m_referenceNames << name;
    }
    return {};
}

bool ItemSet::isHiddenName(const QString& name) const
{
    if (name == u"代扣税"_s && !m_grade.bMinus_tax)
        return true;
    // A part match covers 本月扣零, 上月扣零, 累计扣零 and 扣零余额 in one test, and also hides any other item
    // whose name contains 扣零.
    return name.contains(u"扣零"_s) && m_grade.iInteger_DW == 0;
}

bool ItemSet::isHidden(int row) const
{
    // A row outside the grid counts as not hidden, so this test does not replace a range check.
    return row >= 0 && row < rows().size() && isHiddenName(rows()[row].name);
}

// A row with id 0 has not been stored, so it is answered without asking the database. The row must
// be in range.
bool ItemSet::hasData(int row)
{
    const ItemRow& r = rows()[row];
    return r.id != 0 && m_probe->sumIsNonZero(r.id, r.isNumber());
}

CellEdit ItemSet::beginCellEdit(int row, int col)
{
    CellEdit edit;
    // These cases return without a refusal, so there is no message to show; in Category mode no
    // cell is edited this way.
    if (row < 0 || row >= rows().size() || isHidden(row) || m_mode == ItemSetMode::Category)
        return edit;
    const ItemRow r = rows()[row];
    // The length is left out of this refusal, so even 应发合计 can be given another display length.
    if (col != ColLength && isProtectedName(r.name)) {
        edit.refusal = Prompt::plain(fixedNotEditable);
        return edit;
    }
    // Asked once, before the switch, because the name, type and length cases all depend on it.
    const bool data = hasData(row);
    switch (col) {
    case ColName:
        // Data is tested before the id, so a stored item with data gets the data message and only
        // one without data is pointed to renaming. Typing directly into the cell is left to rows
        // that are not stored yet or have no name.
        if (data)
            edit.refusal = Prompt::plain(u"  该工资项目有数据，不得删除或修改。  "_s);
        else if (r.id != 0 && !r.name.isEmpty())
            edit.refusal = Prompt::plain(u"  项目名称，请通过<重命名>修改。  "_s);
        else
            edit = {CellEdit::Editor::NameBox, {}, r.name, 0, 0, {}};
        break;
    case ColType:
        if (isFixedAttributeName(r.name))
            edit.refusal = Prompt::plain(fixedNotEditable);
        else if (r.id == 0 && !data)
            edit = {CellEdit::Editor::TypeList, {}, typeText(r.type), 0, 0, {u"数字"_s, u"字符"_s}};
        else
            edit.refusal = Prompt::plain(u"  数据类型，不得修改。  "_s);
        break;
    case ColLength: {
        edit.editor = CellEdit::Editor::NumberBox;
        edit.text = ItemTableModel::text(r, ColLength);
        if (r.isNumber()) {
            // The minimum keeps what is already there. With data, a length of 10 cannot go below
            // 10; without data, 2 decimals ask for at least 4, the same margin of 2 that
            // mostDecimalsOf uses.
            edit.minimum = 2;
            if (data)
                edit.minimum = std::max(2, r.length);
            else if (r.decimals && *r.decimals >= 0)
                edit.minimum = *r.decimals + 2;
            edit.maximum = kLongestNumberItem;
        } else {
            edit.minimum = 1;
            edit.maximum = kLongestTextItem;
        }
        break;
    }
    case ColDecimals:
        // A character item has no decimals, so the cell gets neither an editor nor a message.
        if (!r.isNumber())
            break;
        edit.editor = CellEdit::Editor::NumberBox;
        edit.text = ItemTableModel::text(r, ColDecimals);
        edit.minimum = 0;
        // A length of 5 allows 3 decimals; a length of 12 allows 6, where the general limit takes
        // over.
        edit.maximum = mostDecimalsOf(r.length);
        break;
    case ColProp:
        if (isFixedAttributeName(r.name)) {
            edit.refusal = Prompt::plain(fixedNotEditable);
            break;
        }
        edit.editor = CellEdit::Editor::PropList;
        edit.text = propText(r.prop);
        edit.choices = r.isNumber() ? QStringList{u"增项"_s, u"减项"_s, u"其它"_s} : QStringList{u"其它"_s};
        break;
    default:
        break;
    }
    return edit;
}

QString ItemSet::nameTyped(int row, const QString& text, bool* cellTook)
{
    const QString cleaned = cleanTypedName(text);
    // While typing, a reserved word is not written to the row: after "a" and "ab", typing "abs"
    // leaves the row at "ab". The cleaned text is returned either way.
    const bool took = isMasterMode(m_mode) && row >= 0 && row < rows().size() && !CheckFixItem(cleaned);
    if (took)
        editRows([&](QList<ItemRow>& rows) { rows[row].name = cleaned; });
    if (cellTook)
        *cellTook = took;
    return cleaned;
}

// The name is put into the row first because CheckItemName judges a row inside its list. A refused
// name leaves the cell empty; the former name does not come back. The row must be in range.
bool ItemSet::takeName(int row, const QString& name)
{
    bool valid = false;
    editRows([&](QList<ItemRow>& rows) {
        rows[row].name = name;
        valid = CheckItemName(rows, row);
        if (!valid)
            rows[row].name.clear();
    });
    return valid;
}

Prompt ItemSet::nameEntered(int row, const QString& text)
{
    if (row < 0 || row >= rows().size())
        return {};
    return takeName(row, text) ? Prompt() : Prompt::plain(u"  非法工资项目名称  "_s);
}

Prompt ItemSet::nameLeft(int row, const QString& text)
{
    // Only the full-width brackets are looked for here. The warning is returned even when the row
    // is out of range and there is no name to clear.
    if (!text.contains(u'（') && !text.contains(u'）'))
        return {};
    if (row >= 0 && row < rows().size())
        editRows([&](QList<ItemRow>& rows) { rows[row].name.clear(); });
    return {u"项目名称不合法，请重新输入！"_s, {}, Prompt::Icon::Warning, Prompt::Buttons::Ok, false};
}

void ItemSet::typeChosen(int row, ItemType type, bool typed)
{
    if (row < 0 || row >= rows().size() || type == ItemType::Unset)
        return;
    // The type the row has, chosen again, keeps what was typed: a short length
    // of a number item is raised only when the row becomes one.
    const bool again = rows()[row].type == type;
    editRows([&](QList<ItemRow>& rows) {
        ItemRow& r = rows[row];
        // Becoming a number item, a length of 0 is raised to 8 and one of 20 is cut to 16. A
        // number item of length 3 that is chosen as a number again keeps its 3. Becoming a
        // character item always sets the property to 其它, the only one beginCellEdit offers for it.
        if (type == ItemType::Text) {
            if (again)
                return;
            if (!typed)
                r.decimals.reset();
            r.prop = ItemProp::Other;
        } else if (r.length < 4 && !again) {
            r.length = 8;
        } else if (r.length > kLongestNumberItem) {
            r.length = kLongestNumberItem;
        }
        r.type = type;
    });
}

void ItemSet::propChosen(int row, ItemProp prop)
{
    if (row >= 0 && row < rows().size())
        editRows([&](QList<ItemRow>& rows) { rows[row].prop = prop; });
}

int ItemSet::numberSet(int row, int col, int value, int minimum, int maximum)
{
    // std::clamp needs an upper bound not below the lower one, so the minimum wins when the two
    // cross: bounds 2 and 0 give 2. The held value is returned even if no cell took it.
    const int held = std::clamp(value, minimum, std::max(minimum, maximum));
    if (row >= 0 && row < rows().size() && (col == ColLength || col == ColDecimals))
        editRows([&](QList<ItemRow>& rows) {
            if (col == ColLength)
                rows[row].length = held;
            else
                rows[row].decimals = held;
        });
    return held;
}

Prompt ItemSet::referencePicked(int row, const QString& name)
{
    // A missing property marks a row that is still being entered; once one is set, a pick leaves
    // the row alone without a message.
    if (row < 0 || row >= rows().size() || rows()[row].prop != ItemProp::Unset)
        return {};
    const Prompt duplicate = Prompt::plain(u"  不能输入相同的工资项目名称  "_s);
    if (isMasterMode(m_mode)) {
        const QString current = rows()[row].name;
        if (isTotalOrChange(current))
            return {};
        // The row's present name may be a stored item whose data must not lose its name.
        db::SuiteRecordset rs = m_db.openRecordset(
            u"SELECT iWjItem_id, iSetWjItemStyle FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {current});
        // Uses the stricter anyValue and not the sum: values of 100 and -100 add up to 0 but still
        // count as data that needs its name. An empty present name skips the test.
        if (!current.isEmpty() && rs.isOpen() && !rs.Eof()
            && m_probe->anyValue(rs.value(0).toInt(), rs.value(1).toInt() == 0))
            return Prompt::plain(u"  该工资项目有数据,不能删除或修改  "_s);
        if (!takeName(row, name))
            return duplicate;
        // A name from the list comes with the type a new item starts with, as
        // 增 加 gives it with no category open; what the row has it keeps.
        if (rows()[row].type == ItemType::Unset)
            editRows([&](QList<ItemRow>& rows) {
                ItemRow& r = rows[row];
                r.type = ItemType::Number;
                if (r.length == 0)
                    r.length = 8;
                if (!r.decimals)
                    r.decimals = 0;
            });
        return {};
    }
    db::SuiteRecordset rs = m_db.openRecordset(
        u"SELECT iWjItem_id, cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, iSetWjItemProp "
        "FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s,
        {name});
    if (!rs.isOpen() || rs.Eof())
        return {};
    bool valid = false;
    editRows([&](QList<ItemRow>& rows) {
        // In Category mode the pick replaces the whole row, id included, and the name is checked
        // only afterwards because the check compares it with the other rows.
        rows[row] = rowFromRecord(rs, false);
        valid = CheckItemName(rows, row);
        // A refused pick leaves a blank row, whose property is unset again, so another name can be
        // picked into it.
        if (!valid)
            rows[row] = ItemRow();
    });
    if (!valid)
        return duplicate;
    // Recorded only once the name is accepted, so a refused pick leaves no trace in m_picks.
    m_picks.append({rows()[row].name, rows()[row].id});
    return {};
}

// Reports the first unfinished row and, within it, the first gap in the order name, type, length,
// property. Returns -1 when no row has a gap; message may be null.
int ItemSet::incompleteRow(Prompt* message) const
{
    for (int i = 0; i < rows().size(); ++i) {
        const ItemRow& r = rows()[i];
        QString text;
        if (r.name.trimmed().isEmpty())
            text = u"   请设置工资项目名称    "_s;
        else if (r.type == ItemType::Unset)
            text = u"   工资项目没有类型。    "_s;
        else if (r.length == 0)
            text = u"   工资项目长度为零。    "_s;
        else if (r.prop == ItemProp::Unset)
            text = u"   工资项目没有属性。    "_s;
        if (!text.isEmpty()) {
            if (message)
                *message = Prompt::itemSetInfo(text);
            return i;
        }
    }
    return -1;
}

int ItemSet::addRow(int row)
{
    // The new row goes below the given one. With 5 rows, row 4 gives 5, the end, and row -1 gives
    // 0, the top.
    const int at = std::clamp(row + 1, 0, int(rows().size()));
    ItemRow fresh;
    // Only the master list starts a row as a number 8 long with 0 decimals. With a category open
    // the row stays blank, and its type comes from a pick or a choice. The property is unset in
    // both cases, which lets referencePicked fill the row.
    if (!m_categoryOpen)
        fresh = {QString(), ItemType::Number, 8, 0, ItemProp::Unset, 0};
    editRows([&](QList<ItemRow>& rows) { rows.insert(at, fresh); });
    return at;
}

int ItemSet::moveRow(int row, int delta)
{
    const int to = row + delta;
    // A move past either end returns the old row, so the caller can select the result without a
    // test of its own.
    if (row < 0 || row >= rows().size() || to < 0 || to >= rows().size())
        return row;
    editRows([&](QList<ItemRow>& rows) { rows.swapItemsAt(row, to); });
    return to;
}

Prompt ItemSet::renameRefusal(int row) const
{
    if (row < 0 || row >= rows().size())
        return renameButtonRefusal(QString());
    return renameButtonRefusal(rows()[row].name);
}

void ItemSet::renamed(int row, const QString& oldName, const QString& newName)
{
    // The row's name and the formulas that may mention it go through one step, so the window does
    // not keep the old name in one list and the new one in the other.
    editRowsAndFormulas([&](QList<ItemRow>& rows, QList<FormulaRow>& formulas) {
        renameInWindow(rows, row, formulas, oldName, newName);
    });
}

int ItemSet::formulaPageRefusal(Prompt* message)
{
    int refused = -1;
    editRows([&](QList<ItemRow>& rows) {
        // Unfinished rows are dropped before the names are checked, so the returned index counts
        // in the shortened list. The dropped rows stay gone even when a name is then refused.
        DropIncompleteRows(rows);
        for (int i = 0; i < rows.size() && refused < 0; ++i)
            if (!CheckItemName(rows, i))
                refused = i;
    });
    if (refused >= 0) {
        if (message)
            *message = Prompt::plain(u"  不能使用系统默认的工资项目，或相同名称的工资项目 "_s);
        return refused;
    }
    // Runs only when all names have passed, and outside the edit above, so that rows() already
    // gives the rows that were kept.
    editFormulas([&](QList<FormulaRow>& formulas) { RebuildTotalFormulas(formulas, rows(), m_grade.bMinus_tax); });
    return -1;
}

QString ItemSet::allItemNames() const
{
    QString names;
    // Each name is followed by a comma, the last one too: two items A and B give "A,B,", and no
    // items give an empty text.
    for (const ItemRow& r : rows())
        names += r.name + u',';
    return names;
}

DeleteCheck ItemSet::checkDelete(int row)
{
    return DeleteItemRow(m_db, rows(), row, formulas(), *m_probe, m_categoryOpen ? m_category : QString());
}

// Does not ask checkDelete itself, so the caller must have had its answer before coming here.
void ItemSet::deleteRow(int row)
{
    editRowsAndFormulas([&](QList<ItemRow>& rows, QList<FormulaRow>& formulas) {
        removeItemRow(rows, row, formulas, m_picks);
    });
}

bool ItemSet::checkFormula(const QString& text)
{
    // A blank formula is valid and does not cause the data to be opened.
    if (text.trimmed().isEmpty())
        return true;
    bool valid = false;
    // Unreadable data refuses the formula as one that cannot be checked.
    if (const Status opened = m_bridge->OpenFormulaData(rows()); !opened.ok()) {
        logged(lcItems(), opened.error(), u"opening the formula data"_s);
    } else {
        m_bridge->EvalFormula(text, false);
        // The error flag belongs to the evaluation just made, so it is read before the bridge's
        // objects are released.
        valid = !m_bridge->gbFormulaErr();
    }
    // Done on both paths, so a failed opening is cleaned up like a successful one.
    m_bridge->releaseExprObjects();
    m_bridge->closeFormulaData();
    return valid;
}

ConfirmResult ItemSet::confirm(ItemWriter* writer)
{
    ConfirmItemSet confirmation(m_db, m_grade, m_mode);
    confirmation.setWriter(writer);
    confirmation.setShownAtOpening(m_shown);
    ConfirmResult result;
    // The confirmation changes copies, and these are set back into the models whatever the result,
    // so its changes to the rows show in the grid even when nothing was saved.
    editRowsAndFormulas([&](QList<ItemRow>& rows, QList<FormulaRow>& formulas) {
        result = runConfirmation(confirmation, rows, formulas);
    });
    // Only a saved confirmation moves the starting point. After any other result m_shown keeps the
    // earlier ids, which the next attempt still has to compare with.
    if (result.status == ConfirmResult::Status::Saved) {
        // Saving may have changed the columns of the payroll data, and the probe knows only those
        // it last read.
        m_probe->refresh();
        // The grid is what is stored now: the next confirmation starts from it.
        m_shown.clear();
        for (const ItemRow& r : rows())
            m_shown.insert(r.id);
    }
    return result;
}

ConfirmResult ItemSet::runConfirmation(ConfirmItemSet& confirmation, QList<ItemRow>& rows, QList<FormulaRow>& formulas)
{
    // Opened at the first formula to check, over the rows the confirmation is about
    // to store; a formula that cannot be checked is not stored either.
    bool opened = false;
    bool readable = false;
    // The check refers to local variables of this function, so it may be called only while run()
    // below is working.
    confirmation.setFormulaCheck([&](const QString& formula) {
        if (!opened) {
            // Set before the attempt, so the data is opened at most once. If that fails, this
            // formula and each later one is refused without another try.
            opened = true;
            const Status data = m_bridge->OpenFormulaData(rows);
            readable = data.ok();
            if (!readable)
                logged(lcItems(), data.error(), u"opening the formula data"_s);
        }
        if (!readable)
            return false;
        m_bridge->EvalFormula(formula, false);
        return !m_bridge->gbFormulaErr();
    });
    ConfirmResult result = confirmation.run(rows, formulas);
    // With no formula checked nothing was opened, and the bridge is left alone. Otherwise it is
    // closed even if the opening failed.
    if (opened) {
        m_bridge->releaseExprObjects();
        m_bridge->closeFormulaData();
    }
    return result;
}

} // namespace wj::items
