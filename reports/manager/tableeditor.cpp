/*
 * Keeps a working copy of one payroll table's definition in memory and decides which changes to it
 * are allowed. load fills the columns as grid text; setCurrent picks one and splits its expression
 * into add and subtract terms, which the pickers replace and join back into the column. Edits stay
 * in the members until save, which runs the checks and then hands the whole definition to the
 * database.
 */
#include "reports/manager/tableeditor.h"

#include "payroll/cellinput.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/text/gbktext.h"
#include "reports/manager/schema.h"
#include "reports/manager/worktable.h"

#include <cmath>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

const QString kTableTitle = u"工资表"_s;
const QString kModuleTitle = u"工资管理"_s;
// The messages break their lines as the operator's screen does.
const QString kBreak = u"\n\n"_s;
constexpr int kMaxTerms = 100;
constexpr int kMaxExpressionBytes = 254;

const QString kDept = u"部门"_s;
const QString kGrade = u"人员类别"_s;
const QString kPsnNum = u"人员编号"_s;

bool deptOrGrade(const QString& expression)
{
    return expression == kDept || expression == kGrade;
}

EditorMessage tableMessage(const QString& text)
{
    return {text, Icon::Information, kTableTitle};
}

QString onlyMessage(const QString& which, const QString& what)
{
    return u"此工资表的"_s + which + kBreak + u"只能是"_s + what + u"!"_s;
}

const QString kTwoColumns = u"此工资表应至少有两个栏目!"_s;
const QString kThreeColumns =
    u"当前两栏目的内容分别为'部门'和'人员类别'时，"_s + kBreak + u"此工资表应至少有三个栏目!"_s;

} // namespace

// Expects the add terms before the subtract terms, as joinExpression writes them. "A+B-C-D" goes
// round the loop once for A, leaves "B-C-D", and ends with A, B to add and C, D to subtract. A
// leading minus has blank text before it, which is no term.
ExpressionTerms splitExpression(const QString& expression)
{
    ExpressionTerms terms;
    const auto addTerm = [&](QStringList& list, const QString& term) {
        // A blank stands for an empty column: it is no term.
        if (!term.trimmed().isEmpty() && list.size() < kMaxTerms)
            list << term;
    };
    QString rest = expression;
    for (qsizetype plus = rest.indexOf(u'+'); plus >= 0; plus = rest.indexOf(u'+')) {
        addTerm(terms.add, rest.left(plus));
        rest = rest.mid(plus + 1);
    }
    const qsizetype minus = rest.indexOf(u'-');
    if (minus < 0) {
        addTerm(terms.add, rest);
        return terms;
    }
    addTerm(terms.add, rest.left(minus));
    for (const QString& term : rest.mid(minus + 1).split(u'-'))
        addTerm(terms.subtract, term);
    return terms;
}

QString joinExpression(const QStringList& add, const QStringList& subtract)
{
    if (add.isEmpty())
        return subtract.join(u'-');
    QString expression = add.join(u'+');
    for (const QString& term : subtract)
        expression += u'-' + term;
    return expression;
}

QString widthText(int value)
{
    return value >= 0 ? u' ' + QString::number(value) : QString::number(value);
}

// lround takes halves away from zero, so a cell of "7.5" is stored as 8.
int widthValue(const QString& text)
{
    return int(std::lround(payroll::cellinput::leadingNumber(text)));
}

bool titleRefuses(QChar c)
{
    return c == u'\'' || c == u'|';
}

QString cleanTitle(const QString& text)
{
    QString out = text;
    out.removeIf([](QChar c) { return titleRefuses(c); });
    return text::ansiLeft(out, kTitleBytes);
}

QString limitWidth(const QString& text)
{
    return payroll::cellinput::leadingNumber(text) > 20 ? widthText(20) : text;
}

bool widthAccepts(QChar c, const QString& boxText)
{
    // isDigit is also true for digits such as full-width ones; the bound keeps 0 to 9 alone.
    if (c.isDigit() && c.unicode() < 128)
        return true;
    return c == u'.' && !boxText.contains(u'.');
}

TableEditor::TableEditor(db::SuiteDatabase& db, QString category, int tableId)
    : m_db(db)
    , m_category(std::move(category))
    , m_tableId(tableId)
{
}

