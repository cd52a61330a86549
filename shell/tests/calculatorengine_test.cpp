/*
 * Feeds key strings to the calculator engine and checks the display text it ends with, including
 * how it leaves the division error.
 */
#include "shell/calculatorengine.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::shell::CalculatorEngine;

namespace {

TEST(CalculatorEngine, KeysGiveTheDisplay)
{
    // Each case starts with a new engine. In 2+3=*4= the result 5 stays as the left operand and
    // gives 20; in 1..5+1= the second point is dropped, so 1.5+1 gives 2.5.
    struct Case
    {
        QString keys;
        QString display;
    } cases[] = {
        {u""_s, u"0"_s},
        {u"12+30="_s, u"42"_s},
        {u"12+30"_s, u"30"_s},
        {u"2+3*4="_s, u"20"_s}, // left to right, as keyed
        {u"7/2="_s, u"3.5"_s},
        {u"0.1+0.2="_s, u"0.3"_s},
        {u"5-8="_s, u"-3"_s},
        {u"2+*3="_s, u"6"_s}, // the second operation replaces the first
        {u"2+3=*4="_s, u"20"_s},
        {u"1..5+1="_s, u"2.5"_s},
        {u".5*2="_s, u"1"_s},
        {u"007="_s, u"7"_s},
        {u"123B"_s, u"12"_s},
        {u"9C"_s, u"0"_s},
        {u"9x+1="_s, u"10"_s}, // unknown keys are ignored
    };
    for (const auto& c : cases) {
        CalculatorEngine calc;
        calc.press(c.keys);
        EXPECT_EQ(calc.display(), c.display) << c.keys.toStdString();
    }
}

TEST(CalculatorEngine, DivisionByZeroSaysSoAndRecovers)
{
    CalculatorEngine calc;
    calc.press(u"8/0="_s);
    EXPECT_TRUE(calc.hasError());
    EXPECT_EQ(calc.display(), u"除数不能为零"_s);
    calc.press(u"+="_s); // operations wait for a new number
    EXPECT_EQ(calc.display(), u"除数不能为零"_s);
    // The first digit starts a new calculation and clears the error.
    calc.press(u"4*2="_s);
    EXPECT_FALSE(calc.hasError());
    EXPECT_EQ(calc.display(), u"8"_s);
}

} // namespace
