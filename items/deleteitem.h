#pragma once

#include "items/itemrules.h"
#include "items/prompt.h"
#include "platform/core/result.h"

#include <QList>
#include <QSet>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

class ItemDataProbe;
class ItemWriter;

// The verdict on "删 除" for one grid row: a refusal, or the question to ask.
struct DeleteCheck
{
    bool refused = false;
    Prompt prompt;
};

// Checks whether the row's item may leave the grid: not a protected item, not
// named by another formula, not used elsewhere (ItemIsUsed), no data in the
// payroll rows. Rows added since the window opened only need the question.
// An empty openCategory means none is open.
DeleteCheck DeleteItemRow(db::SuiteDatabase& db, const QList<ItemRow>& rows, int row,
                          const QList<FormulaRow>& formulas, ItemDataProbe& probe, const QString& openCategory);

// After "是": the row leaves the grid, and its formula rows and pick-list entry go with it.
void removeItemRow(QList<ItemRow>& rows, int row, QList<FormulaRow>& formulas, QList<PickedItem>& picks);

// At confirmation, inside its transaction once the open months are held: why an
// item the confirmation takes away may not go after all, another workstation
// having used it or given it a value since "删 除" let it. In the master modes
// that is every stored item above 6 no grid row holds, in a category the
// category's items no grid row holds, but for those in unseen: items the
// window never showed, added elsewhere since it opened, which stay as they
// are. Empty when every one may go.
Result<Prompt> LeavingItemsRefusal(db::SuiteDatabase& db, const QList<ItemRow>& rows, ItemSetMode mode,
                                   const QString& openCategory, const QSet<int>& unseen = {});

// At confirmation in the master modes: every stored item above 6 that no grid row
// holds loses its data columns (errors ignored, each in a savepoint), the
// payroll-table columns whose expression names it as a whole word in the categories
// concerned (the open one, or all with none open), its category rows and its master row.
// Items in unseen stay: the window never showed them.
Status DropDeletedItems(ItemWriter& writer, const QList<ItemRow>& rows, const QString& openCategory,
                        const QSet<int>& unseen = {});

} // namespace wj::items
