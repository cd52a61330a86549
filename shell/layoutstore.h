#pragma once

#include "platform/core/result.h"
#include "platform/db/schema.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {

// Whose layout: category, operator and layout number 1 to 10.
struct LayoutKey
{
    QString category;
    QString userId;
    int number = 0;
};

// Row heights and column widths of the payroll tables' grids (WA_tblRCsetP, WA_tblRCsetM).
class LayoutStore
{
public:
    explicit LayoutStore(db::SuiteDatabase& db) : m_db(db) {}

    static QList<db::TableDef> tables();

    // Body and header heights in twips; nothing when no layout is stored.
    Result<std::optional<std::pair<int, int>>> readHeights(const LayoutKey& key);
    // (column, width) pairs by column.
    Result<QList<std::pair<int, int>>> readWidths(const LayoutKey& key);
    // Stores the heights and, when given, replaces the widths; all or nothing.
    Status save(const LayoutKey& key, const QString& name, int body, int header,
                const std::optional<QList<int>>& widths);
    // Regenerating a payroll table: every operator's stored widths of the layout become 1500.
    Status resetWidths(const QString& category, int number);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::shell
