#pragma once

#include "platform/db/statement.h"

#include <QStringList>
#include <QVariantList>
#include <memory>

namespace wj::db {

// Many rows into one table, a block of rows per statement: INSERT ... VALUES
// (…), (…), … prepared once and bound per block, the rows left at the end
// through a one-row statement prepared with it. For imports of tens of
// thousands of rows, where one round trip per row costs more than the
// writing. Both statements are prepared at construction, so make it before
// the transaction and drop it after: PostgreSQL cannot free a statement in a
// transaction that a failure has aborted.
class MultiRowInsert
{
public:
    // table and columns are identifiers from the caller's fixed lists (checked
    // here as plain identifiers). blockRows 0 picks a block within both
    // backends' limit on the values of a statement.
    MultiRowInsert(SuiteDatabase& db, const QString& table, const QStringList& columns, int blockRows = 0);
    ~MultiRowInsert();
    MultiRowInsert(const MultiRowInsert&) = delete;
    MultiRowInsert& operator=(const MultiRowInsert&) = delete;

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    int blockRows() const { return m_blockRows; }

    // Takes one row (a value per column, in column order); writes a block once
    // it is full. A failure is the failing statement's; the rows of its block
    // are then lost, so the caller rolls back.
    ExecResult add(const QVariantList& row);
    // Writes the rows still waiting.
    ExecResult flush();

private:
    SuiteDatabase& m_db;
    int m_columns = 0;
    int m_blockRows = 1;
    std::unique_ptr<PreparedStatement> m_block;
    std::unique_ptr<PreparedStatement> m_single;
    QVariantList m_pending;
    bool m_valid = false;
    QString m_error;
};

} // namespace wj::db
