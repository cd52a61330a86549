/*
 * Turns the raw cells of a pay-out list into the exact texts a bank file carries. format picks a
 * layout from the column and the method, writes the number through fixedText, shapes, cuts or
 * fills it, and then reads the result back to see whether the amount survived. A cell that would
 * lose part of its value comes back whole with fits false, except in the total row. Widths of
 * character columns count GBK bytes, and amounts stay in ten-thousandths held as integers. Without
 * a method, or with a dBase one, only the plain rules apply.
 */
#include "payout/bankfield.h"

#include "platform/money/decimal.h"
#include "platform/text/gbktext.h"

#include <algorithm>
#include <array>

namespace wj::payout {

using namespace Qt::Literals::StringLiterals;
using money::Currency;

namespace {

// Indexed by a count of decimals from 0 to 4, so callers must keep d below 4 or branch first, as
// fixedText does.
constexpr std::array<quint64, 5> kPow10{1, 10, 100, 1000, 10000};

// The pattern a numeric or filled character column is written through.
struct Layout
{
    enum class Kind { None, Places, ZeroPattern, Plain, Blanks, Zeros };
    Kind kind = Kind::None;
    QString text; // places as 'P', the point's place as '.', commas as ','
};

// W places laid out from the right: D decimals, the point, then integer
// positions with a comma at every fourth when grouping. Never shorter than D + 2.
QString placesShape(int w, int d, bool grouping)
{
    QString s;
    // p is the position counted from the right, with the point as 0 and the last integer place as
    // 1. For w 10, d 2 and grouping it runs from 7 to 2, only 4 gives a comma, and the shape is
    // "PPP,PPP.PP". For w 7 the shape starts with the comma itself: ",PPP.PP".
    for (int p = std::max(2, w - d - 1); p >= 2; --p)
        s += (grouping && p % 4 == 0) ? u',' : u'P';
    s += u'P';
    s += u'.';
    s += QString(d, u'P');
    return s;
}

Layout layoutOf(const BankColumn& c, const BankMethod& m)
{
    const int w = c.length;
    const int d = std::max(0, c.dot);
    if (c.numeric()) {
        if (m.numberFill && m.numberFillCode == 1)
            return {Layout::Kind::Places, placesShape(w, d, m.grouping)};
        if (m.numberFill) {
            QString zeros = placesShape(w, d, m.grouping);
            zeros.replace(u'P', u'0');
            return {Layout::Kind::ZeroPattern, zeros};
        }
        if (m.grouping)
            return {Layout::Kind::Places, placesShape(w, d, true)};
        // Only an empty cell shows this text as it stands; a number in a plain layout is written
        // by fixedText.
        return {Layout::Kind::Plain, u"0."_s + QString(d, u'0')};
    }
    if (!m.textFill)
        return {};
    if (m.textFillCode == 1)
        return {Layout::Kind::Blanks, QString(w, u' ')};
    return {Layout::Kind::Zeros, QString(w, u'0')};
}

// The number of a numeric cell: a number, or a text that reads as one.
std::optional<Currency> numberOf(const RawCell& v)
{
    if (v.kind == RawCell::Kind::Number)
        return v.number;
    bool ok = false;
    const Currency n = Currency::fromText(v.text.trimmed(), &ok);
    return ok ? std::optional<Currency>(n) : std::nullopt;
}


// Puts text into the places of the layout from the right; commas stay, places
// left over become blanks, characters left over stay in front.
QString intoPlaces(const QString& text, const QString& shape)
{
    // "1234.50" put into "PPP,PPP.PP" gives "  1,234.50". The text's own point lands on the
    // shape's point because both carry d decimals.
    QString out = shape;
    qsizetype t = text.size() - 1;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        if (out[i] == u',')
            continue;
        out[i] = t >= 0 ? text[t--] : u' ';
    }
    return t >= 0 ? text.left(t + 1) + out : out;
}

// From the left, commas after the filler become the filler, up to the first
// comma that follows anything else.
void clearLeadingCommas(QString& s, QChar filler)
{
    // A comma in first place has nothing before it to compare with, so it is replaced outright;
    // the loop can then look at s[i - 1] from the second character on.
    if (s.startsWith(u','))
        s[0] = filler;
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] != u',')
            continue;
        if (s[i - 1] != filler)
            break;
        // Writing the filler here lets a later comma see it as its neighbour. With filler 0,
        // "000,012.50" becomes "0000012.50", while "001,234.50" keeps its comma.
        s[i] = filler;
    }
}

