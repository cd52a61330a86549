#pragma once

#include "platform/db/suitedatabase.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace wj::db {

// PostgreSQL's COPY … FROM STDIN on the kit's connection, in COPY's text
// format: rows end in a new line, values are separated by a tab, \N is Null.
// The server reads the values with each column's own input, as a bound value
// is read; nothing of them reaches the statement's text.
namespace copyin {

// Appends a value as COPY's text format reads it back unchanged: the
// backslash, tab, new line and carriage return escaped; the rest as UTF-8.
void appendText(QByteArray& out, QStringView text);
// Appends the Null value.
void appendNull(QByteArray& out);

// Runs the COPY statement (its table and columns from the caller's checked
// names) with the rows given; rowsAffected is the rows the server took.
// Fails without running when the connection is not PostgreSQL's or is busy.
ExecResult run(SuiteDatabase& db, const QString& copySql, const QByteArray& rows);

} // namespace copyin

} // namespace wj::db
