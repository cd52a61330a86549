/*
 * Rebuilds chosen payroll tables with default columns. The ids are sorted and filtered, the in-use
 * register is asked about all of them, and only then is each table marked, rewritten in its own
 * transaction and released. The first failure ends the run, and the result still lists the tables
 * finished before it.
 */
#include "reports/manager/regenerate.h"

#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "reports/manager/schema.h"
#include "reports/manager/tableuse.h"
#include "shell/layoutstore.h"

#include <algorithm>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;
using Icon = shell::Notifier::Icon;

std::optional<EditorMessage> refuseTablesInUse(db::SuiteDatabase& db, TableUse& use, const QString& category,
                                               const QList<int>& tableIds)
{
    TableDefinitions definitions(db);
    for (int id : tableIds) {
        // A failed lookup counts as in use: without an answer the table must not be written.
        const Result<bool> may = use.MayUseTable(id, Modifying);
        if (may.ok() && *may)
            continue;
        QString name;
        // The name only serves the message; if it cannot be read, the refusal still stands with an
        // empty name.
        if (const Result<std::optional<WjbTable>> t = definitions.table(category, id); t.ok() && *t)
            name = (*t)->name;
        if (!may.ok())
            logged(lcReports(), may.error(), u"asking whether payroll table "_s + QString::number(id) + u" is in use"_s);
        return EditorMessage{u"工资表'"_s + name + u"'正在使用，请稍后再试！"_s, Icon::Information, u"工资表"_s};
    }
    return std::nullopt;
}

RegenerationResult regenerateTables(db::SuiteDatabase& db, TableUse& use, const RegenerationGrade& grade,
                                    QList<int> tableIds)
{
    std::sort(tableIds.begin(), tableIds.end());
    // Ids outside 1 to 8 are dropped silently: {9, 3, 1, 0} becomes {1, 3}. If nothing remains,
    // the result is Done with no message.
    tableIds.removeIf([](int id) { return id < 1 || id > 8; });
    RegenerationResult result;
    if (tableIds.isEmpty())
        return result;
    if (std::optional<EditorMessage> refused = refuseTablesInUse(db, use, grade.category, tableIds)) {
        result.outcome = RegenerationOutcome::InUse;
        result.message = *refused;
        return result;
    }
    TableDefinitions definitions(db);
    const Result<QList<CatalogItem>> items =
        definitions.regenerationItems(grade.category, grade.withheldTax, grade.smallChange);
    // Works on the shared result by reference, so the ids already in rebuilt survive into the
    // failure answer.
    const auto failed = [&](const Error& error) {
        result.outcome = RegenerationOutcome::Failed;
        result.message = {u"工资表重建失败："_s + error.text(), Icon::Critical, u"工资表"_s};
        return result;
    };
    if (!items.ok())
        return failed(items.error());
    shell::LayoutStore layouts(db);
    for (int id : tableIds) {
        if (Status marked = use.RegisterTableUse(id, Modifying); !marked.ok())
            return failed(logged(lcReports(), marked.error(), u"marking a payroll table for its rebuild"_s));
        // New columns and reset widths belong together: stored widths were made for the columns
        // being replaced, so neither change may stand without the other.
        const Status rebuilt = db::withTransaction(db, [&]() -> Status {
            if (Status s = definitions.replaceColumns(grade.category, id, defaultColumns(id, *items)); !s.ok())
                return s;
            return layouts.resetWidths(grade.category, layoutNumberOfTable(id));
        });
        // The mark is released before the outcome is looked at, so a failed rebuild does not leave
        // the table registered as being modified.
        use.ReleaseTableUse();
        if (!rebuilt.ok())
            return failed(logged(lcReports(), rebuilt.error(), u"rebuilding payroll table "_s + QString::number(id)));
        result.rebuilt << id;
    }
    return result;
}

} // namespace wj::reports
