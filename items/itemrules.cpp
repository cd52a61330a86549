/*
 * Holds the naming rules for payroll items and the conversions between typed values, grid texts
 * and stored codes. Names are judged at different stages: cleanTypedName shortens what is being
 * typed, CheckItemName holds a row's name against the other rows, and isLegalItemName also asks
 * the formula language whether it reads the text as one name. The word lists are built once and
 * only read; the functions that change anything change the row list handed to them.
 */
#include "items/itemrules.h"

#include "platform/formula/lexer.h"
#include "shell/loginstate.h"
#include "shell/texthelpers.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

// Longer than invalidChineseNames() on purpose of use: 应发合计 is here but not there, so CheckFixItem
// reports it as reserved while a grid row that already bears it still passes isInvalidItemName.
const QStringList& fixedChineseNames()
{
    static const QStringList names = {
        u"人员编号"_s, u"姓名"_s,     u"部门"_s,     u"人员类别"_s, u"本月扣零"_s, u"上月扣零"_s, u"累计扣零"_s, u"扣零余额"_s,
        u"代扣税"_s,   u"日期"_s,     u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"签名"_s,     u"人数"_s,
    };
    return names;
}

const QStringList& fixedWords()
{
    static const QStringList words = {
        u"ABS"_s,    u"COS"_s,    u"CTAN"_s,    u"DAY()"_s,  u"EXP"_s,     u"HOUR()"_s, u"IFF"_s,    u"INT"_s,
        u"LEN"_s,    u"LN"_s,     u"LOG"_s,     u"LOWER"_s,  u"MINUTE()"_s, u"PAI"_s,   u"MONTH()"_s, u"SQR"_s,
        u"ROUND"_s,  u"SEASON()"_s, u"SECOND()"_s, u"SIN"_s, u"TAN"_s,     u"STR"_s,    u"SUBSTR"_s, u"TRIM"_s,
        u"UPPER"_s,  u"F"_s,      u"FG"_s,      u"VAL"_s,    u"YEAR()"_s,  u"ELSE"_s,   u"LEFT"_s,   u"RIGHT"_s,
        u"GROUP"_s,  u"INSERT"_s, u"SELECT"_s,  u"INTO"_s,   u"UPDATE"_s,  u"JOIN"_s,   u"CASE"_s,   u"WHEN"_s,
        u"ORDER"_s,  u"BY"_s,
    };
    return words;
}

const QStringList& invalidChineseNames()
{
    static const QStringList names = {u"人员编号"_s, u"姓名"_s, u"部门"_s, u"人员类别"_s, u"签名"_s, u"人数"_s};
    return names;
}

const QStringList& invalidWords()
{
    static const QStringList words = {
        u"ABS"_s,  u"DAY()"_s,  u"IFF"_s,    u"INT"_s,  u"LEN"_s,  u"LOWER"_s, u"MONTH()"_s, u"SQR"_s,   u"STR"_s,
        u"SUBSTR"_s, u"TRIM"_s, u"UPPER"_s,  u"VAL"_s,  u"YEAR()"_s, u"ELSE"_s, u"LEFT"_s,   u"RIGHT"_s, u"GROUP"_s,
        u"INSERT"_s, u"SELECT"_s, u"INTO"_s, u"UPDATE"_s, u"JOIN"_s, u"CASE"_s, u"WHEN"_s,   u"ORDER"_s, u"BY"_s,
    };
    return words;
}

// Ends with "_" and a blank; isLegalItemName lets the "_" through again after the first character.
const QString refusedAscii = u"`'!@#$%^&*+-/:;,.?<>[]{}=~()\\|\"_ "_s;
const QString refusedWide = u"《》【】·（）、—！￥…“”；：？‘’，。"_s;

} // namespace

ItemSetMode itemSetMode(const shell::RunState& state)
{
    // gbOnlyGrade counts only while a category is open; without one the mode is MasterList
    // whatever it says.
    if (!state.gbGradeOpen)
        return ItemSetMode::MasterList;
    return state.gbOnlyGrade ? ItemSetMode::SingleCategory : ItemSetMode::Category;
}

QString typeText(ItemType type)
{
    switch (type) {
    case ItemType::Number: return u"数字"_s;
    case ItemType::Text: return u"字符"_s;
    case ItemType::Unset: break;
    }
    return {};
}

ItemType typeOfText(const QString& text)
{
    if (text == u"数字"_s)
        return ItemType::Number;
    return text == u"字符"_s ? ItemType::Text : ItemType::Unset;
}

