/*
 * Turns numbers into column names and such names back into numbers, and checks or quotes other
 * names for SQL text. A refused name comes back as 0 from the two parsers and as an empty string
 * from the escaping, so callers must test for these.
 */
#include "platform/db/identifiers.h"

#include <QtGlobal>

namespace wj::db::ident {

using namespace Qt::Literals::StringLiterals;

QString itemColumn(int itemId)
{
    // The caller must pass a positive id: with QT_NO_DEBUG defined the assertion is compiled out.
    Q_ASSERT(itemId > 0);
    return u"F_"_s + QString::number(itemId);
}

QString itemGroupColumn(int itemId)
{
    Q_ASSERT(itemId > 0);
    return u"FG_"_s + QString::number(itemId);
}

QString extraFieldColumn(int fieldNo)
{
    Q_ASSERT(fieldNo > 0);
    return u"M"_s + QString::number(fieldNo);
}

bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

QString escapeIdentifier(const QString& name)
{
    // Counted in bytes, not characters: 32 two-byte letters make 64 and are refused.
    if (name.isEmpty() || name.toUtf8().size() > 63)
        return {};
    for (QChar c : name)
        if (c.category() == QChar::Other_Control)
            return {};
    QString quoted = name;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

int itemIdOfColumn(const QString& column)
{
    qsizetype start = 0;
    if (column.startsWith(u"FG_"_s, Qt::CaseInsensitive))
        start = 3;
    else if (column.startsWith(u"F_"_s, Qt::CaseInsensitive))
        start = 2;
    else
        return 0;
    const QStringView digits = QStringView(column).mid(start);
    // Nine digits at most keep toInt in range: 999999999 still fits 32 bits.
    if (digits.isEmpty() || digits.size() > 9)
        return 0;
    // isDigit also accepts the digits of other scripts, hence the ASCII bound.
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > 127)
            return 0;
    const int id = digits.toInt();
    return id > 0 ? id : 0;
}

int extraFieldOfColumn(const QString& column)
{
    if (!column.startsWith(u'M', Qt::CaseInsensitive))
        return 0;
    const QStringView digits = QStringView(column).mid(1);
    // No leading zero, so M05 is not a second name for M5.
    if (digits.isEmpty() || digits.size() > 3 || digits.front() == u'0')
        return 0;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return 0;
    const int n = digits.toInt();
    return n <= 100 ? n : 0;
}

} // namespace wj::db::ident
