#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <utility>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// Keeps the database's reason of the last failure in *error; always false.
// For the stores that still answer bool and a text.
bool storeFailed(db::SuiteDatabase& db, QString* error);
// The (whole number, trimmed text) rows of a two-column SELECT, or why it failed.
Result<QList<std::pair<int, QString>>> readNumberedNames(db::SuiteDatabase& db, const QString& select);

} // namespace wj::setup
