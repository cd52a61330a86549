#pragma once

#include "platform/db/suitedatabase.h"

#include <QString>
#include <QStringList>

namespace wj::db {

// The rows of a table as their number and a digest that a changed value, a
// row added or a row removed changes: the sum, wrapping at 2^64, of a 64-bit
// hash of each row's values taken in the order of columns. A sum needs no
// order of the rows (not every table has a key) and is the same however the
// database returns them; a change goes unseen only where two different rows'
// hashes collide. Equal numbers hash alike however they are stored (SQLite's
// 3000 and 3000.0, PostgreSQL's 3000 and 3000.00). A digest is compared only
// with one taken of the same database: the backends hash differently.
struct TableDigest
{
    qint64 rows = 0;
    QString digest;

    bool operator==(const TableDigest&) const = default;
};

// table may be qualified (a schema, or an attached file's alias); it and the
// columns must be plain identifiers.
Result<TableDigest> tableDigest(SuiteDatabase& db, const QString& table, const QStringList& columns);

// Some rows of a table or a join: from and where are the caller's own fixed
// SQL (never a text typed, read or stored), every value bound in params; each
// column a plain identifier, qualified by its table where the join needs it.
struct DigestSource
{
    QString from;
    QStringList columns;
    QString where;
    QVariantList params;
};
// The digests of several sources in one statement, in their order: a few
// small tables cost one round trip to the server rather than one each.
Result<QList<TableDigest>> rowsDigests(SuiteDatabase& db, const QList<DigestSource>& sources);

} // namespace wj::db
