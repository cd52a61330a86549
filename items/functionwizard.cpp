/*
 * Keeps a fixed catalogue of formula functions and turns the user's input into formula text. Small
 * builders fill the entries that share a pattern; the catalogue is built on the first request and
 * then shared. An entry's row flags and its call form have to agree, because wizardCall picks the
 * boxes to read from the call form alone. The remaining functions work only on their arguments and
 * keep no state between calls.
 */
#include "items/functionwizard.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

using Call = WizardFunction::Call;
// The flags stand for rows 0 to 2, whose texts arrive in wizardCall as t1 to t3. A one-argument
// function uses the middle row, since both one-argument call forms read t2.
constexpr std::array<bool, 3> kNone{false, false, false};
constexpr std::array<bool, 3> kSecond{false, true, false};
constexpr std::array<bool, 3> kAll{true, true, true};

// The values are matched to the fields of WizardFunction by position, so a field added or moved
// there has to be followed in each builder and in the entries written out in braces.
WizardFunction number(const QString& name, const QString& title, const QString& line1, const QString& example)
{
    return {name, title, {}, line1, {}, example, u"算术表达式"_s, u"任何一数值"_s, kSecond, Call::Second, {}};
}

WizardFunction text(const QString& name, const QString& title, const QString& line1, const QString& example,
                    Call call = Call::Second)
{
    return {name, title, {}, line1, {}, example, u"字符串表达式"_s, u"任何一字符串"_s, kSecond, call, {}};
}

WizardFunction date(const QString& name, const QString& line1)
{
    return {name, u"日期型函数。%1()"_s.arg(name), {}, line1, {}, name + u"()"_s, {}, {}, kNone, Call::Bare, {}};
}

} // namespace

const QList<WizardFunction>& wizardFunctions()
{
    // round shows a single row although it takes two arguments: the box text goes in as typed, so
    // 基本工资*0.255,2 becomes round(基本工资*0.255,2).
    static const QList<WizardFunction> functions = {
        number(u"abs"_s, u"绝对值函数。abs(算术表达式)"_s, u"取<算术表达式>的绝对值。"_s, u"abs(1000)"_s),
        date(u"day"_s, u"取当前机器日。"_s),
        number(u"exp"_s, u"反对数函数。exp(算术表达式)"_s, u"取<算术表达式>的反对数。"_s, u"exp(9)"_s),
        {u"iff"_s, u"条件取值函数。"_s, u"iff(逻辑表达式,算术表达式1,算术表达式2)"_s, u"真时取<算术表达式1>的计算结果，"_s,
         u"假时取<算术表达式2>的计算结果。"_s, u"iff(人员类别='工人',1000,基本工资)"_s, u"逻辑表达式"_s,
         u"任何一个可产生真或假结果的数值或表达式。"_s, kAll, Call::All, {}},
        number(u"int"_s, u"取整函数。int(算术表达式)"_s, u"返回<算数表达式>计算所得值的整数。"_s, u"int(9.1)"_s),
        text(u"len"_s, u"取字符串长度函数。len(字符串)"_s, u"返回字符串的长度。"_s, u"len(\"abc\")"_s, Call::SecondText),
        text(u"lower"_s, u"字符串变小写函数。lower(字符串)"_s, u"字符串变小写。"_s, u"lower(\"abcDEF\")"_s),
        date(u"month"_s, u"返回机器月。"_s),
        {u"round"_s, u"四舍五入函数。round(算术表达式)"_s, {}, u"四舍五入。"_s, {}, u"round(基本工资*0.255,2)"_s, {}, {},
         kSecond, Call::Second, {}},
        number(u"sqr"_s, u"平方根函数。sqr(算术表达式)"_s, u"取<算术表达式>的平方根。"_s, u"sqr(3)"_s),
        number(u"str"_s, u"数字变字符串函数。str(数字)"_s, u"数字变字符串。"_s, u"str(3)"_s),
        // All three arguments get a row of their own, so the call is whole.
        {u"substr"_s, u"取字串函数。substr(字符串,起始位置,长度)"_s, {}, u"从所设定的起始位置开始，截取"_s,
         u"设定长度的字符串。"_s, u"substr(\"abc\",1,2)"_s, u"字符串表达式"_s, u"任何一字符串"_s, kAll, Call::All,
         {u"字符串表达式"_s, u"起始位置"_s, u"长度"_s}},
        text(u"trim"_s, u"删空格函数。trim(字符串)"_s, u"删去字符串中的所有空格。"_s, u"trim(\" 9 \")"_s),
        text(u"upper"_s, u"字符串函数。upper(字符串)"_s, u"字符串变大写。"_s, u"upper(\"ABCdef\")"_s),
        text(u"val"_s, u"字符串函数。val(字符串)"_s, u"字符串变数值。"_s, u"val(\"9\")"_s),
        date(u"year"_s, u"返回机器年。"_s),
    };
    return functions;
}

const QStringList& wizardRowCaptions()
{
    static const QStringList captions = {u"逻辑表达式。"_s, u"算术表达式1"_s, u"算术表达式2"_s};
    return captions;
}

QStringList rowCaptionsOf(const WizardFunction& function)
{
    return function.rowCaptions.isEmpty() ? wizardRowCaptions() : function.rowCaptions;
}

QString wizardCall(const WizardFunction& function, const QString& t1, const QString& t2, const QString& t3)
{
    switch (function.call) {
    case Call::Bare:
        return function.name + u"()"_s;
    case Call::Second:
        return function.name + u"("_s + t2 + u")"_s;
    case Call::SecondText:
        // The quotes are added here, so abc typed in the box becomes len("abc").
        return function.name + u"(\""_s + t2 + u"\")"_s;
    case Call::All:
        return function.name + u"("_s + t1 + u","_s + t2 + u","_s + t3 + u")"_s;
    }
    // Reached only with a value outside the enumeration.
    return {};
}

QString referenceText(ReferenceKind kind, const QString& name, bool conditionRow)
{
    const QString quoted = u"\""_s + name + u"\""_s;
    switch (kind) {
    case ReferenceKind::Item:
        return name;
    case ReferenceKind::Department:
        // 销售 gives 部门="销售" in the condition row and "销售" in another row.
        return conditionRow ? u"部门="_s + quoted : quoted;
    case ReferenceKind::PersonCategory:
        return conditionRow ? u"人员类别="_s + quoted : quoted;
    }
    return {};
}

QStringList referenceItemNames(const QStringList& saved, const QStringList& inWindow)
{
    QStringList names;
    // The first occurrence keeps its place: saved A, B and window B, C give A, B, C. The
    // comparison is case-sensitive and empty names are dropped.
    for (const QString& name : saved + inWindow) {
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

} // namespace wj::items
