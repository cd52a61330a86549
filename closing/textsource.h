#pragma once

#include "closing/interfacedef.h"
#include "closing/readerprotocol.h"
#include "platform/core/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace wj::closing {

// The messages of the data interface (title "数据接口").
namespace jkmsg {
QString setupError();  // " 接口设置错误，请修改  ！"
QString lengthCheck(); // " 请检查工资项目的长度设置是否正确 ！"
// A failed write told with the database's own reason: "保存失败：" + reason;
// a row another workstation holds in the module's words.
QString failure(const QString& lead, const Error& error);
} // namespace jkmsg

// Source rows before the join: per row one value per definition column, key
// first; text as QString, numbers as exact decimal text, Null for an empty number.
using StagedRows = QList<QVariantList>;

// A failed read: the messages to show in order (information icon).
struct ReadFailure
{
    QStringList messages;
};

// What a definition column is read as: a number or a text of at most length bytes.
struct ColumnKind
{
    bool number = false;
    int length = 0;
};

// The source as text: GBK, or UTF-8 with a byte order mark; split into lines
// at LF, CRLF or CR. A file, a line or a row count over the limits is refused.
std::optional<QStringList> sourceLines(const QByteArray& bytes);

// Fixed-width text: positions and lengths in GBK bytes, the value cut as
// AnsiRight(AnsiLeft(line, start + length - 1), length) and trimmed; a number
// without its point (bDot off) takes its last `decimals` digits as decimals.
// Empty lines are skipped; there is no header.
std::optional<StagedRows> readFixedWidth(const QStringList& lines, const InterfaceDef& def,
                                         const QList<ColumnKind>& kinds, ReadFailure& failure);

// Delimited text: the first line is a header; separator and enclosing pair by
// iFGF and iKF. An encloser counts only at a field's first non-blank
// character; an enclosed field runs to its closing symbol, separators inside
// included.
std::optional<StagedRows> readDelimited(const QStringList& lines, const InterfaceDef& def,
                                        const QList<ColumnKind>& kinds, ReadFailure& failure);

// One line split into its fields as the delimited reader sees them.
struct DelimitedField
{
    QString text;       // inside the encloser when enclosed, else up to the separator
    QString raw;        // the whole field up to the next separator, blanks kept
    bool enclosed = false;
    bool closed = true; // an enclosed field met its closing symbol
};
QList<DelimitedField> splitDelimited(QStringView line, QChar separator, QChar open, QChar close);

// A value for a column from its text: a number's exact text (an empty text
// Null, or 0 with emptyIsZero), or a text within the column's bytes; nothing
// when the text does not fit.
std::optional<QVariant> columnValue(const QString& text, const ColumnKind& kind, bool emptyIsZero = false);

// A number as the readers take it: blanks around and thousands separators
// allowed; nothing for any other text.
std::optional<QString> numberText(const QString& text);

} // namespace wj::closing