// Reads a numeric field back: blanks and commas ignored, the point put back from D.
std::optional<Currency> readBack(QString s, int d, bool pointWritten)
{
    s.remove(u' ');
    s.remove(u',');
    const bool negative = s.startsWith(u'-');
    if (negative)
        s.remove(0, 1);
    // Without a written point the last d digits are the decimals. "5" with d 2 is padded to "05",
    // becomes ".05" and is read as 0.05.
    if (!pointWritten && d > 0) {
        if (s.size() < d)
            s = QString(d - s.size(), u'0') + s;
        s.insert(s.size() - d, u'.');
    }
    if (s.endsWith(u'.'))
        s.chop(1);
    if (s.startsWith(u'.'))
        s.prepend(u'0');
    // The leading minus is already gone, so another one means the text is no number, for instance
    // when filler stands before the sign.
    if (s.isEmpty() || s.contains(u'-'))
        return std::nullopt;
    bool ok = false;
    Currency v = Currency::fromText(s, &ok);
    if (!ok)
        return std::nullopt;
    return negative ? -v : v;
}

bool sameNumber(const QString& field, Currency value, int d, bool pointWritten)
{
    // Compared as decimals: rounded at the ends of the range, an amount no longer
    // fits a Currency, and it then fits no field either.
    const std::optional<Currency> back = readBack(field, d, pointWritten);
    // The value is rounded to the decimals the field shows, capped at the four a Currency holds.
    // 12345.678 with d 2 becomes 12345.68, so a field cut to "2345.68" does not match.
    return back && money::Decimal::fromCurrency(*back) == money::Decimal::fromCurrency(value).round(std::min(d, 4));
}

QString filled(const QString& value, int w, QChar fill, bool after)
{
    // Counted in GBK bytes, so two Chinese characters take four of the places. Text already at or
    // over w is returned uncut.
    const int missing = w - text::ansiLen(value);
    if (missing <= 0)
        return value;
    return after ? value + QString(missing, fill) : QString(missing, fill) + value;
}

} // namespace

QString fixedText(Currency value, int decimals, bool grouping, int minInt)
{
    const int d = std::max(0, decimals);
    const qint64 raw = value.raw();
    const bool negative = raw < 0;
    // The magnitude is taken unsigned because the lowest qint64 has no positive counterpart.
    const quint64 a = negative ? quint64(0) - quint64(raw) : quint64(raw);
    quint64 intPart = 0;
    QString frac;
    if (d < 4) {
        const quint64 div = kPow10[4 - d];
        // Adding half the divisor to the magnitude rounds half away from zero for both signs.
        // -1.235 is raw -12350; with d 2 the divisor is 100, (12350 + 50) / 100 is 124, and the
        // text is "-1.24".
        const quint64 r = (a + div / 2) / div;
        intPart = r / kPow10[d];
        if (d > 0)
            frac = QString::number(r % kPow10[d]).rightJustified(d, u'0');
    } else {
        intPart = a / 10000;
        frac = QString::number(a % 10000).rightJustified(4, u'0') + QString(d - 4, u'0');
    }
    QString digits = (intPart == 0 && minInt <= 0) ? QString() : QString::number(intPart);
    if (digits.size() < minInt)
        digits = QString(minInt - digits.size(), u'0') + digits;
    // Commas go in after the zero padding, so the padding is grouped too: 1234 with minInt 6
    // becomes "001,234".
    if (grouping)
        for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, u',');
    // An amount that rounds to zero loses its sign: -0.004 with two decimals gives "0.00".
    const bool zero = intPart == 0 && std::all_of(frac.cbegin(), frac.cend(), [](QChar c) { return c == u'0'; });
    return (negative && !zero ? u"-"_s : QString()) + digits + u'.' + frac;
}

FieldRules::FieldRules(const std::optional<BankMethod>& method, int iBw)
    : m_iBw(iBw)
{
    // A dBase method is dropped here, so plain() is true for it and format takes the branch
    // without a method.
    if (method && method->fileType != BankMethod::Dbf)
        m_method = method;
}

