#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Text measured in bytes of the GBK code page, the way the fixed-width bank and
// tax files lay out their fields. A character is 2 bytes when GBK encodes it in
// two, otherwise 1; a character GBK lacks counts 1, as it is written out as "?".
// "Character" means code point: a surrogate pair is one character.
namespace wj::text {

int ansiLen(QStringView text);
// The longest head of at most n bytes; a double-byte character that would be cut is left out.
QString ansiLeft(QStringView text, int n);
// The last n bytes; a double-byte character cut in half becomes one blank in front.
// Text of at most n bytes comes back unchanged.
QString ansiRight(QStringView text, int n);
// count bytes from 1-based byte position start; a double-byte character may end the piece
// one byte beyond count.
QString midByte(QStringView text, int start, int count);
// text followed by fill repeated (width - ansiLen(text)) times.
QString padRightStr(QStringView text, QStringView fill, int width);
// Characters last to first, surrogate pairs kept whole.
QString reverseText(QStringView text);

QByteArray toGbk(QStringView text);
QString fromGbk(QByteArrayView bytes);
// A file's text: UTF-8 when it starts with the UTF-8 byte order mark, GBK otherwise.
QString decodeTextFile(QByteArrayView bytes);

} // namespace wj::text