ItemType typeOfStyle(int style)
{
    return style == 0 ? ItemType::Number : ItemType::Text;
}

int styleCode(ItemType type)
{
    // An unset type also gives 1 and would be read back as text, so rows should be completed or
    // dropped before their codes are stored.
    return type == ItemType::Number ? 0 : 1;
}

QString propText(ItemProp prop)
{
    switch (prop) {
    case ItemProp::Addition: return u"增项"_s;
    case ItemProp::Deduction: return u"减项"_s;
    case ItemProp::Other: return u"其它"_s;
    case ItemProp::Unset: break;
    }
    return {};
}

ItemProp propOfText(const QString& text)
{
    // Blank text has to stay unset, since an unset property is what marks a row as unfinished.
    if (text.trimmed().isEmpty())
        return ItemProp::Unset;
    if (text == u"增项"_s)
        return ItemProp::Addition;
    return text == u"减项"_s ? ItemProp::Deduction : ItemProp::Other;
}

ItemProp propOfCode(int code)
{
    switch (code) {
    case 0: return ItemProp::Addition;
    case 1: return ItemProp::Deduction;
    default: return ItemProp::Other;
    }
}

int propCode(ItemProp prop)
{
    switch (prop) {
    case ItemProp::Addition: return 0;
    case ItemProp::Deduction: return 1;
    default: return 2;
    }
}

bool isSystemFixedName(const QString& name)
{
    return name == u"应发合计"_s || name == u"扣款合计"_s || name == u"实发合计"_s;
}

bool isSystemGeneratedName(const QString& name)
{
    return name == u"代扣税"_s || name == u"本月扣零"_s || name == u"上月扣零"_s || name == u"累计扣零"_s
           || name == u"扣零余额"_s;
}

bool isProtectedName(const QString& name)
{
    return isSystemFixedName(name) || isSystemGeneratedName(name);
}

bool isFixedAttributeName(const QString& name)
{
    return isSystemFixedName(name) || name == u"代扣税"_s || name == u"本月扣零"_s || name == u"上月扣零"_s;
}

bool CheckFixItem(const QString& name)
{
    // The words are matched whole and in capitals: "abs" is reserved, "absent" is not.
    return fixedChineseNames().contains(name) || fixedWords().contains(name.toUpper());
}

bool isInvalidItemName(const QString& name)
{
    return name.isEmpty() || invalidChineseNames().contains(name) || invalidWords().contains(name.toUpper());
}

bool CheckItemName(QList<ItemRow>& rows, int r)
{
    if (r < 0 || r >= rows.size())
        return false;
    // Only row r is trimmed, and it stays trimmed when the check fails. With "Bonus" in row 0 and
    // "bonus " in row 1, checking row 0 finds no clash but checking row 1 does, so a list is sure
    // to be free of duplicates only after every row has been checked.
    rows[r].name = rows[r].name.trimmed();
    const QString& name = rows[r].name;
    if (isInvalidItemName(name))
        return false;
    for (int i = 0; i < rows.size(); ++i)
        if (i != r && rows[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

bool isRefusedNameChar(QChar c, bool first)
{
    if (first && ((c >= u'0' && c <= u'9') || c == u'_'))
        return true;
    return refusedAscii.contains(c) || refusedWide.contains(c);
}

bool hasConfusingChar(const QString& name)
{
    return name.contains(u'(') || name.contains(u')') || name.contains(u'"') || name.contains(u'\'');
}

QString cleanTypedName(const QString& text)
{
    // The cut comes before the first character is removed, so nothing moves up to refill the name:
    // 21 ASCII characters starting with a digit become 20, then 19.
    QString out = shell::AnsiLeft(text, 20);
    if (!out.isEmpty() && (out.front() == u'_' || (out.front() >= u'0' && out.front() <= u'9')))
        out.remove(0, 1);
    return out;
}

bool isLegalItemName(const QString& name)
{
    if (!formula::isOneName(name))
        return false;
    // "a_b" passes because its "_" is not first; "_ab" does not.
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isRefusedNameChar(name.at(i), i == 0) && !(i > 0 && name.at(i) == u'_'))
            return false;
    return true;
}

void DropIncompleteRows(QList<ItemRow>& rows)
{
    // Going from the end keeps removeAt from shifting rows that are still to be visited.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        ItemRow& row = rows[i];
        if (row.name.trimmed().isEmpty() || row.type == ItemType::Unset || row.length <= 0) {
            rows.removeAt(i);
            continue;
        }
        if (row.prop == ItemProp::Unset)
            row.prop = ItemProp::Other;
    }
}

} // namespace wj::items