FieldRules::Cell FieldRules::format(const BankColumn& c, const RawCell& value, bool totalRow) const
{
    const int w = std::max(1, c.length);
    const int d = std::max(0, c.dot);
    if (!m_method) {
        if (value.isEmpty())
            return {};
        if (c.numeric()) {
            const std::optional<Currency> n = numberOf(value);
            if (!n)
                return {value.text, totalRow};
            const QString whole = fixedText(*n, d, false);
            const QString cut = text::ansiRight(whole, w);
            // 12345.67 in a column of 7 is cut to "2345.67", which no longer equals the value, so
            // the whole text is returned with fits false.
            if (totalRow || sameNumber(cut, *n, d, true))
                return {totalRow ? whole : cut, true};
            return {whole, false};
        }
        const QString t = value.text.trimmed();
        if (totalRow && text::ansiLen(t) > w)
            return {t};
        // A name keeps its beginning when cut, while other texts keep their end. An account number
        // that is too long is not cut but refused, since the shortened one would be a different
        // number.
        if (c.isNameColumn())
            return {text::ansiLeft(t, w)};
        if (c.isAccountColumn() && text::ansiLen(t) > w)
            return {t, totalRow};
        return {text::ansiRight(t, w)};
    }

    const BankMethod& m = *m_method;
    const Layout layout = layoutOf(c, m);
    // An empty cell still has to fill its field: blanks for the blank layouts, the layout's own
    // zeros for the others, and nothing where no fill is set.
    if (value.isEmpty()) {
        switch (layout.kind) {
        case Layout::Kind::None:
            return {};
        case Layout::Kind::Places:
        case Layout::Kind::Blanks:
            return {QString(layout.text.size(), u' ')};
        default:
            return {layout.text};
        }
    }

    if (!c.numeric()) {
        const QString& t = value.text;
        if (totalRow && text::ansiLen(t) > w)
            return {t};
        if (layout.kind == Layout::Kind::None) {
            if (c.isAccountColumn() && text::ansiLen(t) > w)
                return {t, totalRow};
            return {text::ansiLen(t) > w ? text::ansiRight(t, w) : t};
        }
        const QChar fill = layout.kind == Layout::Kind::Blanks ? u' ' : u'0';
        QString out;
        if (c.isNameColumn()) {
            // A name cut inside a double-byte character gets a blank: the field stays W bytes.
            out = filled(text::ansiLen(t) > w ? text::ansiLeft(t, w) : t, w, u' ', true);
        } else if (c.isAccountColumn()) {
            if (text::ansiLen(t) > w)
                return {t, totalRow};
            // Account numbers are filled behind when m_iBw is 1, otherwise in front.
            out = filled(t, w, fill, m_iBw == 1);
        } else {
            out = text::ansiLen(t) > w ? text::ansiRight(t, w) : filled(t, w, fill, false);
        }
        if (const qsizetype at = out.indexOf(u"-,"_s); at >= 0)
            out.remove(at + 1, 1);
        return {out};
    }

    const std::optional<Currency> n = numberOf(value);
    if (!n)
        return {value.text, totalRow};
    QString out;
    if (layout.kind == Layout::Kind::Places) {
        out = intoPlaces(fixedText(*n, d, false), layout.text);
    } else if (layout.kind == Layout::Kind::ZeroPattern) {
        const qsizetype point = layout.text.indexOf(u'.');
        // The zeros before the point become the minimum integer digits. "000,000.00" has six, so
        // 1234.5 is written as "001,234.50".
        const int zeros = int(layout.text.left(point).count(u'0'));
        out = fixedText(*n, d, layout.text.contains(u','), zeros);
    } else {
        out = fixedText(*n, d, false);
    }
    // A minus can land just left of a comma place: -123.45 in "PP,PPP.PP" gives " -,123.45", and
    // dropping the comma leaves " -123.45".
    if (const qsizetype at = out.indexOf(u"-,"_s); at >= 0)
        out.remove(at + 1, 1);
    if (m.dot) {
        // With a number fill one place less is kept. The cut is made from the left and may take
        // digits, which the read-back below detects.
        const int keep = m.numberFill ? w - 1 : w;
        if (out.size() > keep)
            out = out.right(std::max(0, keep));
    } else if (const qsizetype at = out.indexOf(u'.'); at >= 0) {
        out.remove(at, 1);
    }
    if (m.grouping) {
        const QChar filler = (m.numberFill && m.numberFillCode != 1) ? u'0' : u' ';
        clearLeadingCommas(out, filler);
        if (!m.numberFill)
            out = out.trimmed();
    }
    // This check must come last, after the cutting and the comma clearing, because it judges the
    // text that is really written.
    if (sameNumber(out, *n, d, m.dot))
        return {out};
    return {fixedText(*n, d, m.grouping), totalRow};
}

} // namespace wj::payout
