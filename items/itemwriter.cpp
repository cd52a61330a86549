#include "items/itemwriter.h"

#include "platform/db/identifiers.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

db::ExecResult ItemWriter::execute(const QString& sql, const QVariantList& params)
{
    return m_db.execute(sql, params);
}

QVariant ItemWriter::insertReturningKey(const QString& insertSql, const QVariantList& params,
                                        const QString& keyColumn)
{
    if (!db::ident::isPlainIdentifier(keyColumn))
        return {};
    if (m_db.isSqlite()) {
        const db::ExecResult r = m_db.execute(insertSql, params);
        return r.ok ? r.lastInsertId : QVariant();
    }
    return m_db.scalar(insertSql + u" RETURNING "_s + keyColumn, params);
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
