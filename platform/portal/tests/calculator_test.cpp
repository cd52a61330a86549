#include "platform/portal/calculator.h"
#include "testsupport/scriptedmessageservice.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(CalculatorEngineTest, KeySequencesGiveWhatAPocketCalculatorShows)
{
    struct Case
    {
        QString keys;
        QString shown;
    } cases[] = {
        {u"12+7="_s, u"19"_s},
        {u"2+3*4="_s, u"20"_s}, // left to right, not by precedence
        {u"0.1+0.2="_s, u"0.3"_s},
        {u"1/3="_s, u"0.333333333333333"_s},
        {u"10-4.5="_s, u"5.5"_s},
        {u"5+=="_s, u"15"_s}, // "=" again repeats + 5
        {u"6*2=="_s, u"24"_s},
        {u"6*2=7="_s, u"7"_s}, // a number after a result starts afresh
        {u"6*2=+1="_s, u"13"_s},
        {u"200+10%"_s, u"20"_s}, // ten percent of the running value
        {u"200+10%="_s, u"220"_s},
        {u"50*10%="_s, u"5"_s},
        {u"3N*2="_s, u"-6"_s},
        {u"123B"_s, u"12"_s},
        {u"9BBB"_s, u"0"_s},
        {u"1..5"_s, u"1.5"_s},
        {u"7+8E2="_s, u"9"_s},
        {u"5+*3="_s, u"15"_s}, // the last operator pressed counts
        {u"1234567890123456789"_s, u"123456789012345"_s},
        {u"5/0="_s, u"错误"_s},
        {u"5/0=3+4="_s, u"错误"_s}, // only C clears an error
        {u"5/0=C3+4="_s, u"7"_s},
    };
    for (const Case& c : cases) {
        wj::portal::CalculatorEngine engine;
        engine.press(c.keys);
        EXPECT_EQ(engine.display(), c.shown) << c.keys.toStdString();
        EXPECT_EQ(engine.hasError(), c.shown == u"错误"_s) << c.keys.toStdString();
    }
}

} // namespace
