#pragma once

#include "items/itemrules.h"

#include <QList>
#include <QString>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::items {

// The category's formulas in calculation order, each with the name of the item
// it computes; formulas of items the category no longer uses are left out.
QList<FormulaRow> loadFormulaList(db::SuiteDatabase& db, const QString& category);

// Once when the item set-up opens: gives 应发合计 and 扣款合计 the sums of the
// rows that take part, or, for a category with no formula at all, adds the three
// total rows. Rows take part when they have no id yet, or all of them when
// everyRowCounts (a single category keeps the master list itself).
void DefaultTotalFormulas(QList<FormulaRow>& formulas, const QList<ItemRow>& rows, bool hasStoredFormulas,
                          bool everyRowCounts);

// 应发合计 := the addition items joined by "+"; 扣款合计 := the deduction items,
// 代扣税 only while tax is withheld, each name from the second on followed by one blank.
void RebuildTotalFormulas(QList<FormulaRow>& formulas, const QList<ItemRow>& rows, bool withholdsTax);

// Whether RebuildTotalFormulas makes the formula of the item of this name
// (应发合计 and 扣款合计): a formula typed for it would not outlive the confirmation.
bool isRebuiltTotal(const QString& name);

} // namespace wj::items
