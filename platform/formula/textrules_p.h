#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

// Text semantics of the evaluator. Lengths and positions count characters
// (code points), as SQLite's and PostgreSQL's length/substr do. Case mapping
// touches ASCII letters only: SQLite's lower/upper do no more, and
// PostgreSQL's would follow its locale.
namespace wj::formula::detail {

// <0, 0, >0 by code point order (the order of SQLite's BINARY and PostgreSQL's "C").
int compareCodePoints(QStringView a, QStringView b);
// The same after ASCII lower-casing both: text comparisons ignore letter case, as
// the calculation's database always did.
int compareFolded(QStringView a, QStringView b);

qint64 codePointCount(QStringView text);
QString asciiLower(QStringView text);
QString asciiUpper(QStringView text);
// Blanks (U+0020) only, at both ends.
QString trimBlanks(QStringView text);

// substr() with SQL's rule for a start before 1: the characters at positions
// [start, start + length) that exist. length >= 0.
QString substring(QStringView text, qint64 start, qint64 length);

// "YYYY-MM-DD" and nothing else; invalid otherwise.
QDate isoDate(QStringView text);

} // namespace wj::formula::detail
