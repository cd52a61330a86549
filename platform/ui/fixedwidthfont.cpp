#include "platform/ui/fixedwidthfont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace wj::ui {

using namespace Qt::Literals::StringLiterals;

namespace {

// Latin letters of every width, digits, the fill and punctuation characters of
// bank files; Chinese names and captions, full-width punctuation.
const QString kLatin = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz .,-/*_:()#|"_s;
const QString kChinese = u"张三李四王五赵钱孙工资银行代发合计人数（：，。）"_s;

// Families that are known to align, most likely first: what the project's setup
// installs, then what Chinese desktops commonly have.
const QString kKnown[] = {u"Noto Sans Mono CJK SC"_s, u"Noto Sans Mono CJK TC"_s, u"Noto Sans Mono CJK HK"_s,
                          u"Noto Sans Mono CJK JP"_s, u"Noto Sans Mono CJK KR"_s, u"Source Han Mono SC"_s,
                          u"Sarasa Mono SC"_s,        u"WenQuanYi Zen Hei Mono"_s, u"WenQuanYi Micro Hei Mono"_s,
                          u"NSimSun"_s};

// `font` itself, or at the nearest even pixel size: a face whose Latin half-width
// is a fractional pixel can round apart from its Chinese under full hinting.
std::optional<QFont> aligned(QFont font)
{
    if (alignsFileColumns(font))
        return font;
    const int even = 2 * std::max(4, static_cast<int>(std::lround(QFontInfo(font).pixelSize() / 2.0)));
    font.setPixelSize(even);
    if (alignsFileColumns(font))
        return font;
    return std::nullopt;
}

QFont chooseFileTextFont()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const auto inFamily = [&](const QString& family) {
        QFont f = system;
        f.setFamilies({family});
        return f;
    };
    QStringList tried;
    const auto attempt = [&](const QString& family) -> std::optional<QFont> {
        if (tried.contains(family) || !QFontDatabase::hasFamily(family))
            return std::nullopt;
        tried << family;
        return aligned(inFamily(family));
    };
    for (const QString& family : kKnown)
        if (auto f = attempt(family))
            return *f;
    if (auto f = aligned(system))
        return *f;
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        if (auto f = attempt(family))
            return *f;
    return system;
}

} // namespace

bool alignsFileColumns(const QFont& font)
{
    // Whole lines, as the view lays them out: a glyph's own advance is rounded on its own.
    const QFontMetrics m(font);
    const int width = m.horizontalAdvance(QString(10, kLatin[0]));
    if (width <= 0)
        return false;
    for (const QChar c : kLatin)
        if (m.horizontalAdvance(QString(10, c)) != width)
            return false;
    for (const QChar c : kChinese)
        if (m.horizontalAdvance(QString(5, c)) != width)
            return false;
    return true;
}

QFont fileTextFont()
{
    // Measuring the installed families is not free and they do not change while the program runs.
    static const QFont chosen = chooseFileTextFont();
    return chosen;
}

} // namespace wj::ui
