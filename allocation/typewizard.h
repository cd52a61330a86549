#pragma once

#include "platform/money/decimal.h"
#include "shell/notifier.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wj::allocation {

// The state the type list, step 1 (frmJTBL) and step 2 (frmWjsumCfg) of the
// type wizard share: one object the three windows hold, not module globals.
struct TypeWizardState
{
    enum class Operation
    {
        None,
        Add,
        Modify
    };
    Operation iCurrentOperation = Operation::None;
    QString gcFtTypeName;
    QString gcFtRatio; // with its "%"
    int giFtTypeId = 0;
    bool gbFtBack = false;
    bool gbFtTypeAdded = false;
};

// The rules of step 1: the type's name and its ratio in percent.
namespace typewizard {

// A name takes at most this many GBK bytes.
inline constexpr int kNameBytes = 20;

// What a name box keeps of typed or pasted text: the characters the name
// cannot hold (| , / \ " # ? * & ' and blanks) dropped.
QString keptName(const QString& text);
// Whether a key is taken by a name box holding text (nothing selected): at
// 20 bytes only Backspace, Enter, Tab and Esc pass.
bool nameKeyPasses(const QString& text, int key);

// The ratio box's text with its "%" (the trimmed text followed by "%").
QString withPercent(const QString& text);
// The number before the "%", as typed.
QString ratioNumber(const QString& ratio);
// The ratio as a number (".5%" is 0.5); nothing for a text that is none.
std::optional<money::Decimal> ratioValue(const QString& ratio);
// Whether a key is taken by the ratio box: digits and Backspace; "." once,
// after something.
bool ratioKeyPasses(const QString& text, QChar key);
// Leaving the ratio box: its refusals in order ("计提比例不能为零！",
// "小数点后最多保留至3位！"), none when it may be left.
QStringList ratioRefusals(const QString& ratio);
// UpDownGH: the ratio one up or down, through CheckNumLen to two decimals, in
// its shortest form (".5%"); unchanged when it would leave 1 to 100.
QString stepRatio(const QString& ratio, bool up);
// The shortest decimal form: no trailing zeros, no zero before the point (".5").
QString shortestForm(const QString& number);

// Which box a refusal of "下一步 >" sends the focus to.
enum class Box
{
    Name,
    Ratio
};
struct Refusal
{
    QString text;
    shell::Notifier::Icon icon = shell::Notifier::Icon::Critical;
    Box box = Box::Name;
};
// "下一步 >": the checks in order, with those of leaving the ratio box and the
// name's byte limit and characters repeated; nameTaken says whether another
// type of the category has the name (in any letter case).
std::optional<Refusal> nextRefusal(const QString& name, const QString& ratio,
                                   const std::function<bool(const QString& name)>& nameTaken);

} // namespace typewizard
} // namespace wj::allocation
