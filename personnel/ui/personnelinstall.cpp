/*
 * Registers the personnel handlers with the main window's registry once that window is ready: one
 * opens the list, one runs the copy dialog, and two let other code ask whether the list is visible
 * and refresh it. The list handlers share one guarded pointer to the open window, which turns null
 * when the window is deleted. Services are gathered from the module run at each opening, not at
 * registration.
 */
#include "personnel/ui/personnelinstall.h"

#include "personnel/ui/frmpsncopy.h"
#include "platform/ui/windowhold.h"
#include "personnel/ui/frmpsnrecord.h"
#include "platform/ui/messageservice.h"
#include "setup/datarights.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace wj::personnel {

void installPersonnelWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(QStringLiteral("personnel"), [](shell::ModuleRun& run) {
        shell::ModuleRun* r = &run;
        // The handlers outlive this callback, so the pointer they share lives on the heap.
        // QPointer clears itself when the window goes, whichever way it was closed.
        auto open = std::make_shared<QPointer<frmPsnrecord>>();
        // The list gets only a raw pointer to this lock, so the handler owns it and keeps it
        // between calls.
        auto lock = std::make_shared<std::unique_ptr<PortalSaveLock>>();
        shell::WindowRegistry& registry = run.mainWindow()->registry();
        registry.add(shell::hooks::PersonnelList, [r, open, lock] {
            // One list at a time: a second command brings the open one to the front.
            if (*open) {
                if (auto* sub = qobject_cast<QMdiSubWindow*>((*open)->parentWidget()))
                    r->mainWindow()->mdiArea()->setActiveSubWindow(sub);
                return;
            }
            // Reached only while no list is open, so replacing the lock cannot pull it from under
            // a window. Without a portal login and with no earlier lock, the window gets a null
            // one.
            if (r->portalLogin())
                *lock = std::make_unique<PortalSaveLock>(*r->portalLogin());
            const shell::WindowRegistry& reg = r->mainWindow()->registry();
            frmPsnrecord::Services s;
            s.db = &r->model();
            s.grade = &r->grade();
            s.login = &r->login();
            s.main = r->mainWindow();
            s.tasks = r->taskGate();
            s.print = r->printRun();
            s.lock = lock->get();
            s.calendar = &r->calendar();
            // Without the hook authList stays an empty function. With the hook but no answer from
            // it, the rights fall back to none.
            if (reg.has(shell::hooks::GetAuthList))
                s.authList = [r](bool depts) {
                    return r->mainWindow()
                        ->registry()
                        .call(shell::hooks::GetAuthList, depts)
                        .value_or(shell::AuthList::none());
                };
            if (reg.has(shell::hooks::PersonPageEdit))
                s.pageEdit = [r](const shell::PersonPageEditRequest& request) {
                    r->mainWindow()->registry().call(shell::hooks::PersonPageEdit, request);
                };
            auto* window = new frmPsnrecord(std::move(s));
            // load() has already shown the reason and given up the task, so the window, never
            // shown and not yet in the shared pointer, is simply deleted.
            if (!window->load()) {
                delete window;
                return;
            }
            r->mainWindow()->showChildWindow(window);
            *open = window;
        });
        registry.add(shell::hooks::PersonCopy, [r] {
            const shell::WindowRegistry& reg = r->mainWindow()->registry();
            PsnCopyStore store(r->model());
            frmpsncopy::Services s;
            s.store = &store;
            s.category = r->grade().cWjGradeNum;
            s.month = r->login().giMonth;
            s.accYear = r->login().giAccYear;
            // A missing hook opens all departments, but a hook that gives no answer opens none.
            s.openDepts = reg.has(shell::hooks::GetAuthList)
                              ? reg.call(shell::hooks::GetAuthList, true).value_or(shell::AuthList::none())
                              : shell::AuthList::all();
            // The source persons are read under the operator's rights in their own category.
            s.rightsOf = [r](const QString& category) {
                // Built anew for each category asked for, because the rights belong to a user and
                // a category together.
                setup::DataRights rights(r->model(), r->login().gcUserId, category,
                                         [r](const QString& userId) { return r->services().IsAccManager(userId); });
                return rights.GetAuthList(true);
            };
            {
                // The inner block destroys the window before the task is ended below. The store is
                // declared outside it, so it outlives the window that points to it.
                const ui::StepDialog<frmpsncopy> window(std::move(s), r->mainWindow());
                if (window->load())
                    ui::MessageService::current().exec(*window);
            }
            // The task was begun by the command that called the hook, so it is ended here on every
            // normal way out, also when load() failed and no window was shown.
            if (shell::TaskGate* gate = r->taskGate())
                gate->TaskEnd(QStringLiteral("WA0107"));
        });
        // A deleted or never opened list answers false through the null pointer.
        registry.add(shell::hooks::PersonnelListVisible, [open] { return *open && (*open)->FrmVisible; });
        registry.add(shell::hooks::RefreshPersonnelList, [open] {
            if (*open)
                (*open)->RefreshPsnGrid();
        });
    });
}

} // namespace wj::personnel
