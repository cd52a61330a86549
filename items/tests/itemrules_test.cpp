/*
 * Checks the rules that decide which item names may be typed, which may stand in the grid, which
 * rows are kept and which codes are stored, with no database involved. CheckFixItem and
 * CheckItemName work from different lists, so a name can fail one and pass the other.
 * CheckItemName and DropIncompleteRows change the rows they are given, which is why the tests look
 * at the rows afterwards.
 */
#include "items/itemrules.h"
#include "items/prompt.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;

namespace {

ItemRow named(const QString& name)
{
    return {name, ItemType::Number, 8, 2, ItemProp::Addition, 0};
}

TEST(CheckFixItem, ReservesTheChineseNamesExactlyAndTheWordsInAnyCase)
{
    // The match is on the whole name: a leading space, or a longer word such as 部门编号, makes an
    // ordinary name in the cases below.
    const QStringList chinese = {u"人员编号"_s, u"姓名"_s,     u"部门"_s,     u"人员类别"_s, u"本月扣零"_s,
                                 u"上月扣零"_s, u"累计扣零"_s, u"扣零余额"_s, u"代扣税"_s,   u"日期"_s,
                                 u"应发合计"_s, u"扣款合计"_s, u"实发合计"_s, u"签名"_s,     u"人数"_s};
    for (const QString& name : chinese)
        EXPECT_TRUE(CheckFixItem(name)) << name.toStdString();

    struct Case
    {
        QString name;
        bool reserved;
    } cases[] = {
        {u"abs"_s, true},      {u"Abs"_s, true},       {u"ABS"_s, true},      {u"f"_s, true},
        {u"FG"_s, true},       {u"fg"_s, true},        {u"day()"_s, true},    {u"Second()"_s, true},
        {u"select"_s, true},   {u"By"_s, true},        {u"pai"_s, true},      {u"ctan"_s, true},
        // Only the parenthesised forms of the date functions are words.
        {u"day"_s, false},     {u"Hour"_s, false},     {u"YEAR"_s, false},
        {u"F_1"_s, false},     {u"FGH"_s, false},      {u"selects"_s, false}, {u"基本工资"_s, false},
        {u"部门编号"_s, false}, {u" 姓名"_s, false},     {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFixItem(c.name), c.reserved) << c.name.toStdString();
}

TEST(CheckItemName, RefusesTheShortListsEmptyNamesAndCaseInsensitiveTwins)
{
    struct Case
    {
        const char* what;
        QStringList grid;
        int row;
        bool valid;
        QString storedName; // the row's name afterwards
    } cases[] = {
        {"ordinary", {u"基本工资"_s, u"奖金"_s}, 1, true, u"奖金"_s},
        {"trimmed and written back", {u"  奖金 "_s}, 0, true, u"奖金"_s},
        {"blank", {u"奖金"_s, u"   "_s}, 1, false, QString()},
        {"person field", {u"姓名"_s}, 0, false, u"姓名"_s},
        {"count", {u"人数"_s}, 0, false, u"人数"_s},
        {"function word in lower case", {u"trim"_s}, 0, false, u"trim"_s},
        {"sql word", {u"Order"_s}, 0, false, u"Order"_s},
        // The longer list of CheckFixItem is not this one: the grid carries these items.
        {"a protected item is a valid row", {u"本月扣零"_s}, 0, true, u"本月扣零"_s},
        {"cos is only reserved for typing", {u"COS"_s}, 0, true, u"COS"_s},
        {"twin above", {u"Bonus"_s, u"x"_s, u"BONUS"_s}, 2, false, u"BONUS"_s},
        {"twin below", {u"Bonus"_s, u"BONUS"_s}, 0, false, u"Bonus"_s},
        {"twin after trimming", {u"奖金"_s, u" 奖金"_s}, 1, false, u"奖金"_s},
    };
    // Twins are looked for on both sides of the row, so of Bonus and BONUS either one is refused
    // when it is the one being checked.
    for (const Case& c : cases) {
        QList<ItemRow> rows;
        for (const QString& n : c.grid)
            rows.append(named(n));
        EXPECT_EQ(CheckItemName(rows, c.row), c.valid) << c.what;
        // The name is trimmed in the row even when it is refused: 奖金 with a leading space fails as
        // a twin and is left without the space.
        EXPECT_EQ(rows[c.row].name, c.storedName) << c.what;
    }
}

TEST(ItemNameCharacters, RefusedWhileTypedAndCaughtWhenPasted)
{
    // The underscore is refused at any position while typing, though isLegalItemName below accepts
    // it inside a finished name such as 奖金_2.
    for (QChar c : u"`'!@#$%^&*+-/:;,.?<>[]{}=~()\\|\"_ 《》【】·（）、—！￥…“”；：？‘’，。"_s)
        EXPECT_TRUE(isRefusedNameChar(c, false)) << QString(c).toStdString();
    // The second argument marks the first character of a name, where digits are refused too; the 7
    // further down passes because it is not first.
    for (QChar c : u"0123456789_"_s)
        EXPECT_TRUE(isRefusedNameChar(c, true)) << QString(c).toStdString();
    for (QChar c : u"a Z9工资ｘ"_s.remove(u' '))
        EXPECT_FALSE(isRefusedNameChar(c, false)) << QString(c).toStdString();
    EXPECT_FALSE(isRefusedNameChar(u'7', false));

    struct Case
    {
        QString typed;
        QString kept;
    } cleaned[] = {
        {u"基本工资"_s, u"基本工资"_s},
        {u"一二三四五六七八九十百"_s, u"一二三四五六七八九十"_s}, // 22 bytes: the 11th character goes
        {u"1奖金"_s, u"奖金"_s},
        {u"_奖金"_s, u"奖金"_s},
        {u"abcdefghijklmnopqrstuv"_s, u"abcdefghijklmnopqrst"_s},
        {u"a1"_s, u"a1"_s},
    };
    // The limit is 20 bytes with a Chinese character counted as two, so ten Chinese characters or
    // twenty Latin letters remain. A leading digit or underscore goes, while a digit after a
    // letter stays.
    for (const Case& c : cleaned)
        EXPECT_EQ(cleanTypedName(c.typed), c.kept) << c.typed.toStdString();

    for (const QString& confusing : {u"A(B)"_s, u"A)B"_s, u"A\"B"_s, u"A'B"_s})
        EXPECT_TRUE(hasConfusingChar(confusing)) << confusing.toStdString();
    // Full-width brackets pass this check, yet isLegalItemName refuses them, so one check cannot
    // replace the other.
    EXPECT_FALSE(hasConfusingChar(u"A（B）"_s));
    EXPECT_TRUE(isLegalItemName(u"奖金2"_s));
    EXPECT_TRUE(isLegalItemName(u"奖金_2"_s));
    EXPECT_FALSE(isLegalItemName(u"奖金+2"_s));
    EXPECT_FALSE(isLegalItemName(u"2奖金"_s));
    EXPECT_FALSE(isLegalItemName(u"_奖金"_s));
    EXPECT_FALSE(isLegalItemName(u"奖（金）"_s));
    EXPECT_FALSE(isLegalItemName(u"奖金。"_s));
}

TEST(DropIncompleteRows, KeepsCompleteRowsAndGivesThemAProperty)
{
    QList<ItemRow> rows = {
        {u"基本工资"_s, ItemType::Number, 8, 2, ItemProp::Addition, 7},
        {u"  "_s, ItemType::Number, 8, 2, ItemProp::Addition, 0},
        {u"奖金"_s, ItemType::Unset, 8, 2, ItemProp::Unset, 0},
        {u"补贴"_s, ItemType::Number, 0, 0, ItemProp::Unset, 0},
        {u"津贴"_s, ItemType::Number, -1, 0, ItemProp::Unset, 0},
        {u"备注"_s, ItemType::Text, 5, std::nullopt, ItemProp::Unset, 0},
    };
    // A blank name, an unset type or a length of zero or less removes the row. Missing decimals do
    // not, and the unset property of the kept text row becomes Other while 基本工资 keeps Addition.
    DropIncompleteRows(rows);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].name, u"基本工资"_s);
    EXPECT_EQ(rows[0].prop, ItemProp::Addition);
    EXPECT_EQ(rows[1].name, u"备注"_s);
    EXPECT_EQ(rows[1].prop, ItemProp::Other);
}

