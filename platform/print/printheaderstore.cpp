/*
 * Opens a print header database and turns the row with the highest seq into a map from column name
 * to text.
 */
#include "platform/print/printheaderstore.h"

#include "platform/db/suitedatabase.h"
#include "platform/db/suiterecordset.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace wj::print {

using namespace Qt::Literals::StringLiterals;

namespace {
Q_LOGGING_CATEGORY(lcPrint, "wj.print")
}

QHash<QString, QString> latestPrintHeader(const QString& databasePath)
{
    QHash<QString, QString> values;
    // Tested before opening, so a missing file gives an empty map without a warning in the log.
    if (databasePath.isEmpty() || !QFileInfo(databasePath).isFile())
        return values;
    db::SuiteDatabase db;
    if (!db.open(databasePath)) {
        qCWarning(lcPrint) << "print header database not readable:" << db.lastError();
        return values;
    }
    if (!db.tableExists(u"print"_s))
        return values;
    db::SuiteRecordset rs = db.openRecordset(u"SELECT * FROM print ORDER BY seq DESC"_s);
    if (!db.lastError().isEmpty())
        qCWarning(lcPrint) << "print header rows not readable:" << db.lastError();
    if (rs.RecordCount() == 0)
        return values;
    // The query sorts by seq downwards, so the first record is the newest. Callers must look names
    // up in lower case; a NULL becomes an empty string.
    for (int i = 0; i < rs.fieldCount(); ++i)
        values.insert(rs.fieldNames()[i].toLower(), rs.value(i).toString());
    return values;
}

} // namespace wj::print
