#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

namespace wj::shell {
struct LoginContext;
}

namespace wj::items {

// What the item set-up works on, fixed when it opens.
enum class ItemSetMode {
    MasterList,     // no category open: the account's whole item list
    SingleCategory, // the only category's items, which make up the item list
    Category,       // a category's choice among the items of the list
};
ItemSetMode itemSetMode(const shell::LoginContext& login);
inline bool isMasterMode(ItemSetMode m) { return m != ItemSetMode::Category; }

// One row of the item grid of the item set-up, cell by cell as the grid shows it.
struct ItemRow
{
    QString name;
    QString type;     // "数字" or "字符"; empty while being entered
    QString length;   // display length
    QString decimals; // empty for a character item
    QString prop;     // "增项", "减项" or "其它"
    QString id;       // iWjItem_id; empty for a row added since the window opened

    // The id as a number, 0 when the cell holds none.
    int idValue() const;
    bool isNumber() const;

    friend bool operator==(const ItemRow&, const ItemRow&) = default;
};

// One row of the formula list: the item it computes and the formula text.
struct FormulaRow
{
    QString name;
    QString formula;

    friend bool operator==(const FormulaRow&, const FormulaRow&) = default;
};

// An item taken into a category from the item list since the window opened.
struct PickedItem
{
    QString name;
    int id = 0;

    friend bool operator==(const PickedItem&, const PickedItem&) = default;
};

// Grid texts of the codes of WA_WjtblSet.
QString styleText(int style);
int styleCode(const QString& text); // "数字" 0, any other text 1
QString propText(int prop);
int propCode(const QString& text); // "增项" 0, "减项" 1, any other text 2

// 应发合计, 扣款合计, 实发合计.
bool isSystemFixedName(const QString& name);
// 代扣税, 本月扣零, 上月扣零, 累计扣零, 扣零余额.
bool isSystemGeneratedName(const QString& name);
// The eight protected names: both classes above.
bool isProtectedName(const QString& name);
// The six names whose type and property stay as the system set them.
bool isFixedAttributeName(const QString& name);

// True when the name is reserved: one of the Chinese names the formulas and
// reports use, or in capitals one of the function and SQL words.
bool CheckFixItem(const QString& name);

// True when a trimmed name is one no row may bear (empty, or on the shorter
// lists the grid rows are checked against).
bool isInvalidItemName(const QString& name);

// Trims row r's name and writes it back, then says whether it is valid: not
// invalid and borne by no other row, compared without regard to letter case.
bool CheckItemName(QList<ItemRow>& rows, int r);

// Characters a name cannot be typed with; first means the name's first character.
bool isRefusedNameChar(QChar c, bool first);
// A character that would make the formula language misread the name.
bool hasConfusingChar(const QString& name);
// A name as typed: cut to 20 GBK bytes, without a leading digit or "_".
QString cleanTypedName(const QString& text);
// Whether a name may be stored: the formula language reads it as exactly one
// name (so not and/or, no blank of any kind, no character GBK lacks), and it holds
// none of the refused characters but a "_" after the first, which pasted text may bring.
bool isLegalItemName(const QString& name);

// Removes, from the last row up, each row whose trimmed name or type is empty or
// whose trimmed length is not a number above 0; a row that stays without a
// property gets "其它".
void DropIncompleteRows(QList<ItemRow>& rows);

} // namespace wj::items
