/*
 * Checks on plain lists of numbers, without a database, how the next category number is found,
 * which row it copies from and when it is refused.
 */
#include "setup/categorynumbers.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace wj::setup;

namespace {

TEST(NextGradeNum, HighestRealNumberPlusOneAndTheRowItCopies)
{
    const QString full = u"999套工资已建满！ 不能再创建新的工资类别。"_s;
    struct Case
    {
        const char* what;
        QStringList inUse;
        QString number;
        QString from;
        QString refusal;
    } cases[] = {
        {"only the account row", {u"000"_s}, u"001"_s, u"000"_s, {}},
        {"after a category", {u"000"_s, u"001"_s}, u"002"_s, u"001"_s, {}},
        {"gaps are not filled", {u"000"_s, u"001"_s, u"005"_s}, u"006"_s, u"005"_s, {}},
        {"the summary does not count", {u"000"_s, u"003"_s, u"998"_s}, u"004"_s, u"003"_s, {}},
        {"nor the demonstration", {u"000"_s, u"012"_s, u"998"_s, u"999"_s}, u"013"_s, u"012"_s, {}},
        {"the demonstration alone", {u"000"_s, u"999"_s}, u"001"_s, u"000"_s, {}},
        {"two digits", {u"000"_s, u"099"_s}, u"100"_s, u"099"_s, {}},
        {"the last number", {u"000"_s, u"995"_s}, u"996"_s, u"995"_s, {}},
        {"full at 996", {u"000"_s, u"996"_s, u"998"_s}, {}, u"996"_s, full},
    };
    for (const Case& c : cases) {
        // For {000, 003, 998} the 998 is set aside, 003 is the highest left, and the result is 004
        // copied from 003. At 996 the number stays empty and the refusal is filled, yet the
        // template is still 996, so callers must test ok() and not the template.
        const NextNumber next = NextGradeNum(c.inUse);
        EXPECT_EQ(next.number, c.number) << c.what;
        EXPECT_EQ(next.ok(), !c.number.isEmpty()) << c.what;
        EXPECT_EQ(next.templateNumber, c.from) << c.what;
        EXPECT_EQ(next.refusal, c.refusal) << c.what;
    }
    EXPECT_EQ(nextNumberTitle(), u"建立工资类别"_s);
}

} // namespace
