#pragma once

#include <QString>

namespace wj::items {

// The text with every whole-word occurrence of word replaced by replacement.
// The search ignores letter case and runs left to right; replaced parts are not
// searched again. An occurrence is not a whole word when the character just
// before or just after it is an ASCII letter or digit, a double-byte character
// or a double or single quote; such an occurrence is left exactly as it stands,
// so quoted texts and longer names keep their spelling. An empty word changes nothing.
QString ReplaceWord(const QString& text, const QString& word, const QString& replacement);

// Whether the text holds the word as a whole word, by the same rule.
bool containsWord(const QString& text, const QString& word);

// Whether a formula uses the item name.
bool NameInFormula(const QString& formula, const QString& name);

} // namespace wj::items
