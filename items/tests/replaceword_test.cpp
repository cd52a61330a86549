/*
 * Pins down what counts as a whole word when an item name is replaced in a formula. A hit is left
 * alone when a letter, digit, underscore or double-byte character touches it, or when it stands in
 * quotes; operators, brackets and blanks do not block it. The second test holds the two functions
 * that only look for a name to the same rules, so that finding and replacing cannot drift apart.
 */
#include "items/replaceword.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;

namespace {

TEST(ReplaceWord, ReplacesWholeWordsOnly)
{
    struct Case
    {
        // Names the rule under test and is printed when the case fails.
        const char* what;
        QString text;
        QString word;
        QString replacement;
        QString expected;
    } cases[] = {
        {"operators do not block", u"基本工资+奖金"_s, u"奖金"_s, u"奖励"_s, u"基本工资+奖励"_s},
        {"brackets and blanks do not block", u"(奖金)*2 + 奖金"_s, u"奖金"_s, u"奖励"_s, u"(奖励)*2 + 奖励"_s},
        {"whole text", u"奖金"_s, u"奖金"_s, u"奖励"_s, u"奖励"_s},
        {"double-byte neighbour before", u"基本工资*0.1"_s, u"工资"_s, u"薪"_s, u"基本工资*0.1"_s},
        {"digit after", u"奖金1+奖金"_s, u"奖金"_s, u"奖励"_s, u"奖金1+奖励"_s},
        {"double-byte neighbour both sides", u"年终奖金*2"_s, u"奖金"_s, u"奖励"_s, u"年终奖金*2"_s},
        {"double quotes", u"iff(人员类别=\"奖金\",1,奖金)"_s, u"奖金"_s, u"奖励"_s,
         u"iff(人员类别=\"奖金\",1,奖励)"_s},
        {"apostrophes", u"'奖金'+奖金"_s, u"奖金"_s, u"奖励"_s, u"'奖金'+奖励"_s},
        {"full-width punctuation is double-byte", u"奖金，奖金"_s, u"奖金"_s, u"X"_s, u"奖金，奖金"_s},
        // Names may hold "_" as the formulas read it: renaming 奖金 leaves 奖金_A alone.
        {"underscore blocks", u"x_奖金+奖金_A+奖金"_s, u"奖金"_s, u"奖励"_s, u"x_奖金+奖金_A+奖励"_s},
        {"a full-width blank does not block", u"奖金\u3000+\u3000奖金"_s, u"奖金"_s, u"奖励"_s,
         u"奖励\u3000+\u3000奖励"_s},
        {"any letter case", u"Bonus+BONUS*bonus"_s, u"bonus"_s, u"Pay"_s, u"Pay+Pay*Pay"_s},
        {"a blocked occurrence keeps its own case", u"BONUSx+Bonus"_s, u"bonus"_s, u"Pay"_s, u"BONUSx+Pay"_s},
        {"letter after", u"abc+abcd"_s, u"abc"_s, u"z"_s, u"z+abcd"_s},
        {"replacement not searched again", u"a+a"_s, u"a"_s, u"a+a"_s, u"a+a+a+a"_s},
        {"word next to itself", u"奖金奖金"_s, u"奖金"_s, u"X"_s, u"奖金奖金"_s},
        {"empty word", u"奖金"_s, QString(), u"X"_s, u"奖金"_s},
        {"absent word", u"基本工资"_s, u"奖金"_s, u"X"_s, u"基本工资"_s},
    };
    // In 奖金1+奖金 the first hit is followed by a digit and stays, while the second ends the text and
    // is replaced. In 奖金奖金 each half is the double-byte neighbour of the other, so neither
    // changes.
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceWord(c.text, c.word, c.replacement), c.expected) << c.what;
}

TEST(NameInFormula, FindsTheNameWhereReplaceWordWouldReplaceIt)
{
    struct Case
    {
        QString formula;
        bool uses;
    } cases[] = {
        {u"基本工资+奖金"_s, true}, {u"(奖金)*2"_s, true},    {u"奖金"_s, true},        {u" 奖金 "_s, true},
        {u"年终奖金*2"_s, false},   {u"奖金2+1"_s, false},    {u"\"奖金\""_s, false},   {QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameInFormula(c.formula, u"奖金"_s), c.uses) << c.formula.toStdString();
        // Compares with ReplaceWord itself instead of a fixed answer: since X differs from 奖金, the
        // text changes exactly when a whole word was found.
        EXPECT_EQ(containsWord(c.formula, u"奖金"_s), ReplaceWord(c.formula, u"奖金"_s, u"X"_s) != c.formula);
    }
}

} // namespace
