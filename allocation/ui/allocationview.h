#pragma once

#include "allocation/allocationgrid.h"
#include "allocation/allocationrun.h"
#include "shell/authlist.h"

namespace wj::ui {
class FlexGrid;
class GroupHeaderView;
} // namespace wj::ui

namespace wj::allocation {

struct AllocationSite;

// What the allocation windows compute a grid with: the open category, the
// login's business month and the operator's rights.
RunContext runContextOf(const AllocationSite& site, const shell::AuthList& departments, const shell::AuthList& items);

// Tells the operator why a run stopped; nothing for a run that was done.
void showRunOutcome(const AllocationRun& run, AllocationRun::Outcome outcome);

// Puts an allocation grid on screen: widths, the item groups over the
// header, equal neighbouring departments and person categories as one cell,
// the empty columns hidden when asked.
void showAllocationGrid(ui::FlexGrid& view, ui::GroupHeaderView& header, const AllocationGrid& grid,
                        bool hideEmpty);

} // namespace wj::allocation
