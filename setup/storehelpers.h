#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// Keeps the database's reason of the last failure in *error; always false.
bool storeFailed(db::SuiteDatabase& db, QString* error);
// The (whole number, trimmed text) rows of a two-column SELECT; empty, with
// the reason, when it failed.
QList<std::pair<int, QString>> readNumberedNames(db::SuiteDatabase& db, const QString& select,
                                                 QString* error);

} // namespace wj::setup
