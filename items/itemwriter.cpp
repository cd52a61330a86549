/*
 * Passes each of the five data and column changes unchanged to the database given at construction
 * and hands its result straight back. No transaction, retry or logging is added on this level, so
 * a caller has to look at each result before making the next change.
 */
#include "items/itemwriter.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

db::ExecResult ItemWriter::execute(const QString& sql, const QVariantList& params)
{
    return m_db.execute(sql, params);
}

Result<QVariant> ItemWriter::insertReturningKey(const QString& insertSql, const QVariantList& params,
                                                const QString& keyColumn)
{
    return m_db.insertReturningKey(insertSql, params, keyColumn);
}

db::ExecResult ItemWriter::addColumn(const QString& table, const db::ColumnDef& column)
{
    return m_db.addColumn(table, column);
}

db::ExecResult ItemWriter::alterColumn(const QString& table, const db::ColumnDef& column)
{
    return m_db.alterColumn(table, column);
}

db::ExecResult ItemWriter::dropColumn(const QString& table, const QString& column)
{
    return m_db.dropColumn(table, column);
}

} // namespace wj::items
