/*
 * Links the allocation logic to the screen for the windows that show a grid. A window takes its
 * run's inputs from runContextOf, hands the result of the run to showRunOutcome, and has the
 * filled grid drawn by showAllocationGrid. Nothing is kept here between calls, so a view that is
 * drawn again must first be rid of the spans and hidden columns of the grid before.
 */
#include "allocation/ui/allocationview.h"

#include "allocation/ui/allocationsite.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/groupheaderview.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

#include <algorithm>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;
using ui::MessageService;

// Reads the category and the login without a check, so site.grade and site.login must be set. The
// rights come from the caller rather than from the site's hook, and portalRate may be left unset.
RunContext runContextOf(const AllocationSite& site, const shell::AuthList& departments, const shell::AuthList& items)
{
    RunContext c;
    c.grade = site.grade->cWjGradeNum;
    c.year = site.grade->iLastYear;
    c.businessMonth = site.login->giMonth;
    c.money = site.grade->cMoney;
    c.localCurrency = site.login->gcLocalCurName;
    c.departments = departments;
    c.items = items;
    c.portalRate = site.portalRate;
    return c;
}

// The refused item, currency and error are read from the run itself, so it must be the same object
// that returned the outcome.
void showRunOutcome(const AllocationRun& run, AllocationRun::Outcome outcome)
{
    const QString title = u"工资分摊"_s;
    switch (outcome) {
    case AllocationRun::Outcome::Done:
        break;
    case AllocationRun::Outcome::NoComposition:
        MessageService::current().message(u"此计提类型无分摊构成设置!"_s, MessageService::Icon::Warning, title);
        break;
    case AllocationRun::Outcome::ItemRefused:
        MessageService::current().message(u"没有访问工资项目“"_s + run.refusedItem() + u"”的权限，不能分摊！"_s,
                                          MessageService::Icon::Warning, title);
        break;
    case AllocationRun::Outcome::CurrencyMissing:
        MessageService::current().message(u"当前币种["_s + run.currency() + u"]不存在，请设置。"_s,
                                          MessageService::Icon::None, u"工资管理"_s);
        break;
    case AllocationRun::Outcome::Failed: {
        const Error& e = run.error();
        // The detail is preferred as the more specific text; the general one stands in when it is
        // empty.
        MessageService::current().message(e.detail.isEmpty() ? e.text() : e.detail, MessageService::Icon::None,
                                          u"工资管理"_s);
        break;
    }
    }
}

void showAllocationGrid(ui::FlexGrid& view, ui::GroupHeaderView& header, const AllocationGrid& grid, bool hideEmpty)
{
    // Spans outlive a change of contents, and old ones would join cells that no longer belong
    // together.
    view.clearSpans();
    for (int c = 0; c < grid.columnCount(); ++c) {
        // An earlier call with hideEmpty may have hidden this column, so each one is shown again
        // first.
        view.setColumnHidden(c, false);
        view.setColWidth(c, grid.columns()[c].widthTwips);
    }
    QList<ui::GroupHeaderView::Group> groups;
    for (const GridGroup& g : grid.groups())
        groups.append({g.first, g.count, g.caption});
    header.setGroups(groups);
    for (int c : {0, 1}) {
        int start = 0;
        // Runs one step past the last row so that the final run is closed too. With A, A, B the
        // change at r = 2 spans rows 0 and 1, and r = 3 ends the single B, which needs no span. An
        // empty grid never enters the loop.
        for (int r = 1; r <= grid.rowCount(); ++r) {
            if (r < grid.rowCount() && grid.text(r, c) == grid.text(start, c))
                continue;
            if (r - start > 1)
                view.setSpan(start, c, r - start, 1);
            start = r;
        }
    }
    // Every amount is shown whole, a long one or one with the voucher's
    // beside it: a column keeps its width or widens to its widest cell.
    QList<int> widened = grid.bookedColumns();
    // Booked columns may be amount columns as well; the check keeps a column from being listed
    // twice.
    for (int c = grid.firstAmountColumn(); c < grid.columnCount(); ++c)
        if (!widened.contains(c))
            widened << c;
    for (int c : widened) {
        // Kept beforehand because fitting to the contents overwrites it. A column set to 80 whose
        // cells need 110 becomes 110; one whose cells need 60 stays at 80.
        const int set = view.columnWidth(c);
        view.resizeColumnToContents(c);
        view.setColumnWidth(c, std::max(set, view.columnWidth(c)));
    }
    // Comes after the widening, which would otherwise set a width on these columns again.
    if (hideEmpty)
        for (int c : grid.emptyColumns()) {
            view.setColWidth(c, 0);
            view.setColumnHidden(c, true);
        }
    if (grid.rowCount() > 0)
        view.setLeftCol(grid.firstAmountColumn());
}

} // namespace wj::allocation
