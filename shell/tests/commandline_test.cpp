/*
 * Checks how a login command line is split into its fields, when it is left for an interactive
 * login, and what is said about a malformed one.
 */
#include "shell/commandline.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using wj::shell::LoginCommand;
using wj::shell::parseLoginCommand;

TEST(LoginCommandLine, FieldsInterativeAndMalformed)
{
    using K = LoginCommand::Kind;
    // A line that does not begin with exactly -L is interactive, so a leading blank or a small l
    // is enough. Blanks may stand before the brace, and text after the closing brace is ignored.
    // Outer blanks are trimmed from the fields but inner ones stay, as in "de mo". The split stops
    // at six fields, so a seventh tab-separated part stays in the last one as "f\tg", while empty
    // fields keep their place.
    struct Case
    {
        QString line;
        K kind;
        QStringList fields;
        QString problem = {};
    } cases[] = {
        {u"-L{0017\t2005\tdemo\t\t2005-03-15\tSRV}"_s, K::Fields,
         {u"0017"_s, u"2005"_s, u"demo"_s, QString(), u"2005-03-15"_s, u"SRV"_s}},
        {u"-L{ 0017\t2005\tde mo\tp w\t2005-03-15\tmy server }"_s, K::Fields,
         {u"0017"_s, u"2005"_s, u"de mo"_s, u"p w"_s, u"2005-03-15"_s, u"my server"_s}},
        {u"-L{001\t2024\tdemo\t\t2024-01-05\t}"_s, K::Fields,
         {u"001"_s, u"2024"_s, u"demo"_s, QString(), u"2024-01-05"_s, QString()}},
        {u"-L {a\tb\tc\td\te\tf\tg} rest"_s, K::Fields, {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f\tg"_s}},
        {u" -L{0017\t2005\tdemo\t\t2005-03-15\tSRV}"_s, K::Interactive, {}},
        {u"-l{0017\t2005\tdemo\t\t2005-03-15\tSRV}"_s, K::Interactive, {}},
        {QString(), K::Interactive, {}},
        {u"-L{0017\t2005\tdemo}"_s, K::Malformed, {}, u"登录行只有 3 栏，应有 6 栏，以制表符分隔。"_s},
        {u"-L0017\t2005\tdemo\t\t2005-03-15\tSRV"_s, K::Malformed, {}, u"登录行缺少“{”。"_s},
        {u"-L{0017\t2005\tdemo\t\t2005-03-15\tSRV"_s, K::Malformed, {}, u"登录行缺少“}”。"_s},
    };
    for (const Case& c : cases) {
        const LoginCommand cmd = parseLoginCommand(c.line);
        EXPECT_EQ(cmd.kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(cmd.fields, c.fields) << c.line.toStdString();
        // A malformed line says what is wrong and how a line goes.
        if (c.problem.isEmpty()) {
            EXPECT_TRUE(cmd.problem.isEmpty()) << c.line.toStdString();
        } else {
            EXPECT_TRUE(cmd.problem.startsWith(c.problem)) << cmd.problem.toStdString();
            EXPECT_TRUE(cmd.problem.contains(u"-L{账套号<TAB>年度<TAB>用户<TAB>口令<TAB>日期<TAB>服务器}"_s));
        }
    }
}
