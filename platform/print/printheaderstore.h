#pragma once

#include <QHash>
#include <QString>

namespace wj::print {

// The newest row of the header table "print" in a run's print-header database,
// column names lower-cased. Empty when the file, the table or a row is missing;
// a database that cannot be read is logged (wj.print) with the driver's reason.
QHash<QString, QString> latestPrintHeader(const QString& databasePath);

} // namespace wj::print
