#pragma once

#include "reports/manager/reporthooks.h"
#include "reports/manager/tableuse.h"
#include "reports/manager/worktable.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::setup {
class DataRights;
}
namespace wj::shell {
class Notifier;
class TaskGate;
class WindowRegistry;
struct RunState;
struct Session;
} // namespace wj::shell

namespace wj::reports {

// The window an opening was started from: the main window (from the portal),
// the report manager (its tree) or the payroll-table list (查 看).
class OpenerCaller
{
public:
    virtual ~OpenerCaller() = default;
    // The hourglass on the window (WaitBegin) and back (WaitEnd).
    virtual void waitBegin() = 0;
    virtual void waitEnd() = 0;
    virtual void hideWindow() = 0;
    virtual void showWindow() = 0;
    // Still open: a window that closed itself is neither shown nor reloaded.
    virtual bool isOpen() const = 0;
    // The window this caller lives and dies with, when it may be deleted while
    // an opening runs (a list deleted on close, whose deferred delete a dialog
    // of the opening can process): once it is gone the opener leaves the
    // caller alone.
    virtual QObject* lifetime() const { return nullptr; }

    // The payroll-table list's differences: its list and buttons are disabled
    // while it opens a table, it closes itself before a condition report, and
    // it reloads its list at the end, keeping the selection.
    virtual void setListEnabled(bool /*enabled*/) {}
    virtual void closeSelf() {}
    virtual void reloadList() {}
};

enum class OpenEntry
{
    Portal,     // ShowWjB1: the portal's function ids through the main window
    ReportTree, // ShowWjB of the report manager
    TableList,  // 查 看 of the payroll-table list
};

// How an opening ended.
enum class OpenOutcome
{
    Shown,       // the table's window (or the wizard's first step) was shown
    NoMonthData, // " 月的工资尚未录入！"
    Deleted,     // "…'已删除！"
    Declined,    // No to the rename question
    NotSummed,   // " 月的工资尚未汇总！"
    Cancelled,   // a picker was left without confirming
    BuildFailed, // the build said why
    TaskRefused, // "WA04011" was refused
    NoRights,    // no item or department right: said so
    NoWindow,    // nobody registered the window
    Failed,      // the database failed; logged and said
};

// What the opener works with. Members left empty are passed over.
struct OpenerEnv
{
    db::SuiteDatabase* db = nullptr;
    const shell::Session* session = nullptr;
    shell::RunState* state = nullptr;
    WjbRun* run = nullptr;
    shell::Notifier* notifier = nullptr;
    // A Yes/No question (information icon); true on Yes.
    std::function<bool(const QString& text, const QString& title)> ask;
    shell::TaskGate* tasks = nullptr;
    // SetReportMenus with gbReportTask.
    std::function<void(bool open)> reportMenus;
    // The operator's data rights in the open category, taken when asked.
    std::function<std::shared_ptr<setup::DataRights>()> rights;
    // The windows of the subsystems above and this subsystem's pickers.
    const shell::WindowRegistry* windows = nullptr;
    // Whether another run is still live (PortalLogin.RunIsLive).
    RunLiveness isLive;
    // The workstation's settings file and the portal's fresh name fragments.
    QString iniFile;
    std::function<QString()> newFragment;
};

// Opens a payroll table of the open category from any of its three entries:
// the month and summary checks, the definition by id with the rename question,
// the registration of the table's use, the picker, the build, the report task
// with the operator's rights, and the window. Everything a path has begun it
// ends on that path: the hourglass, a hidden caller and the list's look come
// back, the registration goes, and a task whose window does not open ends with
// the menus restored. Questions come before anything is written.
class WjbOpener
{
public:
    explicit WjbOpener(OpenerEnv env);

    // InitWjbDefs: the work table's name and the category's tables (seeded
    // where missing), whose ids become the run's id list.
    Status InitWjbDefs();

    // The opener. index: the table's position in the id list; name: the name
    // the caller asked for.
    OpenOutcome open(OpenEntry entry, int index, const QString& name, OpenerCaller& caller);
    // From the portal: the main window is the caller.
    OpenOutcome ShowWjB1(int index, const QString& name, OpenerCaller& mainWindow)
    {
        return open(OpenEntry::Portal, index, name, mainWindow);
    }

    static QString noDataText(int year, int month);
    static QString notSummedText(int year, int month);
    static QString deletedText(const QString& name);
    static QString renamedText(const QString& asked, const QString& stored);

private:
    struct Opening;
    OpenOutcome run(Opening& o);
    OpenOutcome openFurther(Opening& o);
    OpenOutcome showReportWindow(Opening& o, shell::Hook<void(const TableWindowRequest&)> window);
    OpenOutcome showWizard(Opening& o, shell::Hook<void(const WizardRequest&)> step);
    Status buildFor(Opening& o, BuildRequest request);
    void say(const QString& text, int icon, const QString& title);
    bool taskBegin();
    void taskEnd();
    // Whether the report task could begin now; its refusal is told. Nothing is held.
    bool taskFree();

    OpenerEnv m_env;
};

} // namespace wj::reports
