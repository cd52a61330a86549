/*
 * Applies the formula page's keys and buttons to the formula list owned by the ItemSet. Reads go
 * through rows() and changes through editFormulas, so the page keeps no copy of the list, only the
 * current index, the picker state and the reference lists. The index is -1 while there is no row,
 * and methods check it against the list's size before using it. prepare has to run first, as it
 * fills the lists and picks the first row.
 */
#include "items/formulapage.h"

#include "items/itemset.h"
#include "items/referencestore.h"
#include "items/totals.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString departmentWord = u"部门"_s;
const QString categoryWord = u"人员类别"_s;

} // namespace

FormulaPage::FormulaPage(ItemSet& set)
    : m_set(set)
{
}

const QList<FormulaRow>& FormulaPage::rows() const
{
    return m_set.formulas();
}

// A refusal returns the grid row's index before anything is filled, so the lists and the current
// row stay as they were; only the picker is already hidden.
int FormulaPage::prepare(Prompt* refusal)
{
    m_pickerVisible = false;
    const int refused = m_set.formulaPageRefusal(refusal);
    if (refused >= 0)
        return refused;
    fillItemNames();
    loadReferenceLists();
    setCurrent(0);
    return -1;
}

void FormulaPage::fillItemNames()
{
    // Fewer than three rows is a grid still being built: the lists keep what they had.
    if (m_set.rows().size() < 3)
        return;
    QStringList names;
    for (const ItemRow& row : m_set.rows())
        names << row.name;
    m_itemNames = namesWithoutProtected(names);
    m_pickerNames = m_itemNames;
}

void FormulaPage::loadReferenceLists()
{
    ReferenceStore store(m_set.database());
    m_departmentNames = QStringList{departmentWord} + store.leafDepartments(m_set.category());
    m_categoryNames = QStringList{categoryWord} + store.personCategories();
}

QStringList FormulaPage::namesWithoutProtected(const QStringList& names) const
{
    QStringList out;
    for (const QString& name : names)
        if (!isProtectedName(name))
            out << name;
    return out;
}

// With 5 rows, 9 becomes 4 and -2 becomes 0. The empty list is handled apart because std::clamp
// needs its lower bound not to exceed the upper, and n - 1 would be -1.
void FormulaPage::setCurrent(int row)
{
    m_pickerVisible = false;
    const int n = int(rows().size());
    m_current = n == 0 ? -1 : std::clamp(row, 0, n - 1);
}

QString FormulaPage::caption() const
{
    if (m_current < 0 || m_current >= rows().size())
        return u"公式定义："_s;
    return rows()[m_current].name + u"公式定义："_s;
}

QString FormulaPage::formula() const
{
    if (m_current < 0 || m_current >= rows().size())
        return {};
    return rows()[m_current].formula;
}

// With 10 rows these are 7, 8 and 9. With three rows or fewer every row counts as one of them.
bool FormulaPage::isOneOfLastThree(int row) const
{
    return row >= 0 && row >= rows().size() - 3;
}

void FormulaPage::pickerChosen(const QString& name)
{
    if (m_current >= 0 && m_current < rows().size())
        m_set.editFormulas([&](QList<FormulaRow>& list) { list[m_current].name = name; });
    m_pickerVisible = false;
}

Prompt FormulaPage::add()
{
    for (const FormulaRow& row : rows())
        if (row.name.trimmed().isEmpty())
            return Prompt::plain(u"    请输入工资项目    "_s);
    QStringList names;
    for (const ItemRow& row : m_set.rows())
        names << row.name;
    // Refilled from the item grid, because a double click may have left the picker with the
    // formula list's names.
    m_pickerNames = namesWithoutProtected(names);

    // No current row counts as row 0. With 10 rows and row 8 current, the new row goes to 7 and
    // the last three move to 8, 9 and 10.
    int at = std::max(m_current, 0);
    if (isOneOfLastThree(at))
        at = std::max(0, int(rows().size()) - 3);
    m_set.editFormulas([&](QList<FormulaRow>& list) { list.insert(std::min(at, int(list.size())), FormulaRow{}); });
    // Assigned directly, since setCurrent would hide the picker that opens next.
    m_current = at;
    m_pickerVisible = true;
    return {};
}

// The name decides what may not be removed here, while deleteKey goes by position.
void FormulaPage::remove()
{
    if (m_current < 0 || m_current >= rows().size() || isSystemFixedName(rows()[m_current].name))
        return;
    m_set.editFormulas([&](QList<FormulaRow>& list) { list.removeAt(m_current); });
    // The same index now holds the row that followed. After removing the last of 5 rows, index 4
    // is clamped to 3; an emptied list gives -1.
    setCurrent(m_current);
}

