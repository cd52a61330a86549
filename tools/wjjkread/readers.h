#pragma once

// The readers of wjjkread: each parses one kind of file with its C library and
// hands what it reads to a Sink as it goes, so that a reader holds one row at
// a time and never the table. A file it will not read ends the reading with
// Refused; every handle it opened is closed on the way out.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace wj::jkread {

// Why a file is not read.
struct Refused
{
    QString why;
};
[[noreturn]] void refuse(const QString& why);

// A cell: Null, or its text (numbers as decimal text).
using Cell = std::optional<QString>;

// Where the readers put what they read: every field first, then the rows.
class Sink
{
public:
    virtual ~Sink() = default;
    // kind: T text, N number, X not importable.
    virtual void field(char kind, int size, const QString& name) = 0;
    // A row as wide as it is; the fields after its last cell are Null.
    virtual void row(const QList<Cell>& cells) = 0;
};

// A dBase III file: its fields and, withRows, its records.
void readDbf(const QString& path, bool withRows, Sink& sink);
// The user tables of an Access file.
QStringList mdbTables(const QString& path);
// An Access table, read whole or refused.
void readMdb(const QString& path, const QString& table, bool withRows, Sink& sink);
// The first worksheet of an .xls or .xlsx file, by its signature: the first
// row names the columns, empty rows are left out.
void readSheet(const QString& path, bool withRows, Sink& sink);

} // namespace wj::jkread
