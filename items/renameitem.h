#pragma once

#include "items/itemrules.h"
#include "items/prompt.h"
#include "platform/core/result.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

class ItemWriter;

// Why "重命名" does not open the rename window for a row of this name; empty when it does.
Prompt renameButtonRefusal(const QString& name);

// Whether a key may go into the new-name box holding text.
bool renameKeyAllowed(const QString& text, QChar key);

// The checks of "确认" in the rename window. newName is cut to 20 bytes first;
// the refusal is empty when the name may be taken. rows is the item grid.
Prompt renameRefusal(db::SuiteDatabase& db, const QList<ItemRow>& rows, QString& newName);

// Writes the new name into the item list and rewrites every category's formulas
// and every payroll-table expression that names the item, in any letter case,
// as a whole word; all in one transaction, once the open months are held. A
// name another workstation has taken meanwhile, or an item it has renamed or
// dropped, refuses the rename (ErrorKind::Refused with the window's words).
Status RenameItem(ItemWriter& writer, const QString& oldName, const QString& newName);

// The item set-up's own copies: the grid row and the formula list.
void renameInWindow(QList<ItemRow>& rows, int row, QList<FormulaRow>& formulas, const QString& oldName,
                    const QString& newName);

} // namespace wj::items
