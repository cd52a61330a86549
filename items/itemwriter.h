#pragma once

#include "platform/db/schema.h"
#include "platform/db/suitedatabase.h"

#include <QString>
#include <QVariant>

namespace wj::items {

// Every statement that changes item tables or item columns goes through here, so
// that one place sees the order of the changes and a test can make any one of
// them fail.
class ItemWriter
{
public:
    explicit ItemWriter(db::SuiteDatabase& db) : m_db(db) {}
    virtual ~ItemWriter() = default;
    ItemWriter(const ItemWriter&) = delete;
    ItemWriter& operator=(const ItemWriter&) = delete;

    db::SuiteDatabase& database() { return m_db; }

    virtual db::ExecResult execute(const QString& sql, const QVariantList& params = {});
    // Inserts one row and gives the key the database assigned.
    virtual Result<QVariant> insertReturningKey(const QString& insertSql, const QVariantList& params,
                                                const QString& keyColumn);
    virtual db::ExecResult addColumn(const QString& table, const db::ColumnDef& column);
    virtual db::ExecResult alterColumn(const QString& table, const db::ColumnDef& column);
    virtual db::ExecResult dropColumn(const QString& table, const QString& column);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::items