void FormulaPage::openPicker()
{
    if (m_current >= 0 && m_current < rows().size() && !isOneOfLastThree(m_current))
        m_pickerVisible = true;
}

void FormulaPage::deleteKey()
{
    if (m_current < 0 || m_current >= rows().size() || isOneOfLastThree(m_current))
        return;
    m_set.editFormulas([&](QList<FormulaRow>& list) { list.removeAt(m_current); });
    setCurrent(m_current);
}

// The picker's names are replaced even when openPicker then declines because the current row is
// one of the last three.
void FormulaPage::doubleClicked()
{
    QStringList names;
    for (qsizetype i = 1; i < rows().size(); ++i)
        names << rows()[i].name;
    m_pickerNames = namesWithoutProtected(names);
    openPicker();
}

// Name and formula change place together. A move past either end changes nothing but still hides
// the picker.
void FormulaPage::move(int delta)
{
    m_pickerVisible = false;
    const int to = m_current + delta;
    if (m_current < 0 || m_current >= rows().size() || to < 0 || to >= rows().size())
        return;
    m_set.editFormulas([&](QList<FormulaRow>& list) { list.swapItemsAt(m_current, to); });
    m_current = to;
}

const QStringList& FormulaPage::operatorPad()
{
    // The word operator carries its own spaces, so it does not run into the names on either side;
    // " or " on the other pad does the same.
    static const QStringList pad = {u"+"_s,  u"-"_s,  u"*"_s, u"/"_s, u"="_s, u"<>"_s,     u">"_s,
                                    u"<"_s,  u">="_s, u"<="_s, u"("_s, u")"_s, u" and "_s};
    return pad;
}

const QStringList& FormulaPage::digitPad()
{
    static const QStringList pad = {u"1"_s, u"2"_s, u"3"_s, u"0"_s,  u"4"_s, u"5"_s,    u"6"_s,
                                    u"00"_s, u"7"_s, u"8"_s, u"9"_s, u"."_s, u" or "_s};
    return pad;
}

const QList<FunctionTemplate>& FormulaPage::functions()
{
    // The commas mark the argument places: iff( ,,) has three, round( ,) has two.
    static const QList<FunctionTemplate> list = {
        {u"abs"_s, u"abs()"_s},       {u"day"_s, u"day()"_s},     {u"exp"_s, u"exp()"_s},
        {u"iff"_s, u"iff( ,,)"_s},    {u"int"_s, u"int()"_s},     {u"len"_s, u"len()"_s},
        {u"lower"_s, u"lower()"_s},   {u"month"_s, u"month()"_s}, {u"round"_s, u"round( ,)"_s},
        {u"sqr"_s, u"sqr()"_s},       {u"str"_s, u"str()"_s},     {u"substr"_s, u"substr( ,,)"_s},
        {u"trim"_s, u"trim()"_s},     {u"upper"_s, u"upper()"_s}, {u"val"_s, u"val()"_s},
        {u"year"_s, u"year()"_s},
    };
    return list;
}

// The heading entry is recognised by comparing with the constant that loadReferenceLists puts
// first, so both must use the same word.
QString FormulaPage::departmentText(const QString& entry)
{
    return entry == departmentWord ? entry : u'"' + entry + u'"';
}

QString FormulaPage::categoryText(const QString& entry)
{
    return entry == categoryWord ? entry : u'"' + entry + u'"';
}

// The rebuilt totals are tested before the syntax, so a changed total gets its own message even if
// the text is also invalid. Confirming a total's unchanged text passes that test. With no current
// row the text is still checked but stored nowhere.
Prompt FormulaPage::accept(const QString& text)
{
    if (m_current >= 0 && m_current < rows().size()) {
        const FormulaRow& row = rows()[m_current];
        if (isRebuiltTotal(row.name) && text != row.formula)
            return Prompt::itemSetInfo(row.name + u"的公式由各项目的增减项生成，不能在此设置。"_s);
    }
    if (!m_set.checkFormula(text))
        return Prompt::itemSetInfo(u"    非法的公式定义！    "_s);
    // The text is stored exactly as typed, and only after the check, so a refused text leaves the
    // old formula in place.
    if (m_current >= 0 && m_current < rows().size())
        m_set.editFormulas([&](QList<FormulaRow>& list) { list[m_current].formula = text; });
    return {};
}

} // namespace wj::items
