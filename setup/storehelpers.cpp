/*
 * Reads a two-column query into pairs in the order the query gives them; a NULL or missing value
 * becomes 0 or an empty text.
 */
#include "setup/storehelpers.h"

#include "platform/db/suitedatabase.h"

namespace wj::setup {

Result<QList<std::pair<int, QString>>> readNumberedNames(db::SuiteDatabase& db, const QString& select)
{
    const Result<db::Rows> rows = db.rows(select);
    if (!rows.ok())
        return rows.error();
    QList<std::pair<int, QString>> out;
    out.reserve(rows->size());
    for (const QVariantList& row : *rows)
        out.append({row.value(0).toInt(), row.value(1).toString().trimmed()});
    return out;
}

} // namespace wj::setup
