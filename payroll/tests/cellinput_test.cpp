/*
 * Checks the rules for typing into a grid cell: which keys are let through, what the cell then
 * shows and what is stored. The functions keep no state between calls, so a test passes text,
 * caret and selection as an EditorState together with the item's length and decimals. The key
 * filter and storedNumber() have to agree on the limits, since one judges a number while it is
 * typed and the other when it is complete.
 */
#include "payroll/cellinput.h"

#include <gtest/gtest.h>

namespace wj::payroll::cellinput {
namespace {

using namespace Qt::Literals::StringLiterals;

struct KeyCase
{
    const char16_t* text;
    int caret;
    char16_t key;
    int length;
    int decimals;
    bool passes;
};

TEST(CellInputTest, NumberKeyFilter)
{
    const KeyCase cases[] = {
        // L = 10, d = 2: seven digits before the point without it, eight with it, two after.
        {u"123456", 6, u'7', 10, 2, true},
        {u"1234567", 7, u'8', 10, 2, false},
        {u"1234567.", 7, u'8', 10, 2, true},
        {u"12345678.", 8, u'9', 10, 2, false},
        {u"1.2", 3, u'3', 10, 2, true},
        {u"1.23", 4, u'4', 10, 2, false},
        {u"1.23", 0, u'9', 10, 2, true}, // before the point the fraction does not count
        // The point: refused without decimals and a second time.
        {u"12", 2, u'.', 10, 0, false},
        {u"1.2", 3, u'.', 10, 2, false},
        {u"12", 2, u'.', 10, 2, true},
        // Signs: first only, once.
        {u"", 0, u'-', 10, 2, true},
        {u"5", 1, u'-', 10, 2, false},
        {u"5", 0, u'-', 10, 2, true},
        {u"-5", 0, u'+', 10, 2, false},
        {u"", 0, u'a', 10, 2, false},
        // Without decimals: L - 1 digits.
        {u"123", 3, u'4', 4, 0, false},
        {u"12", 2, u'3', 4, 0, true},
    };
    for (const KeyCase& c : cases) {
        // The caret also serves as the start of the selection, whose length is 0: nothing is
        // selected and the key is inserted.
        const EditorState s{QString::fromUtf16(c.text), c.caret, c.caret, 0};
        EXPECT_EQ(acceptNumberKey(QChar(c.key), s, c.length, c.decimals), c.passes)
            << "text '" << s.text.toStdString() << "' caret " << c.caret << " key " << QString(QChar(c.key)).toStdString();
    }
}

TEST(CellInputTest, ASelectionIsReplacedByTheKey)
{
    // All of "1234567" selected: the digit replaces it.
    EXPECT_TRUE(acceptNumberKey(u'9', EditorState{u"1234567"_s, 7, 0, 7}, 10, 2));
    // With the caret behind the 5 a minus is refused, as the table above shows. Here the 5 is
    // selected and will be replaced, so the minus comes first.
    EXPECT_TRUE(acceptNumberKey(u'-', EditorState{u"5"_s, 1, 0, 1}, 10, 2));
}

TEST(CellInputTest, TextKeyFilterCountsBytes)
{
    // These three keys are refused for what they are: the text is empty and 20 bytes are free.
    EXPECT_FALSE(acceptTextKey(u'\'', EditorState{}, 20));
    EXPECT_FALSE(acceptTextKey(u'|', EditorState{}, 20));
    EXPECT_FALSE(acceptTextKey(u'-', EditorState{}, 20));
    // A Chinese character counts as two bytes and a Latin letter as one: 6 + 1 fits into 8, while
    // 8 + 1 in the next case does not.
    EXPECT_TRUE(acceptTextKey(u'a', EditorState{u"一二三"_s, 3, 3, 0}, 8)); // 6 bytes
    EXPECT_FALSE(acceptTextKey(u'a', EditorState{u"一二三四"_s, 4, 4, 0}, 8)); // 8 bytes
    EXPECT_FALSE(startsTextEdit(u' '));
    EXPECT_FALSE(startsTextEdit(u'\''));
    EXPECT_TRUE(startsTextEdit(u'x'));
    EXPECT_TRUE(startsNumberEdit(u'.'));
    EXPECT_FALSE(startsNumberEdit(u'x'));
}

TEST(CellInputTest, CellTextOfTheEditor)
{
    struct Case
    {
        const char16_t* typed;
        int decimals;
        const char16_t* shown;
    };
    // Whatever amounts to zero or has no digit is shown as an empty cell. Commas already in the
    // text are accepted and set anew.
    const Case cases[] = {
        {u"1234.5", 2, u"1,234.50"}, {u"", 2, u""},     {u".", 2, u""},       {u"-", 2, u""},
        {u"+", 2, u""},              {u"0", 0, u""},    {u"0.000000", 6, u""}, {u"-0.00", 2, u""},
        {u"-5", 2, u"-5.00"},        {u"1,234.5", 2, u"1,234.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numberCellText(QString::fromUtf16(c.typed), c.decimals), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.typed).toStdString();
    for (const char16_t* zero : {u"0", u"0.0", u"0.00", u"0.000", u"0.0000", u"0.00000", u"0.000000"})
        EXPECT_TRUE(isZeroForm(QString::fromUtf16(zero)));
    EXPECT_FALSE(isZeroForm(u"0.01"_s));
}

TEST(CellInputTest, StoredNumberRoundsAndRefusesWhatTheFilterWouldNotLetThrough)
{
    EXPECT_EQ(storedNumber(u"1234.5"_s, 10, 2), u"1234.50"_s);
    EXPECT_EQ(storedNumber(u"1,234.5"_s, 10, 2), u"1234.50"_s);
    // What the cell shows as empty is stored as 0, not as an empty text.
    EXPECT_EQ(storedNumber(u""_s, 10, 2), u"0"_s);
    EXPECT_EQ(storedNumber(u"-"_s, 10, 2), u"0"_s);
    EXPECT_EQ(storedNumber(u"12345678.99"_s, 10, 2), u"12345678.99"_s);
    // Nine digits before the point are one more than length 10 with 2 decimals holds. Likewise, a
    // third decimal is refused below, not rounded away.
    EXPECT_EQ(storedNumber(u"123456789"_s, 10, 2), std::nullopt);
    EXPECT_EQ(storedNumber(u"1.234"_s, 10, 2), std::nullopt);
    EXPECT_EQ(storedNumber(u"1.5"_s, 4, 0), std::nullopt);
    // The widest entry keeps every digit it was typed with.
    EXPECT_EQ(storedNumber(u"12345678901234.56"_s, 16, 2), u"12345678901234.56"_s);
    EXPECT_EQ(storedNumber(u"-9,999,999,999.999999"_s, 16, 6), u"-9999999999.999999"_s);
    EXPECT_EQ(storedNumber(u"999999999999999"_s, 16, 0), u"999999999999999"_s);
    // Values differing only in their last digit have to count as different, or such an edit would
    // pass for no change. With true, commas and trailing zeros do not matter; with false, outer
    // spaces do not.
    EXPECT_FALSE(sameValue(u"12345678901234.56"_s, u"12345678901234.57"_s, true));
    EXPECT_FALSE(sameValue(u"9999999999.999999"_s, u"9999999999.999998"_s, true));
    EXPECT_TRUE(sameValue(u"1,234.50"_s, u"1234.5"_s, true));
    EXPECT_FALSE(sameValue(u"1,234.50"_s, u"1234.51"_s, true));
    EXPECT_TRUE(sameValue(u" 病假"_s, u"病假 "_s, false));
}

} // namespace
} // namespace wj::payroll::cellinput
