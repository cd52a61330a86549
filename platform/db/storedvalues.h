#pragma once

#include <QDate>
#include <QDateTime>
#include <QVariant>

namespace wj::db {

// A date column as either backend hands it back: PostgreSQL as a date or
// timestamp, SQLite as ISO text that may carry a time part.
inline QDate storedDate(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace wj::db