TEST(ItemCodes, GridTextsMapToTheStoredCodes)
{
    EXPECT_EQ(styleCode(typeOfText(u"数字"_s)), 0);
    EXPECT_EQ(styleCode(typeOfText(u"字符"_s)), 1);
    // An empty type is stored as 1, the code for text, but shows nothing on screen, so a type
    // still being entered does not survive a round trip through its code.
    EXPECT_EQ(styleCode(typeOfText(QString())), 1);
    EXPECT_EQ(typeText(typeOfText(QString())), QString()) << "a type being entered shows nothing";
    EXPECT_EQ(propCode(propOfText(u"增项"_s)), 0);
    EXPECT_EQ(propCode(propOfText(u"减项"_s)), 1);
    EXPECT_EQ(propCode(propOfText(u"其它"_s)), 2);
    EXPECT_EQ(propCode(propOfText(u"x"_s)), 2);
    EXPECT_EQ(propText(propOfText(u" "_s)), QString()) << "a property being entered shows nothing";
    for (int code : {0, 1, 2})
        EXPECT_EQ(propCode(propOfText(propText(propOfCode(code)))), code);
    for (int code : {0, 1})
        EXPECT_EQ(styleCode(typeOfText(typeText(typeOfStyle(code)))), code);
}

} // namespace