Status TableEditor::load(const QString& storedName)
{
    TableDefinitions definitions(m_db);
    Result<QList<CatalogItem>> items = definitions.categoryItems(m_category);
    if (!items.ok())
        return items.error();
    Result<ItemCatalog> catalog = ItemCatalog::read(m_db, m_category);
    if (!catalog.ok())
        return logged(lcReports(), catalog.error(), u"reading the items for the table editor"_s);
    const Result<std::optional<WjbTable>> table = definitions.table(m_category, m_tableId);
    if (!table.ok())
        return table.error();
    const Result<QList<WjbColumn>> columns = definitions.columns(m_category, m_tableId);
    if (!columns.ok())
        return columns.error();

    // The members change only once all four reads have succeeded, so a failed load leaves the
    // editor as it was.
    m_items = std::move(items).value();
    m_catalog = std::move(catalog).value();
    m_name = storedName;
    // A table with no stored row opens as a detail table.
    m_detail = *table ? (*table)->detail : true;
    m_columns.clear();
    for (const WjbColumn& c : *columns)
        m_columns.append({c.title, widthText(c.width), c.expression.isNull() ? QString() : c.expression.toString()});
    m_current = -1;
    setCurrent(m_columns.isEmpty() ? -1 : 0);
    return {};
}

QString TableEditor::kindText() const
{
    return m_detail ? u"明细表"_s : u"汇总表"_s;
}

bool TableEditor::itemsOnly() const
{
    // m_tableId counts from 1 and ItemsOnlyTable from 0, so table 3 is asked about as 2.
    return ItemsOnlyTable(m_tableId - 1);
}

// A row outside the grid makes none current and empties both term lists. The terms are a copy
// taken here, so the columns must already be in place.
void TableEditor::setCurrent(int row)
{
    m_current = row >= 0 && row < m_columns.size() ? row : -1;
    m_terms = m_current < 0 ? ExpressionTerms{} : splitExpression(m_columns[m_current].expression);
}

QString TableEditor::contentCaption() const
{
    return u"栏目'"_s + (m_current < 0 ? QString() : m_columns[m_current].title) + u"'的内容"_s;
}

void TableEditor::setTitle(int row, const QString& title)
{
    if (row >= 0 && row < m_columns.size())
        m_columns[row].title = title;
}

void TableEditor::setWidth(int row, const QString& width)
{
    if (row >= 0 && row < m_columns.size())
        m_columns[row].width = width;
}

// List1 and List2 keep their old terms; when the row is the current one, setCurrent has to follow
// before the pickers or save read them.
void TableEditor::setExpression(int row, const QString& expression)
{
    if (row >= 0 && row < m_columns.size())
        m_columns[row].expression = expression;
}

int TableEditor::addColumn()
{
    if (m_current < 0)
        return -1;
    const int row = m_current + 1;
    m_columns.insert(row, {QString(), widthText(8), QString()});
    setCurrent(row);
    return row;
}

QString TableEditor::trimmedExpression(int row) const
{
    return row >= 0 && row < m_columns.size() ? m_columns[row].expression.trimmed() : QString();
}

// The first matching rule gives the message, so the specific rules stand before the general one. R
// is the number of columns and c the current one's position from 1. An empty table is refused by R
// <= 1; otherwise a row must be current, since its title is read without a range test.
DeleteCheck TableEditor::checkDelete() const
{
    const int R = int(m_columns.size());
    const int c = m_current + 1;
    const auto refuse = [](const QString& text) {
        return DeleteCheck{EditorMessage{text, Icon::Warning, kTableTitle}, {}};
    };
    if (ruled() && m_detail && R == 2)
        return refuse(u"您必须确保此工资表至少有两个栏目。"_s);
    // Deleting the third of three would leave 部门 or 人员类别 as the last column, which CheckTableDef
    // refuses for a summary table.
    if (ruled() && !m_detail && R == 3 && c == 3 && deptOrGrade(trimmedExpression(1)))
        return refuse(kThreeColumns);
    if (ruled() && !m_detail && R == 2 && c == 2 && !deptOrGrade(trimmedExpression(1)))
        return refuse(kTwoColumns);
    if (R <= 1)
        return refuse(u"此工资表应至少有一个栏目!"_s);

    const auto firstColumnQuestion = [](const QString& third) {
        return QStringList{u"您将要删除的是该工资表的有特定意义的第一栏。"_s,
                           u"您可以删除它，但是为了构成一个有效的工资表，"_s, third,
                           u"您确定要删除这一栏目吗？"_s}
            .join(kBreak);
    };
    // Losing the leading key column is questioned, not refused: CheckTableDef tests the first
    // column again at save.
    if (ruled() && m_detail && c == 1 && trimmedExpression(0) == kPsnNum)
        return {std::nullopt, firstColumnQuestion(u"您必须确保它的第一栏的内容是 '人员编号'。"_s)};
    if (ruled() && !m_detail && c == 1 && deptOrGrade(trimmedExpression(0)))
        return {std::nullopt, firstColumnQuestion(u"您必须确保它的第一栏的内容是 '部门' 或 '人员类别'。"_s)};
    const QString title = m_columns[m_current].title.trimmed();
    if (title.isEmpty())
        return {std::nullopt, u"您确定要删除这一未命名的栏目吗？"_s};
    return {std::nullopt, u"您确定要删除'"_s + title + u"'这一栏目吗？"_s};
}

