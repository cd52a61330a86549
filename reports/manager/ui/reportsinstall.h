#pragma once

#include "reports/manager/analysis.h"
#include "reports/manager/wjbopener.h"

#include <QPointer>
#include <QWidget>

namespace wj::shell {
class ModuleRegistries;
class ModuleRun;
class Notifier;
} // namespace wj::shell

namespace wj::reports {

// The calling window of an opening from a window of this subsystem (the report
// manager, the payroll-table list): the hourglass on it, hidden and shown
// again. The table list adds its own differences by overriding the rest.
class WindowCaller : public OpenerCaller
{
public:
    explicit WindowCaller(QWidget* window)
        : m_window(window)
    {
    }
    void waitBegin() override;
    void waitEnd() override;
    void hideWindow() override;
    void showWindow() override;
    bool isOpen() const override { return !m_window.isNull(); }

protected:
    QPointer<QWidget> m_window;
};

// What AnalysisDispatch works with in a module run: the main window's hooks,
// the task gate, the report menus and last year's account through the login.
AnalysisEnv analysisEnv(shell::ModuleRun& moduleRun, shell::Notifier& notifier);

// Registers the payroll-table engine with the main window when start-up makes
// it: InitWjbDefs and ShowWjB1 for the portal's tables, the openers of the
// report tree and the table list, the run's engine state, the two department
// pickers and the window of further tables.
void installReportWindows(shell::ModuleRegistries& registries);

} // namespace wj::reports
