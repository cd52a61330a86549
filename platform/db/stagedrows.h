#pragma once

#include "platform/db/bulkinsert.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace wj::db {

// New values for many rows of a table, written by key in one statement: the
// rows go into a TEMP table of the connection (a BulkInsert) and one
// UPDATE … FROM writes them over the table's rows. A hundred thousand persons
// cost one bulk write and one statement, not a statement each. The stage
// takes the types of the table's own columns; its keys must be unique. Table
// and column names are the caller's fixed identifiers. The stage is dropped
// when the object goes, or with the transaction that made it.
class StagedRows
{
public:
    StagedRows(SuiteDatabase& db, const QString& table, const QStringList& keys, const QStringList& values);
    ~StagedRows();
    StagedRows(const StagedRows&) = delete;
    StagedRows& operator=(const StagedRows&) = delete;

    // False when the stage could not be made; error() says why.
    bool isValid() const { return m_insert && m_insert->isValid(); }
    QString error() const { return m_insert ? m_insert->error() : m_error; }
    Error failure() const;

    // The stage's rows: the keys' columns first, then the values', in the order given.
    BulkInsert& rows() { return *m_insert; }

    // A key the table may hold Null in, staged as '' for Null: its rows are
    // matched by coalesce(key, ''), so that the stage's keys stay unique and a
    // lookup by all of them.
    void matchNullAsEmpty(const QString& key) { m_nullAsEmpty << key; }

    // The keys of staged rows that find no row of the table under where, a
    // condition over the table's columns named "<table>.<column>". Finishes the rows.
    Result<Rows> unmatched(const QString& where, const QVariantList& params);
    // Writes the staged values over the rows of the same keys under where.
    // keepStoredWhereNull: a Null staged value leaves the stored one. Finishes the rows.
    ExecResult update(const QString& where, const QVariantList& params, bool keepStoredWhereNull = false);

private:
    ExecResult finish();
    // The table's rows matched to the stage's (alias s) by every key.
    QString sameKeys() const;

    SuiteDatabase& m_db;
    QString m_table;
    QString m_stage;
    QStringList m_keys;
    QStringList m_values;
    QStringList m_nullAsEmpty;
    std::unique_ptr<BulkInsert> m_insert;
    bool m_made = false;
    bool m_finished = false;
    QString m_error;
    ErrorClass m_errorClass = ErrorClass::Other;
};

} // namespace wj::db