void TableEditor::deleteCurrent()
{
    if (m_current < 0)
        return;
    m_columns.removeAt(m_current);
    // Deleting the last of four gives min(3, 2) = 2, the new last row; deleting a lone row gives
    // -1, none. setCurrent also replaces the terms of the column that is gone.
    setCurrent(std::min<int>(m_current, int(m_columns.size()) - 1));
}

std::optional<EditorMessage> TableEditor::checkSubtractPick() const
{
    if (m_terms.add.isEmpty())
        return tableMessage(u"没有相加项!"_s);
    return std::nullopt;
}

void TableEditor::applyAddPick(const QStringList& chosen)
{
    if (m_current < 0)
        return;
    m_terms.add = chosen;
    m_columns[m_current].expression = joinExpression(m_terms.add, m_terms.subtract);
}

void TableEditor::applySubtractPick(const QStringList& chosen)
{
    if (m_current < 0)
        return;
    m_columns[m_current].expression = joinExpression(m_terms.add, chosen);
    m_terms.subtract = chosen;
}

std::optional<EditorMessage> TableEditor::CheckTableDef() const
{
    const int R = int(m_columns.size());
    // Two unnamed columns count as the same title and are reported here, before the test for an
    // empty title is reached.
    for (int i = 0; i < R; ++i)
        for (int j = i + 1; j < R; ++j)
            if (m_columns[i].title.trimmed() == m_columns[j].title.trimmed())
                return tableMessage(u"工资表中的栏目'"_s + m_columns[i].title.trimmed() + u"'不能重名!"_s);

    const QString name = m_name.trimmed();
    if (name.isEmpty())
        return tableMessage(u"工资表名字不能为空!"_s);
    // 28 bytes pass, which is 14 Chinese characters at two bytes each in GBK.
    if (text::ansiLen(name) >= 29)
        return tableMessage(u"工资表名字太长，不能超过14个汉字！"_s);
    if (!IsTableNameFree(name))
        return tableMessage(u"工资表名字无效!"_s);

    const QString first = trimmedExpression(0);
    const QString second = trimmedExpression(1);
    // Table 6 fixes both leading columns and their order. As a summary table it goes on to need a
    // third column, since its second is 人员类别.
    if (m_tableId == 6) {
        if (first != kDept)
            return tableMessage(onlyMessage(u"第一栏的内容"_s, u"'部门'"_s));
        if (R < 2)
            return tableMessage(kTwoColumns);
        if (second != kGrade)
            return tableMessage(onlyMessage(u"第二栏的内容"_s, u"'人员类别'"_s));
    }
    if (m_detail) {
        if (ruled() && first != kPsnNum)
            return tableMessage(onlyMessage(u"第一栏的内容"_s, u"'人员编号'"_s));
        if (ruled() && R < 2)
            return tableMessage(kTwoColumns);
    } else {
        if (ruled() && !deptOrGrade(first))
            return tableMessage(onlyMessage(u"第一栏的内容"_s, u"'部门'或'人员类别'"_s));
        // Unlike the detail branch, this one asks two columns of an items-only table too.
        if (R < 2)
            return tableMessage(kTwoColumns);
        if (ruled() && second == first)
            return tableMessage(u"此工资表的"_s + u"前两栏的内容"_s + kBreak + u"不能相同!"_s);
        if (ruled() && deptOrGrade(second) && R < 3)
            return tableMessage(kThreeColumns);
        if (ruled())
            for (int i = 2; i < R; ++i)
                if (const QString e = trimmedExpression(i); deptOrGrade(e))
                    return tableMessage(u"此工资表的栏目'"_s + m_columns[i].title + u" '的内容"_s + kBreak +
                                        u"不能为'"_s + e + u"'!"_s);
    }

    for (const EditorColumn& c : m_columns) {
        const QString title = c.title.trimmed();
        if (title.isEmpty())
            return EditorMessage{u"栏目名称不能为空！"_s, Icon::Information, kModuleTitle};
        // An empty column (签名) passes: the build leaves it empty.
        const bool passes = IsEmptyExpression(c.expression)
                            || (m_detail ? CheckDetailExpression(m_catalog, c.expression)
                                         : CheckSummaryExpression(m_catalog, c.expression));
        if (!passes)
            return EditorMessage{u"栏目'"_s + title + u"'的加减项选择不正确!"_s, Icon::Information, kModuleTitle};
    }
    return std::nullopt;
}

