#include "platform/text/gbktext.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace wj::text {
namespace {

constexpr const char* Gbk = "GBK";

// Widths of BMP characters, learnt one encoder call per character and kept for the
// process; 0 = not asked yet. Racing threads store the same value, so relaxed is enough.
std::array<std::atomic<quint8>, 0x10000> g_widths{};

int bmpWidth(char16_t c)
{
    std::atomic<quint8>& slot = g_widths[c];
    quint8 width = slot.load(std::memory_order_relaxed);
    if (width == 0) {
        QStringEncoder encoder(Gbk, QStringConverter::Flag::Stateless);
        const QChar ch(c);
        const QByteArray bytes = encoder.encode(QStringView(&ch, 1));
        width = !encoder.hasError() && bytes.size() == 2 ? 2 : 1;
        slot.store(width, std::memory_order_relaxed);
    }
    return width;
}

struct Char
{
    qsizetype units; // UTF-16 units it takes: 1, or 2 for a surrogate pair
    int width;
};

// The character starting at i.
Char charAt(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (c < 0x80)
        return {1, 1};
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return {2, 1}; // GBK has nothing beyond the BMP
    return {1, QChar::isSurrogate(c) ? 1 : bmpWidth(c)};
}

// The character ending just before end.
Char charBefore(QStringView text, qsizetype end)
{
    const char16_t c = text[end - 1].unicode();
    if (c < 0x80)
        return {1, 1};
    if (QChar::isLowSurrogate(c) && end >= 2 && text[end - 2].isHighSurrogate())
        return {2, 1};
    return {1, QChar::isSurrogate(c) ? 1 : bmpWidth(c)};
}

} // namespace

int ansiLen(QStringView text)
{
    int total = 0;
    for (qsizetype i = 0; i < text.size();) {
        const Char ch = charAt(text, i);
        total += ch.width;
        i += ch.units;
    }
    return total;
}

QString ansiLeft(QStringView text, int n)
{
    int total = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const Char ch = charAt(text, i);
        if (total + ch.width > n)
            break;
        total += ch.width;
        i += ch.units;
    }
    return text.first(i).toString();
}

QString ansiRight(QStringView text, int n)
{
    int total = 0;
    qsizetype begin = text.size();
    while (begin > 0) {
        const Char ch = charBefore(text, begin);
        if (total + ch.width > n) {
            if (ch.width == 2 && total + ch.width == n + 1) {
                QString result;
                result.reserve(text.size() - begin + 1);
                result += u' ';
                result += text.sliced(begin);
                return result;
            }
            return text.sliced(begin).toString();
        }
        total += ch.width;
        begin -= ch.units;
    }
    return text.toString();
}

QString midByte(QStringView text, int start, int count)
{
    // When byte `start` is the first half of a double-byte character no character
    // ends there, and the piece is empty rather than shifted by a byte.
    int total = 0;
    qsizetype i = 0;
    while (i < text.size() && total < start) {
        const Char ch = charAt(text, i);
        if (total + ch.width == start)
            break;
        total += ch.width;
        i += ch.units;
    }
    if (i >= text.size() || total >= start)
        return QString();

    const qsizetype begin = i;
    int taken = 0;
    while (i < text.size() && taken < count) {
        const Char ch = charAt(text, i);
        taken += ch.width;
        i += ch.units;
    }
    return text.sliced(begin, i - begin).toString();
}

QString padRightStr(QStringView text, QStringView fill, int width)
{
    const int k = width - ansiLen(text);
    if (k <= 0)
        return text.toString();
    QString result;
    result.reserve(text.size() + k * fill.size());
    result += text;
    for (int i = 0; i < k; ++i)
        result += fill;
    return result;
}

QString reverseText(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar* out = result.data();
    for (qsizetype end = text.size(); end > 0;) {
        const qsizetype units =
            end >= 2 && text[end - 1].isLowSurrogate() && text[end - 2].isHighSurrogate() ? 2 : 1;
        end -= units;
        for (qsizetype j = 0; j < units; ++j)
            *out++ = text[end + j];
    }
    return result;
}

// The converters hold back a trailing high surrogate or GBK lead byte as the start of a
// pair that may come in a later call, and drop it when none does. Feeding one line
// feed through the same converter flushes it as "?" / U+FFFD; the feed is cut off again.
QByteArray toGbk(QStringView text)
{
    // ICU's GBK converter substitutes "?" for whatever it cannot encode.
    QStringEncoder encoder(Gbk);
    QByteArray bytes = encoder.encode(text);
    QByteArray tail = encoder.encode(u"\n");
    tail.chop(1);
    bytes += tail;
    return bytes;
}

QString fromGbk(QByteArrayView bytes)
{
    QStringDecoder decoder(Gbk);
    QString text = decoder.decode(bytes);
    QString tail = decoder.decode(QByteArrayView("\n"));
    tail.chop(1);
    text += tail;
    return text;
}

QString decodeTextFile(QByteArrayView bytes)
{
    static constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(Utf8Bom)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes.sliced(Utf8Bom.size()));
    }
    return fromGbk(bytes);
}

} // namespace wj::text
