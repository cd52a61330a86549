#include "items/optionitems.h"

#include "items/confirmitemset.h"
#include "items/itemset.h"
#include "items/schema.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "setup/optionhooks.h"
#include "setup/storehelpers.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

bool ensureColumn(db::SuiteDatabase& db, const QString& table, const QString& column, QString* error)
{
    return db.columnExists(table, column) ||
           db.addColumn(table, db::ColumnDef::amount(column, 2).withDefault(0)) ||
           setup::storeFailed(db, error);
}

} // namespace

bool EnsureOptionItems(db::SuiteDatabase& db, const QString& grade, const setup::SeedOptions& options,
                       QString* error)
{
    QList<int> wanted;
    if (options.carrySmallChange)
        wanted << 4 << 5;
    if (options.withholdTax)
        wanted << 6;
    for (const int id : wanted) {
        if (!ensureColumn(db, u"WA_WjData"_s, db::ident::itemColumn(id), error) ||
            !ensureColumn(db, u"WA_WjHZB"_s, db::ident::itemGroupColumn(id), error))
            return false;
        const Result<bool> there =
            db.exists(u"SELECT 1 FROM WA_WjItem WHERE cWjGradeNum = ? AND iWjItem_id = ?"_s, {grade, id});
        if (!there.ok())
            return setup::storeFailed(db, error);
        if (there.value())
            continue;
        const Result<QVariant> count = db.scalar(u"SELECT count(*) FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {grade});
        if (!count.ok())
            return setup::storeFailed(db, error);
        if (!db.execute(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s,
                        {grade, id, count->toInt() + 1}))
            return setup::storeFailed(db, error);
    }
    return true;
}

bool ReapplyItems(db::SuiteDatabase& db, const shell::Grade& grade, const shell::Session& session,
                  bool singleCategory, QString* error)
{
    ItemSet set(db, grade, session, singleCategory ? ItemSetMode::SingleCategory : ItemSetMode::Category);
    if (!set.load(error))
        return false;
    const ConfirmResult result = set.confirm();
    switch (result.status) {
    case ConfirmResult::Status::Unchanged:
    case ConfirmResult::Status::Saved:
        return true;
    case ConfirmResult::Status::Refused:
        if (error)
            *error = result.refusal.text;
        return false;
    case ConfirmResult::Status::Failed:
        if (error)
            *error = result.error;
        return false;
    }
    return false;
}

void registerOptionHooks()
{
    setup::OptionItemHooks& hooks = setup::optionItemHooks();
    hooks.ensureFixedItems = [](db::SuiteDatabase& db, const QString& grade,
                                const setup::SeedOptions& options, QString* error) {
        return EnsureOptionItems(db, grade, options, error);
    };
    hooks.reapplyItems = [](db::SuiteDatabase& db, const shell::Grade& grade, const shell::Session& session,
                            bool singleCategory, QString* error) {
        return ReapplyItems(db, grade, session, singleCategory, error);
    };
}

} // namespace wj::items
