/*
 * Decides what a payroll grid cell's editor accepts and turns its text into displayed and stored
 * values. The key checks judge each character against the text left once the selection is
 * replaced, so overtyping frees room. The number functions share one parser, which reads a leading
 * number and ignores whatever follows it. Display goes through a double, while storing and
 * comparing keep the typed digits as an exact decimal. Nothing here holds state between calls.
 */
#include "payroll/cellinput.h"

#include "platform/money/decimal.h"
#include "platform/text/gbktext.h"
#include "shell/texthelpers.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace wj::payroll::cellinput {

using namespace Qt::Literals::StringLiterals;

QString EditorState::remaining() const
{
    QString r = text;
    // A selection starting outside the text removes nothing.
    if (selLength > 0 && selStart >= 0 && selStart <= r.size())
        r.remove(selStart, selLength);
    return r;
}

bool startsNumberEdit(QChar c)
{
    return u"1234567890+-."_s.contains(c);
}

bool startsTextEdit(QChar c)
{
    return c != u'\'' && c != u'|' && c != u' ';
}

// The sign occupies room like a digit, since lengths are taken from the whole text.
bool acceptNumberKey(QChar c, const EditorState& state, int length, int decimals)
{
    if (!u"1234567890+.-"_s.contains(c))
        return false;
    const QString r = state.remaining();
    // Where the caret stands once the selection is gone.
    const int caret = state.selLength > 0 ? state.selStart : state.caret;
    if (c == u'+' || c == u'-') {
        if (r.contains(u'-') || r.contains(u'+'))
            return false;
        // The sign goes in front of everything but leading blanks.
        return r.count(u' ') >= caret;
    }
    const qsizetype point = r.indexOf(u'.');
    if (c == u'.')
        return point < 0 && decimals > 0;
    // With length 8 and decimals 2, "12345.67" takes one more digit before the point (5 < 6) but
    // none after it (2 < 2 fails). A caret right at the point counts as before it.
    if (point >= 0) {
        const qsizetype integerPart = point;
        const qsizetype fraction = r.size() - point - 1;
        const bool beforePoint = caret <= point;
        const bool fractionRoom = fraction < decimals || beforePoint;
        const bool integerRoom = integerPart < length - decimals || !beforePoint;
        return fractionRoom && integerRoom;
    }
    // Without a point, one place is kept back: length 8 and decimals 2 stop at five characters,
    // and the point itself can still be typed.
    const int room = decimals > 0 ? length - decimals - 1 : length - 1;
    return r.size() < room;
}

bool acceptTextKey(QChar c, const EditorState& state, int length)
{
    if (c == u'\'' || c == u'|' || c == u'-')
        return false;
    return text::ansiLen(state.remaining()) < length;
}

// Matches "0" and "0.0" up to six decimals, but neither "-0.00" nor "00".
bool isZeroForm(const QString& text)
{
    static const QRegularExpression zero(u"^0(\\.0{1,6})?$"_s);
    return zero.match(text).hasMatch();
}

QString numberCellText(const QString& editorText, int decimals)
{
    const QString t = editorText.trimmed();
    if (t.isEmpty() || t == u"."_s || t == u"-"_s || t == u"+"_s)
        return {};
    // A value displayed as zero becomes an empty cell.
    const QString shown = shell::FormatAmount(leadingNumber(t), decimals).toString();
    return isZeroForm(shown) ? QString() : shown;
}

namespace {

// Sign, integer digits (commas dropped) and fraction digits of the leading number.
struct NumberParts
{
    bool negative = false;
    QString integer;
    QString fraction;
    bool any = false;
};

// "-1,234.5x" gives negative, "1234" and "5". Without any digit, any stays false, even after a
// sign.
NumberParts parse(const QString& text)
{
    NumberParts p;
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        p.negative = t[i] == u'-';
        ++i;
    }
    for (; i < t.size(); ++i) {
        // isDigit also accepts digits of other scripts, hence the ASCII bound.
        if (t[i].isDigit() && t[i].unicode() < 128)
            p.integer += t[i];
        else if (t[i] != u',')
            break;
    }
    if (i < t.size() && t[i] == u'.') {
        for (++i; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i)
            p.fraction += t[i];
    }
    p.any = !p.integer.isEmpty() || !p.fraction.isEmpty();
    return p;
}

// The parsed digits as the exact decimal they spell; 0 for none.
money::Decimal exactValue(const NumberParts& p)
{
    if (!p.any)
        return {};
    const QString plain = (p.negative ? u"-"_s : QString()) + (p.integer.isEmpty() ? u"0"_s : p.integer) + u'.'
        + (p.fraction.isEmpty() ? u"0"_s : p.fraction);
    return money::Decimal::fromText(plain).value_or(money::Decimal());
}

} // namespace

double leadingNumber(const QString& text)
{
    const NumberParts p = parse(text);
    if (!p.any)
        return 0;
    // An empty side is filled with 0, so ".5" is converted as "0.5".
    const QString plain = (p.negative ? u"-"_s : QString()) + (p.integer.isEmpty() ? u"0"_s : p.integer) + u'.'
        + (p.fraction.isEmpty() ? u"0"_s : p.fraction);
    return QLocale::c().toDouble(plain);
}

// Gives nothing when the number doesn't fit; surplus decimals are refused, not rounded. Text
// without a number is stored as "0".
std::optional<QString> storedNumber(const QString& editorText, int length, int decimals)
{
    const NumberParts p = parse(editorText);
    QString integer = p.integer;
    // Leading zeros take no room: "000123" is measured as three digits, and "000" keeps its last
    // one.
    while (integer.size() > 1 && integer.startsWith(u'0'))
        integer.remove(0, 1);
    const int integerRoom = decimals > 0 ? length - decimals : length - 1;
    if (integer.size() > integerRoom || p.fraction.size() > decimals)
        return std::nullopt;
    // From the digits, not through a double: sixteen digits are more than a
    // double holds ("12345678901234.56" would come back as "…4.60").
    const money::Decimal v = exactValue(p);
    if (v.isZero())
        return u"0"_s;
    return v.toString(decimals);
}

bool sameValue(const QString& a, const QString& b, bool isNumber)
{
    if (!isNumber)
        return a.trimmed() == b.trimmed();
    // Grouping commas make no difference: "1,234.50" equals "1234.50".
    return exactValue(parse(a)) == exactValue(parse(b));
}

// Unlike acceptTextKey, this lets a minus sign pass.
bool hasIllegalCharacter(const QString& text)
{
    return text.contains(u'\'') || text.contains(u'|');
}

QString illegalCharacterMessage()
{
    return u" 输入内容包含非法字符 ! "_s;
}

} // namespace wj::payroll::cellinput
