#pragma once

#include "reports/tables/payrollsheet.h"

#include <QList>

namespace wj::ui {
class GridModel;
}

namespace wj::reports {

// A fill in the grid's model as the sheet's writers show it: captions, the
// columns' formats and alignments, the rows read a page at a time when first
// shown (all at once with readAll) and the total row last.
void setSheetModel(ui::GridModel& model, const QList<SheetColumn>& columns, const SheetFill& fill, bool readAll);

} // namespace wj::reports
