/*
 * Checks the wizard's rules for a type's name and ratio as plain functions, without a window or a
 * database. The rules work in stages: key filters while typing, the percent sign and the refusals
 * on leaving the ratio box, the arrow steps, and last nextRefusal(), which judges name and ratio
 * together and says which box is at fault.
 */
#include "allocation/typewizard.h"
#include "testsupport/scriptedmessageservice.h" // PrintTo of QString

#include <gtest/gtest.h>

namespace wj::allocation::typewizard {
namespace {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

TEST(TypeWizardName, ForbiddenCharactersGoAndTwentyBytesTakeOnlyTheEditingKeys)
{
    EXPECT_EQ(keptName(u"a|b c"_s), u"abc"_s);
    EXPECT_EQ(keptName(u"福,利/费\\\"#?*&'"_s), u"福利费"_s);
    const QString ten = u"一二三四五六七八九十"_s; // 20 bytes
    // Nine characters are 18 bytes, so a key still passes. The length is judged on the text before
    // the key: 19 letters let one more in, 20 do not.
    const QString nine = u"一二三四五六七八九"_s;
    struct Case
    {
        QString text;
        int key;
        bool passes;
    };
    for (const Case& c : {Case{ten, Qt::Key_A, false}, Case{ten, Qt::Key_Backspace, true}, Case{ten, Qt::Key_Return, true},
                          Case{ten, Qt::Key_Tab, true}, Case{ten, Qt::Key_Escape, true}, Case{nine, Qt::Key_A, true},
                          Case{u"abcdefghijklmnopqrs"_s, Qt::Key_A, true},
                          Case{u"abcdefghijklmnopqrst"_s, Qt::Key_A, false}}) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.key));
        EXPECT_EQ(nameKeyPasses(c.text, c.key), c.passes);
    }
}

TEST(TypeWizardRatio, KeysLeavingAndTheArrows)
{
    // The first argument is what the box already holds: a point passes once, and not as the first
    // character.
    EXPECT_TRUE(ratioKeyPasses(u"1"_s, u'5'));
    EXPECT_TRUE(ratioKeyPasses(u"1"_s, u'.'));
    EXPECT_FALSE(ratioKeyPasses(QString(), u'.'));
    EXPECT_FALSE(ratioKeyPasses(u"1.5"_s, u'.'));
    EXPECT_FALSE(ratioKeyPasses(u"1"_s, u'a'));
    EXPECT_FALSE(ratioKeyPasses(u"1"_s, u'-'));

    // ratioRefusals() gets the text with its percent sign and may return two refusals: 0.0000% is
    // zero and has four decimals. 0.00001% is refused for its decimals alone, since it is not
    // zero.
    struct Leave
    {
        QString typed;
        QString shown;
        QStringList refusals;
    };
    for (const Leave& c : {Leave{u"0"_s, u"0%"_s, {u"计提比例不能为零！"_s}},
                           Leave{QString(), u"%"_s, {u"计提比例不能为零！"_s}},
                           Leave{u"0.00001"_s, u"0.00001%"_s, {u"小数点后最多保留至3位！"_s}},
                           Leave{u"0.0000"_s, u"0.0000%"_s, {u"计提比例不能为零！"_s, u"小数点后最多保留至3位！"_s}},
                           Leave{u"12.1234"_s, u"12.1234%"_s, {u"小数点后最多保留至3位！"_s}},
                           Leave{u"50"_s, u"50%"_s, {}}, Leave{u"100"_s, u"100%"_s, {}},
                           Leave{u"12.125%"_s, u"12.125%"_s, {}}}) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(withPercent(c.typed), c.shown);
        EXPECT_EQ(ratioRefusals(c.shown), c.refusals);
    }

    // A step adds or takes 1 and rounds to two decimals: 14.125 becomes 15.125, shown as 15.13%.
    // 1% does not go down and 100% does not go up, but 99.5 still reaches 100.5%, which
    // nextRefusal() then turns down.
    struct Step
    {
        QString ratio;
        bool up;
        QString result;
    };
    for (const Step& c : {Step{u"14.125%"_s, true, u"15.13%"_s}, Step{u"1%"_s, false, u"1%"_s},
                          Step{u"1.5%"_s, false, u".5%"_s}, Step{u"99.5"_s, true, u"100.5%"_s},
                          Step{u"100%"_s, true, u"100%"_s}, Step{u"50%"_s, false, u"49%"_s},
                          Step{u"2.25%"_s, true, u"3.25%"_s}}) {
        SCOPED_TRACE(c.ratio.toStdString());
        EXPECT_EQ(stepRatio(c.ratio, c.up), c.result);
    }
}

TEST(TypeWizardNext, TheChecksInOrder)
{
    const auto taken = [](const QString& name) { return name.toLower() == u"edu"_s; };
    struct Case
    {
        QString name;
        QString ratio;
        QString told; // empty: passes
        Icon icon;
        Box box;
    };
    // Each refused row breaks one rule, so its text, icon and box belong to that rule. The limits
    // themselves pass: 20 bytes, 100% and three decimals.
    const Case cases[] = {
        {u"福利费"_s, u""_s, u"福利费的计提比例不能为空！"_s, Icon::Information, Box::Ratio},
        {u"福利费"_s, u"%"_s, u"福利费的计提比例不能为空！"_s, Icon::Information, Box::Ratio},
        {u"福利费"_s, u"0%"_s, u"计提比例不能为零！"_s, Icon::Critical, Box::Ratio},
        {u"福利费"_s, u"12.1234%"_s, u"小数点后最多保留至3位！"_s, Icon::Critical, Box::Ratio},
        {u"福利费"_s, u"100.5%"_s, u"福利费的计提比例不能大于100%！"_s, Icon::Critical, Box::Ratio},
        {u"EDU"_s, u"14%"_s, u"此分摊类型已存在,请重新指定！"_s, Icon::Critical, Box::Name},
        {QString(), u"14%"_s, u"分摊类型名称不能为空！"_s, Icon::Critical, Box::Name},
        {u"福 利"_s, u"14%"_s, u"分摊类型名称中不能包含空格！"_s, Icon::Critical, Box::Name},
        {u"福|利"_s, u"14%"_s, u"分摊类型名称中不能包含特殊字符！"_s, Icon::Critical, Box::Name},
        {u"一二三四五六七八九十一"_s, u"14%"_s, u"分摊类型名称不能超过20个字节！"_s, Icon::Critical, Box::Name},
        {u"一二三四五六七八九十"_s, u"100%"_s, {}, Icon::None, Box::Name},
        {u"福利费"_s, u"12.125%"_s, {}, Icon::None, Box::Name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + c.ratio.toStdString());
        const std::optional<Refusal> r = nextRefusal(c.name, c.ratio, taken);
        if (c.told.isEmpty()) {
            // The text is streamed only when the expectation fails, that is when r holds a
            // refusal.
            EXPECT_FALSE(r) << r->text.toStdString();
            continue;
        }
        // Must be fatal, because the lines below dereference r.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->text, c.told);
        EXPECT_EQ(r->icon, c.icon);
        EXPECT_EQ(r->box, c.box);
    }
}

} // namespace
} // namespace wj::allocation::typewizard