bool TableEditor::IsTableNameFree(const QString& name) const
{
    const Result<TableDefinitions::NameUse> use = TableDefinitions(m_db).nameUse(m_category, m_tableId, name);
    return use.ok() && use->others == 0;
}

// The checks come first, and a refusal leaves the name and columns untouched. Saved does not clear
// an earlier message().
SaveOutcome TableEditor::save()
{
    const auto refused = [this](EditorMessage message) {
        m_message = std::move(message);
        return SaveOutcome::Refused;
    };
    // This looks at the current column's terms alone; an empty expression in another column gets
    // past CheckTableDef.
    if (m_terms.add.isEmpty())
        return refused(tableMessage(u"没有相加项!"_s));
    if (std::optional<EditorMessage> failed = CheckTableDef())
        return refused(*failed);
    for (const EditorColumn& c : m_columns)
        if (text::ansiLen(c.expression) > kMaxExpressionBytes)
            return refused({u"["_s + c.title + u"] 的表达式超长!"_s, Icon::Warning, kModuleTitle});
    m_name = m_name.trimmed();

    QList<ColumnRow> rows;
    // The loop works on the members themselves, so a shortened title or a filled-in width stays in
    // the grid even when the write fails.
    for (EditorColumn& c : m_columns) {
        if (text::ansiLen(c.title) > kTitleBytes)
            c.title = text::ansiLeft(c.title, kTitleBytes);
        if (c.width.isEmpty())
            c.width = widthText(0);
        // An empty expression is stored as one blank, which splitExpression later reads back as no
        // term.
        rows.append({c.title, c.expression.isEmpty() ? u" "_s : c.expression, widthValue(c.width)});
    }
    const Status saved = TableDefinitions(m_db).replaceTable(m_category, {m_tableId, m_name, m_detail}, rows);
    if (!saved.ok()) {
        m_message = {u"工资表保存失败："_s + saved.error().text(), Icon::Critical, kTableTitle};
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}

// Both lists keep candidate order, not the expression's: with candidates A, B and an expression
// "B+A", chosen is A, B. A held term that is no candidate shows up in neither list.
PickerLists pickerLists(PickerKind kind, const TableEditor& editor)
{
    QStringList candidates;
    const bool detail = editor.MXBHZB();
    if (kind == PickerKind::Add && !editor.itemsOnly())
        candidates = detail ? QStringList{u"人员编号"_s, u"姓名"_s, u"部门"_s, u"人员类别"_s, u"日期"_s}
                            : QStringList{u"部门"_s, u"人员类别"_s, u"日期"_s, u"人数"_s};
    // Subtracting, and adding to a summary table, is limited to items of style 0.
    const bool everyItem = kind == PickerKind::Add && detail;
    for (const CatalogItem& item : editor.tblitem())
        if (everyItem || item.style == 0)
            candidates << item.name;

    const QStringList& held = kind == PickerKind::Add ? editor.List1() : editor.List2();
    PickerLists lists;
    for (const QString& candidate : candidates)
        (held.contains(candidate) ? lists.chosen : lists.available) << candidate;
    return lists;
}

// Entries are copied before any is removed, so from and to must be two different lists. Sorting
// and unique keep a row given twice from moving twice. With A, B, C, D and rows 2, 0, to gains A,
// C and from keeps B, D.
void moveEntries(QStringList& from, QStringList& to, QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows)
        if (row >= 0 && row < from.size())
            to << from[row];
    // Going from the highest row down keeps the lower positions valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it >= 0 && *it < from.size())
            from.removeAt(*it);
}

} // namespace wj::reports
