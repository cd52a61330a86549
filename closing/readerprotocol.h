#pragma once

// What the reader program wjjkread writes and the module reads: UTF-8 lines
// ending in LF, fields split by tabs.
//
//   WJJK 1
//   F <kind> <size> <name>        a field: kind T text, N number, X not importable
//   T <name>                      a table of an Access file
//   R <value> <value> …           a row, one value per field
//   END <count>                   the number of F, T or R lines before it that
//                                 the request asked for (fields, tables, rows)
//
// Values and names escape "\" as "\\", tab as "\t", LF as "\n" and CR as "\r";
// a lone "\N" is Null. Numbers are decimal text. Nothing else may appear: a
// stream that breaks any of this is refused whole.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Limits every reader holds a source file to, on both sides of the stream.
namespace wj::closing::limits {
inline constexpr qint64 kFileBytes = 256LL * 1024 * 1024;
inline constexpr int kRows = 1000000;
inline constexpr int kFields = 255;
inline constexpr int kLineBytes = 64 * 1024;
// What the parts of an .xlsx may inflate to, counted while reading.
inline constexpr qint64 kInflatedBytes = 256LL * 1024 * 1024;
// How long a reader may run.
inline constexpr int kRunMs = 60000;
// What the reader process may take, set on it when it starts: address space
// and CPU time. A file that needs more is refused.
inline constexpr qint64 kReaderBytes = 1024LL * 1024 * 1024;
inline constexpr int kReaderCpuSeconds = 60;
} // namespace wj::closing::limits

namespace wj::closing::protocol {

inline constexpr char kHeader[] = "WJJK 1";

inline QString escape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += u"\\\\"; break;
        case u'\t': out += u"\\t"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        default: out += c;
        }
    }
    return out;
}

inline QString nullValue()
{
    return QStringLiteral("\\N");
}

// The text of an escaped field; nothing for a broken escape.
inline std::optional<QString> unescape(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i >= field.size())
            return std::nullopt;
        switch (field[i].unicode()) {
        case u'\\': out += u'\\'; break;
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

} // namespace wj::closing::protocol
