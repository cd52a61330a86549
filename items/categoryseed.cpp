/*
 * Builds a list of item ids and grid positions from the options, then checks and inserts them one
 * at a time in WA_WjItem, stopping at the first database error.
 */
#include "items/categoryseed.h"

#include "items/schema.h"
#include "platform/db/suitedatabase.h"

#include <QList>
#include <utility>

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

Status seedCategoryItems(db::SuiteDatabase& db, const QString& grade, const setup::SeedOptions& options)
{
    if (!db.tableExists(u"WA_WjItem"_s))
        if (Status s = createItemTables(db); !s.ok())
            return s;
    // (item id, position in the category's grids)
    QList<std::pair<int, int>> rows = {{1, 1}, {2, 2}, {3, 3}};
    if (options.carrySmallChange)
        rows << std::pair{4, 4} << std::pair{5, 5};
    // Item 6 takes the next free position: 6 after items 4 and 5, or 4 without them, so the
    // positions have no gap.
    if (options.withholdTax)
        rows << std::pair{6, options.carrySmallChange ? 6 : 4};
    for (const auto& [item, order] : rows) {
        const Result<bool> there =
            db.exists(u"SELECT 1 FROM WA_WjItem WHERE cWjGradeNum = ? AND iWjItem_id = ?"_s, {grade, item});
        if (!there.ok())
            return there.error().withMessage(u"WA_WjItem"_s);
        // A row already there keeps its iOrder, even where these options would give another
        // position.
        if (there.value())
            continue;
        if (const db::ExecResult r =
                db.execute(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s,
                           {grade, item, order});
            !r)
            return r.failure().withMessage(u"WA_WjItem"_s);
    }
    return {};
}

} // namespace wj::items
