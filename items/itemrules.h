#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace wj::shell {
struct RunState;
}

namespace wj::items {

// What the item set-up works on, fixed when it opens.
enum class ItemSetMode {
    MasterList,     // no category open: the account's whole item list
    SingleCategory, // the only category's items, which make up the item list
    Category,       // a category's choice among the items of the list
};
// From the run state: whether a category is open and whether it is the only one.
ItemSetMode itemSetMode(const shell::RunState& state);
inline bool isMasterMode(ItemSetMode m) { return m != ItemSetMode::Category; }

// What an item holds: "数字" or "字符"; unset while a row is being entered.
enum class ItemType { Unset, Number, Text };
// Whether an item adds to pay, deducts from it or neither: "增项", "减项", "其它";
// unset while a row is being entered.
enum class ItemProp { Unset, Addition, Deduction, Other };

// One row of the item grid of the item set-up.
struct ItemRow
{
    QString name;
    ItemType type = ItemType::Unset;
    int length = 0;              // display length; 0 while not set
    std::optional<int> decimals; // none for a character item
    ItemProp prop = ItemProp::Unset;
    int id = 0;                  // iWjItem_id; 0 for a row added since the window opened

    bool isNumber() const { return type == ItemType::Number; }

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

// The grid's texts and the codes WA_WjtblSet stores.
QString typeText(ItemType type); // empty while unset
ItemType typeOfText(const QString& text); // "数字", "字符", anything else unset
ItemType typeOfStyle(int style);          // 0 a number, any other code text
int styleCode(ItemType type);             // a number 0, anything else 1
QString propText(ItemProp prop);          // empty while unset
ItemProp propOfText(const QString& text); // empty unset, an unknown text 其它
ItemProp propOfCode(int code);            // 0 增项, 1 减项, any other code 其它
int propCode(ItemProp prop);              // 增项 0, 减项 1, anything else 2

// The widths the item set-up takes: a number item 2 to 16 long with at most
// length - 2 decimals (6 at most), a character item 1 to 20 long.
inline constexpr int kLongestNumberItem = 16;
inline constexpr int kLongestTextItem = 20;
inline constexpr int kMostItemDecimals = 6;
inline int mostDecimalsOf(int length)
{
    return length >= 2 ? std::min(length - 2, kMostItemDecimals) : 0;
}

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

// Removes, from the last row up, each row whose trimmed name is empty, whose type
// is unset or whose length is not above 0; a row that stays without a property
// gets "其它".
void DropIncompleteRows(QList<ItemRow>& rows);

} // namespace wj::items
