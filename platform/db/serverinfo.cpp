#include "platform/db/serverinfo.h"

#include "platform/db/suitedatabase.h"

namespace wj::db {

using namespace Qt::Literals::StringLiterals;

QString serverVersion(SuiteDatabase& db)
{
    if (!db.isOpen())
        return {};
    return db.scalar(db.isSqlite() ? u"SELECT sqlite_version()"_s : u"SELECT version()"_s).valueOr().toString();
}

} // namespace wj::db
