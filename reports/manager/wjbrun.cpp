/*
 * Switches the payroll-table list between its progress and list looks and picks a build's visible
 * columns. The wait functions process pending events, so other handlers can run before they
 * return.
 */
#include "reports/manager/wjbrun.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace wj::reports {

void SetSelTableProgress(WjbRun& run, double percent)
{
    if (!run.activeList)
        return;
    run.activeList->setProgress(int(std::lround(std::clamp(percent, 0.0, 100.0))));
}

void SelTableWaitBegin(WjbRun& run)
{
    if (run.activeList)
        run.activeList->showProgressLook();
    // The new look paints before the build holds the thread.
    QCoreApplication::processEvents();
}

void SelTableWaitEnd(WjbRun& run)
{
    if (run.activeList)
        run.activeList->showListLook();
    QCoreApplication::processEvents();
}

QList<int> shownColumns(const WjbBuildFacts& facts)
{
    QList<int> out;
    // Positions keep the numbering of C_n: if only column 1 is disallowed among three, the result
    // is 0, 2.
    for (qsizetype c = 0; c < facts.columns.size(); ++c)
        if (facts.columns[c].kind == ColumnKind::Empty || facts.columns[c].allowed)
            out << int(c);
    return out;
}

} // namespace wj::reports
