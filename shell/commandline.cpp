/*
 * Splits a "-L{...}" start line into its six tab-separated login fields and rebuilds such a line
 * with the password left out. withoutPassword goes through parseLoginCommand, so both apply the
 * same test of what a login line is. A line that does not begin with "-L" stays Interactive and is
 * handed back unchanged.
 */
#include "shell/commandline.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

// Only blanks are trimmed: a tab at either end separates an empty first or last field.
static QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

LoginCommand parseLoginCommand(const QString& commandLine)
{
    LoginCommand cmd;
    if (!commandLine.startsWith(u"-L"_s))
        return cmd;
    // Stands as the result until all six fields are found, so the early returns below need only
    // fill in problem.
    cmd.kind = LoginCommand::Kind::Malformed;
    static const QString form = u"登录行应为 -L{账套号<TAB>年度<TAB>用户<TAB>口令<TAB>日期<TAB>服务器}。"_s;
    const qsizetype open = commandLine.indexOf(u'{');
    const qsizetype close = open < 0 ? -1 : commandLine.indexOf(u'}', open + 1);
    if (open < 0 || close < 0) {
        cmd.problem = (open < 0 ? u"登录行缺少“{”。"_s : u"登录行缺少“}”。"_s) + form;
        return cmd;
    }
    const QString inner = trimBlanks(commandLine.mid(open + 1, close - open - 1));
    QStringList fields;
    qsizetype from = 0;
    // Five tabs must be found; the last field takes the rest, further tabs included. For "a<TAB>b"
    // the second pass finds no tab with i at 1, so the message reports 2 fields.
    for (int i = 0; i < 5; ++i) {
        const qsizetype tab = inner.indexOf(u'\t', from);
        if (tab < 0) {
            cmd.problem = u"登录行只有 %1 栏，应有 6 栏，以制表符分隔。"_s.arg(i + 1) + form;
            return cmd;
        }
        fields << inner.mid(from, tab - from);
        from = tab + 1;
    }
    fields << inner.mid(from);
    cmd.kind = LoginCommand::Kind::Fields;
    cmd.fields = fields;
    return cmd;
}

QString withoutPassword(const QString& commandLine)
{
    LoginCommand cmd = parseLoginCommand(commandLine);
    switch (cmd.kind) {
    case LoginCommand::Kind::Interactive:
        return commandLine;
    case LoginCommand::Kind::Malformed:
        return u"-L"_s;
    case LoginCommand::Kind::Fields:
        break;
    }
    // Emptied, not removed, so the joined line keeps six fields.
    cmd.fields[3].clear();
    return u"-L{"_s + cmd.fields.join(u'\t') + u'}';
}

} // namespace wj::shell
