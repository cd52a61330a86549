#include "items/replaceword.h"

#include "platform/formula/lexer.h"

namespace wj::items {

namespace {

// The formulas' word rule; quotes also end a match here, so that a quoted text
// that happens to spell the name keeps its spelling.
bool blocks(QChar c)
{
    return formula::isWordCharacter(c) || c == u'"' || c == u'\'';
}

bool blockedBefore(const QString& text, qsizetype start)
{
    return start > 0 && blocks(text.at(start - 1));
}

bool blockedAfter(const QString& text, qsizetype end)
{
    return end < text.size() && blocks(text.at(end));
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
