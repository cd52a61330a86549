/*
 * Asks the connected database for its version and its current date, with a query chosen by
 * backend.
 */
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

Result<QDate> serverDate(SuiteDatabase& db)
{
    const Result<QVariant> v =
        db.scalar(db.isSqlite() ? u"SELECT date('now', 'localtime')"_s : u"SELECT CAST(CURRENT_DATE AS text)"_s);
    if (!v.ok())
        return v.error();
    // Both queries return the date as text, so one parse serves them; the first ten characters are
    // the yyyy-MM-dd part.
    const QDate d = QDate::fromString(v->toString().left(10), Qt::ISODate);
    if (!d.isValid())
        return Error::noRow(u"the server gave no date"_s);
    return d;
}

} // namespace wj::db
