/*
 * Checks and reshapes the text of an allocation type's name and ratio, by key, by step or as a
 * whole entry. The functions work on the strings they are given and keep no state. A whole ratio
 * goes through withPercent and ratioNumber first, so the rules see a bare number whether or not
 * the "%" was typed. nextRefusal repeats limits that the key filters apply during typing, since a
 * text can reach it without having passed them.
 */
#include "allocation/typewizard.h"

#include "shell/texthelpers.h"

#include <Qt>

namespace wj::allocation::typewizard {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

namespace {

const QString kForbidden = u"|,/\\\"#?*&' "_s;

bool hasForbidden(const QString& text)
{
    for (const QChar c : text)
        if (kForbidden.contains(c))
            return true;
    return false;
}

} // namespace

QString keptName(const QString& text)
{
    QString out;
    for (const QChar c : text)
        if (!kForbidden.contains(c) && !c.isSpace())
            out += c;
    return out;
}

bool nameKeyPasses(const QString& text, int key)
{
    // The length is taken before the key is added, so a two-byte character typed at 19 bytes still
    // passes; nextRefusal measures the finished name.
    if (shell::AnsiLen(text) < kNameBytes)
        return true;
    return key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
           key == Qt::Key_Escape;
}

QString withPercent(const QString& text)
{
    const QString t = text.trimmed();
    return t.endsWith(u'%') ? t : t + u'%';
}

QString ratioNumber(const QString& ratio)
{
    const QString t = withPercent(ratio);
    return t.left(t.size() - 1).trimmed();
}

std::optional<money::Decimal> ratioValue(const QString& ratio)
{
    QString number = ratioNumber(ratio);
    if (number.startsWith(u'.'))
        number.prepend(u'0');
    return money::Decimal::fromText(number);
}

bool ratioKeyPasses(const QString& text, QChar key)
{
    if (key.isDigit() || key == u'\b')
        return true;
    return key == u'.' && !text.trimmed().isEmpty() && !text.contains(u'.');
}

QStringList ratioRefusals(const QString& ratio)
{
    const QString number = ratioNumber(ratio);
    QStringList out;
    if (number.toDouble() == 0)
        out << u"计提比例不能为零！"_s;
    // "12.3456" has its point at index 2 of 7 characters: 7 - 2 - 1 = 4 decimals, so it is
    // refused.
    if (const qsizetype point = number.indexOf(u'.'); point >= 0 && number.size() - point - 1 > 3)
        out << u"小数点后最多保留至3位！"_s;
    return out;
}

QString shortestForm(const QString& number)
{
    QString t = number.trimmed();
    // Zeros are cut only behind a point, so "10" stays whole while "0.00" shrinks to "0." and then
    // to "0".
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    if (t.startsWith(u"0."_s))
        t.remove(0, 1);
    return t.isEmpty() ? u"0"_s : t;
}

QString stepRatio(const QString& ratio, bool up)
{
    const QString text = withPercent(ratio);
    const QString number = ratioNumber(text);
    const double value = number.toDouble();
    if (up ? value >= 100 : value <= 1)
        return text;
    const shell::NumLen two = shell::CheckNumLen(number);
    if (two.refused)
        return text;
    // Two decimals either way: the step keeps them exact.
    const qint64 cents = qRound64(two.text.toDouble() * 100) + (up ? 100 : -100);
    // "12.5%" stepped up gives 1250 + 100 = 1350 cents, written as "13.50" and shortened to
    // "13.5%".
    const QString moved = QString::number(cents / 100) + u'.' + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    return shortestForm(moved) + u'%';
}

std::optional<Refusal> nextRefusal(const QString& name, const QString& ratio,
                                   const std::function<bool(const QString&)>& nameTaken)
{
    const QString number = ratioNumber(ratio);
    if (ratio.trimmed().isEmpty() || number.isEmpty())
        return Refusal{name + u"的计提比例不能为空！"_s, Icon::Information, Box::Ratio};
    if (const QStringList refused = ratioRefusals(ratio); !refused.isEmpty())
        return Refusal{refused.first(), Icon::Critical, Box::Ratio};
    if (number.toDouble() > 100)
        return Refusal{name + u"的计提比例不能大于100%！"_s, Icon::Critical, Box::Ratio};
    // An empty name is not looked up; it falls through to its own refusal below.
    if (!name.isEmpty() && nameTaken && nameTaken(name))
        return Refusal{u"此分摊类型已存在,请重新指定！"_s};
    if (name.isEmpty())
        return Refusal{u"分摊类型名称不能为空！"_s};
    // Blanks are tested before hasForbidden, whose list also holds the space, so that they get
    // their own message.
    if (name.contains(u' ') || name.contains(QChar(0x3000)))
        return Refusal{u"分摊类型名称中不能包含空格！"_s};
    if (hasForbidden(name))
        return Refusal{u"分摊类型名称中不能包含特殊字符！"_s};
    if (shell::AnsiLen(name) > kNameBytes)
        return Refusal{u"分摊类型名称不能超过20个字节！"_s};
    return std::nullopt;
}

} // namespace wj::allocation::typewizard
