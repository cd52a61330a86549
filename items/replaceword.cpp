#include "items/replaceword.h"

#include "platform/text/gbktext.h"

namespace wj::items {

namespace {

bool blocksCodePoint(char32_t c)
{
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'"'
        || c == U'\'')
        return true;
    if (c < 0x80)
        return false;
    // A character the code page writes in two bytes, as the old text functions saw it.
    const char32_t one[] = {c};
    return text::ansiLen(QString::fromUcs4(one, 1)) == 2;
}

bool blockedBefore(const QString& text, qsizetype start)
{
    if (start <= 0)
        return false;
    const QChar c = text.at(start - 1);
    if (c.isLowSurrogate() && start >= 2 && text.at(start - 2).isHighSurrogate())
        return blocksCodePoint(QChar::surrogateToUcs4(text.at(start - 2), c));
    return blocksCodePoint(c.unicode());
}

bool blockedAfter(const QString& text, qsizetype end)
{
    if (end >= text.size())
        return false;
    const QChar c = text.at(end);
    if (c.isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate())
        return blocksCodePoint(QChar::surrogateToUcs4(c, text.at(end + 1)));
    return blocksCodePoint(c.unicode());
}

// Calls found(start) for each whole-word occurrence, left to right, until it returns false.
template<typename Found>
void scanWords(const QString& text, const QString& word, Found found)
{
    if (word.isEmpty())
        return;
    qsizetype pos = 0;
    while (pos <= text.size() - word.size()) {
        const qsizetype at = text.indexOf(word, pos, Qt::CaseInsensitive);
        if (at < 0)
            return;
        const qsizetype end = at + word.size();
        if (!blockedBefore(text, at) && !blockedAfter(text, end) && !found(at))
            return;
        pos = end;
    }
}

} // namespace

QString ReplaceWord(const QString& text, const QString& word, const QString& replacement)
{
    QString out;
    qsizetype copied = 0;
    scanWords(text, word, [&](qsizetype at) {
        out += QStringView(text).mid(copied, at - copied);
        out += replacement;
        copied = at + word.size();
        return true;
    });
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

bool containsWord(const QString& text, const QString& word)
{
    bool found = false;
    scanWords(text, word, [&](qsizetype) {
        found = true;
        return false;
    });
    return found;
}

bool NameInFormula(const QString& formula, const QString& name)
{
    return containsWord(formula, name.trimmed());
}

} // namespace wj::items
