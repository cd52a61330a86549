/*
 * Pins down how text is measured, cut, padded, reversed and stored when positions count GBK bytes
 * instead of characters. Tables of cases drive the wj::text functions, with ansiLen as the common
 * measure: an ASCII letter takes one byte, a Chinese character two, and a character GBK lacks
 * takes one, for the '?' that toGbk writes. A cut in that measure can land inside a character, and
 * the cases fix what comes back then. The last test goes between bytes and text, where the byte
 * order mark decides how decodeTextFile reads a file.
 */
#include "platform/text/gbktext.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
namespace text = wj::text;

namespace {

// U+1F600: beyond the BMP, so GBK has no bytes for it.
const QString Emoji = u"\U0001F600"_s;
// Half of a surrogate pair without its partner. QString stores it unchecked, so the functions must
// cope with it as one character that GBK lacks.
const QString LoneHigh = QString(QChar(0xD800));

std::string show(const QString& s)
{
    return s.toStdString();
}

TEST(GbkText, WidthIsTheEncodedByteCount)
{
    struct Case
    {
        QString text;
        int bytes;
    };
    const Case cases[] = {
        {u""_s, 0},
        {u"abc"_s, 3},
        {u"工资ab"_s, 6},
        {u"Ａ·"_s, 4},                 // full-width letter and middle dot live in GBK's double-byte area
        {u"a"_s + Emoji + u"工"_s, 4}, // the pair counts once
        {LoneHigh + u"x"_s, 2},
        {u"\u2022"_s, 1}, // bullet: not in GBK
    };
    for (const Case& t : cases) {
        EXPECT_EQ(text::ansiLen(t.text), t.bytes) << show(t.text);
        // What is counted is what a file gets.
        EXPECT_EQ(text::toGbk(t.text).size(), t.bytes) << show(t.text);
    }
}

// The two ends treat a split character differently. For 工资ab and 3 bytes, ansiLeft drops the half
// of 资 and returns 工, 2 bytes; ansiRight puts a space in place of the half, so ' ab' still fills 3
// bytes. A count beyond the text returns it whole, and zero or less returns nothing.
TEST(GbkText, LeftAndRightCutOnCharacterBoundaries)
{
    struct Case
    {
        QString text;
        int n;
        QString left;
        QString right;
    };
    const Case cases[] = {
        {u"工资ab"_s, 3, u"工"_s, u" ab"_s},
        {u"工资ab"_s, 4, u"工资"_s, u"资ab"_s},
        {u"工资ab"_s, 5, u"工资a"_s, u" 资ab"_s},
        {u"工资ab"_s, 6, u"工资ab"_s, u"工资ab"_s},
        {u"工资ab"_s, 9, u"工资ab"_s, u"工资ab"_s},
        {u"a工资"_s, 1, u"a"_s, u" "_s},
        {u"a工资"_s, 2, u"a"_s, u"资"_s},
        {u"a工资"_s, 3, u"a工"_s, u" 资"_s},
        {u"a工资"_s, 4, u"a工"_s, u"工资"_s},
        {u"a工资"_s, 5, u"a工资"_s, u"a工资"_s},
        {u"ab"_s, 1, u"a"_s, u"b"_s},
        {u"ab"_s, 0, u""_s, u""_s},
        {u"ab"_s, -2, u""_s, u""_s},
        {u""_s, 0, u""_s, u""_s},
        {Emoji + u"工"_s + Emoji, 1, Emoji, Emoji},
        {Emoji + u"工"_s + Emoji, 2, Emoji, u" "_s + Emoji},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(text::ansiLeft(t.text, t.n), t.left) << show(t.text) << " / " << t.n;
        EXPECT_EQ(text::ansiRight(t.text, t.n), t.right) << show(t.text) << " / " << t.n;
    }
}

TEST(GbkText, MidByteStartsAtTheCharacterEndingOnTheStartByte)
{
    const QString name = u"欧阳明华"_s;
    // The name takes 8 bytes and the spaces 30, so 12 begins at byte 39, counting from 1.
    const QString line = name + QString(30, u' ') + u"12"_s;
    struct Case
    {
        QString text;
        int start;
        int count;
        QString piece;
    };
    const Case cases[] = {
        {line, 39, 2, u"12"_s},
        {line, 2, 4, u"欧阳"_s},
        {line, 37, 10, u"  12"_s},
        {u"工资ab"_s, 4, 1, u"资"_s}, // a double-byte character may end one byte past count
        {u"工资ab"_s, 5, 1, u"a"_s},
        {u"工资ab"_s, 5, 9, u"ab"_s},
        {u"工资ab"_s, 1, 2, u""_s}, // byte 1 is the first half of 工
        {u"工资ab"_s, 3, 2, u""_s},
        {u"工资ab"_s, 7, 1, u""_s},
        {u"工资ab"_s, 0, 2, u""_s},
        {u"工资ab"_s, 2, 0, u""_s},
        {u"a"_s + Emoji + u"b"_s, 2, 2, Emoji + u"b"_s},
    };
    // In 工资ab, 资 covers bytes 3 and 4: a start of 4 finds it, while a start of 3 is no character's
    // end and gives an empty piece.
    for (const Case& t : cases) {
        EXPECT_EQ(text::midByte(t.text, t.start, t.count), t.piece)
            << show(t.text) << " / " << t.start << " / " << t.count;
    }
}

TEST(GbkText, PadRightFillsUpToTheByteWidth)
{
    struct Case
    {
        QString text;
        QString fill;
        int width;
        QString padded;
    };
    const Case cases[] = {
        {u"欧阳明华"_s, u" "_s, 38, u"欧阳明华"_s + QString(30, u' ')},
        {u"工"_s, u"ab"_s, 4, u"工abab"_s},
        {u""_s, u"-"_s, 3, u"---"_s},
        {u"abc"_s, u"*"_s, 3, u"abc"_s},
        {u"abc"_s, u"*"_s, 1, u"abc"_s},
        {u"abc"_s, u""_s, 9, u"abc"_s},
    };
    // The fill is added once per byte short, whatever its own length: 工 is 2 bytes short of 4, so
    // ab goes in twice and the result has 6 bytes. An empty fill leaves the text alone.
    for (const Case& t : cases) {
        EXPECT_EQ(text::padRightStr(t.text, t.fill, t.width), t.padded) << show(t.text) << " / " << t.width;
    }
    EXPECT_EQ(text::ansiLen(text::padRightStr(u"欧阳明华", u" ", 38)), 38);
}

TEST(GbkText, ReverseKeepsSurrogatePairsWhole)
{
    EXPECT_EQ(text::reverseText(u"工资ab"), u"ba资工"_s);
    EXPECT_EQ(text::reverseText(QString(u"a"_s + Emoji + u"b"_s)), QString(u"b"_s + Emoji + u"a"_s));
    EXPECT_EQ(text::reverseText(QString(LoneHigh + u"x"_s)), QString(u"x"_s + LoneHigh));
    EXPECT_EQ(text::reverseText(u""), QString());
}

TEST(GbkText, FilesAreGbkOrUtf8WithBom)
{
    const QByteArray gbkPay = QByteArray::fromHex("b9a4d7ca"); // 工资
    EXPECT_EQ(text::toGbk(u"工资ab"), QByteArray(gbkPay + "ab"));
    // The emoji is two UTF-16 units but becomes one '?', as do the bullet and the lone surrogate.
    EXPECT_EQ(text::toGbk(QString(u"a"_s + Emoji + u"b\u2022"_s + LoneHigh)), QByteArray("a?b??"));
    EXPECT_EQ(text::fromGbk(gbkPay), u"工资"_s);

    const QString mixed = u"姓名,应发工资\r\n欧阳明华,1234.50\r\n"_s;
    EXPECT_EQ(text::fromGbk(text::toGbk(mixed)), mixed);

    struct Case
    {
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {QByteArray(gbkPay + ",1"), u"工资,1"_s},
        {QByteArray("\xEF\xBB\xBF" + u"工资,1"_s.toUtf8()), u"工资,1"_s},
        {QByteArray("\xEF\xBB\xBF"), u""_s},
        {QByteArray("plain"), u"plain"_s},
        {QByteArray(gbkPay + "\xB9"), u"工资\uFFFD"_s}, // a file cut inside a character
        {QByteArray(), u""_s},
    };
    for (const Case& t : cases)
        EXPECT_EQ(text::decodeTextFile(t.bytes), t.text) << t.bytes.toHex().toStdString();
    // Without the mark, UTF-8 bytes are read as GBK, not guessed at.
    EXPECT_NE(text::decodeTextFile(u"工资"_s.toUtf8()), u"工资"_s);
}

} // namespace
