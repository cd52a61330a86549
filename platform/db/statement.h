#pragma once

#include "platform/db/suitedatabase.h"

#include <QString>
#include <QVariant>

#include <memory>

class QSqlQuery;

namespace wj::db {

// One statement prepared once and run many times with new values, for the
// loops of writes that a month's calculation makes inside one transaction.
// Values bind to the '?' placeholders in order.
class PreparedStatement
{
public:
    PreparedStatement(SuiteDatabase& db, const QString& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // False when the statement could not be prepared; error() says why.
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }

    void bind(int index, const QVariant& value);
    // Runs with the values bound since the last run.
    ExecResult exec();
    ExecResult exec(const QVariantList& values);

private:
    SuiteDatabase& m_db;
    std::unique_ptr<QSqlQuery> m_query;
    bool m_valid = false;
    QString m_error;
};

// The rows of a SELECT one at a time, forward only, none of them kept: for
// reading a whole month without a copy of it in a recordset. Numbers come
// exactly as the database holds them: PostgreSQL's numeric as its text,
// SQLite's REAL as a double (its 15-digit form is the value meant).
class RowReader
{
public:
    RowReader(SuiteDatabase& db, const QString& sql, const QVariantList& params = {});
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // False when the query failed; error() says why.
    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    int columnCount() const { return m_columns; }

    bool next();
    QVariant value(int column) const;

private:
    std::unique_ptr<QSqlQuery> m_query;
    bool m_valid = false;
    int m_columns = 0;
    QString m_error;
};

} // namespace wj::db
