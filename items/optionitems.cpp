/*
 * Brings the item tables in line with the chosen options in two separate operations: one adds the
 * fixed items and their columns, the other loads an item set and confirms it without a window.
 * Both are handed to the shell as hooks. The first can be repeated, since it adds only what is
 * absent.
 */
#include "items/optionitems.h"

#include "items/confirmitemset.h"
#include "items/itemset.h"
#include "items/schema.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/moduleregistries.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

// A column that exists is left alone whatever its type; a new one starts at 0.
Status ensureColumn(db::SuiteDatabase& db, const QString& table, const QString& column)
{
    if (db.columnExists(table, column))
        return {};
    return db.addColumn(table, db::ColumnDef::amount(column, 2).withDefault(0));
}

} // namespace

Status EnsureOptionItems(db::SuiteDatabase& db, const QString& grade, const setup::SeedOptions& options)
{
    QList<int> wanted;
    if (options.carrySmallChange)
        wanted << 4 << 5;
    if (options.withholdTax)
        wanted << 6;
    // The columns are ensured even when the item row is already there, and before a row is
    // inserted, so a failure to add a column returns without listing an item that has nowhere to
    // store its values.
    for (const int id : wanted) {
        if (Status s = ensureColumn(db, u"WA_WjData"_s, db::ident::itemColumn(id)); !s.ok())
            return s;
        if (Status s = ensureColumn(db, u"WA_WjHZB"_s, db::ident::itemGroupColumn(id)); !s.ok())
            return s;
        const Result<bool> there =
            db.exists(u"SELECT 1 FROM WA_WjItem WHERE cWjGradeNum = ? AND iWjItem_id = ?"_s, {grade, id});
        if (!there.ok())
            return there.error();
        if (there.value())
            continue;
        // Counted afresh for each added item: a category with three items gives item 4 the order
        // 4, and then item 5 the order 5.
        const Result<QVariant> count = db.scalar(u"SELECT count(*) FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {grade});
        if (!count.ok())
            return count.error();
        if (Status s =
                db.execute(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s,
                           {grade, id, count->toInt() + 1});
            !s.ok())
            return s;
    }
    return {};
}

Status ReapplyItems(db::SuiteDatabase& db, const shell::Grade& grade, const shell::Session& session,
                    bool singleCategory)
{
    ItemSet set(db, grade, session, singleCategory ? ItemSetMode::SingleCategory : ItemSetMode::Category);
    if (Status loaded = set.load(); !loaded.ok())
        return loaded;
    const ConfirmResult result = set.confirm();
    switch (result.status) {
    // Nothing to change is as much a success as a stored change.
    case ConfirmResult::Status::Unchanged:
    case ConfirmResult::Status::Saved:
        return {};
    case ConfirmResult::Status::Refused:
        return Error{ErrorKind::Refused, result.refusal.text, {}};
    case ConfirmResult::Status::Failed:
        return Error::database(result.error);
    }
    return Error{ErrorKind::Other, {}, {}};
}

void registerOptionHooks(shell::ModuleRegistries& registries)
{
    shell::OptionItemHooks& hooks = registries.optionItems();
    hooks.ensureFixedItems = EnsureOptionItems;
    hooks.reapplyItems = ReapplyItems;
}

} // namespace wj::items
