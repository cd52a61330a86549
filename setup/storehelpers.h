#pragma once

#include "platform/core/result.h"

#include <QList>
#include <QString>
#include <utility>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::setup {

// The (whole number, trimmed text) rows of a two-column SELECT, or why it failed.
Result<QList<std::pair<int, QString>>> readNumberedNames(db::SuiteDatabase& db, const QString& select);

} // namespace wj::setup
