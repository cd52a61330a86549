#include "setup/storehelpers.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

namespace wj::setup {

bool storeFailed(db::SuiteDatabase& db, QString* error)
{
    if (error)
        *error = db.lastError();
    return false;
}

QList<std::pair<int, QString>> readNumberedNames(db::SuiteDatabase& db, const QString& select, QString* error)
{
    QList<std::pair<int, QString>> out;
    const db::SuiteRecordset rs = db.openRecordset(select);
    if (!rs.isOpen()) {
        storeFailed(db, error);
        return out;
    }
    for (const QVariantList& row : rs.rows())
        out.append({row.value(0).toInt(), row.value(1).toString().trimmed()});
    return out;
}

} // namespace wj::setup
