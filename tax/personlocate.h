#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace wj::tax {

struct LocateOutcome;

// The rules the person-locate dialogs of the tax reports share. The database
// says who exists (lookup answers person numbers); the grid's data rows (totals
// row excluded) say where they stand. Messages carry the information icon and
// the dialog's title.
namespace personlocate {

using Lookup = std::function<QStringList(const QString& typed)>;

// The first person the look-up finds, searched in the grid by number.
LocateOutcome byNumber(const QString& number, const Lookup& lookup, const QStringList& gridNumbers,
                       const QString& title);
// One person found: searched by number; namesakes: every row of the typed name.
LocateOutcome byName(const QString& name, const Lookup& lookup, const QStringList& gridNumbers,
                     const QStringList& gridNames, const QString& title);

} // namespace personlocate
} // namespace wj::tax
