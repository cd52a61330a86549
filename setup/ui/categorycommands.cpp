/*
 * Puts the category commands, the change of business date and the accounting calendar behind the
 * main window's menu. Installation replaces one start-up hook and wraps two others, so that each
 * registers the commands before it does its own work. Registration fills a CommandSite with
 * callbacks, gives it to a holder parented to the main window, and adds registry entries that
 * point into that holder. The holder's object name also marks a window that has been served
 * already.
 */
#include "setup/ui/categorycommands.h"

#include "platform/portal/portallogin.h"
#include "platform/ui/messageservice.h"
#include "setup/categoryenv.h"
#include "setup/systemstore.h"
#include "setup/ui/frmbxd_f.h"
#include "setup/ui/setupinstall.h"
#include "setup/ui/setupwindows.h"
#include "shell/ui/frmchangetime_q.h"
#include "shell/ui/frmkjyl.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"

#include <QObject>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

// Lives as a child of the main window, so that the commands it registered go with it.
class CommandsHolder : public QObject
{
public:
    CommandsHolder(CategoryEnv& env, CommandSite site, QObject* parent)
        : QObject(parent)
        , commands(env, std::move(site))
    {
        // registerCategoryCommands looks for this exact name; if the two strings differ, a second
        // start-up adds a second holder.
        setObjectName(u"wjCategoryCommands"_s);
    }
    CategoryCommands commands;
};

} // namespace

void registerCommandHooks(shell::WindowRegistry& registry, CategoryCommands& commands, const CategoryEnv& env)
{
    namespace h = shell::hooks;
    const CategoryEnv* e = &env;
    // Copied into each entry below. An empty outcome means there is nothing to say, and without a
    // notifier the command still runs but stays silent.
    const auto say = [e](const CommandOutcome& outcome) {
        if (outcome && e->notifier)
            e->notifier->notify(outcome->text, outcome->icon, outcome->title);
    };
    CategoryCommands* c = &commands;
    registry.add(h::NewGrade, [c, say] { say(c->newCategory()); });
    registry.add(h::OpenGrade, [c, say] { say(c->openCategory()); });
    registry.add(h::CloseGrade, [c, say] { say(c->closeCategory()); });
    registry.add(h::DeleteGrade, [c, say] { say(c->deleteCategory()); });
    registry.add(h::MonthEnd, [c, say] { say(c->monthEnd()); });
    registry.add(h::ReverseMonthEnd, [c, say] { say(c->reverseMonthEnd()); });
}

void registerCategoryCommands(shell::ModuleRun& run)
{
    shell::MDIMain* main = run.mainWindow();
    // The search stops at direct children because the holder is parented straight to the window.
    // Without a main window nothing is registered, so a later call can still do it.
    if (!main || main->findChild<QObject*>(u"wjCategoryCommands"_s, Qt::FindDirectChildrenOnly))
        return;
    // The callbacks keep this plain pointer, so the run has to outlive the main window's registry
    // entries.
    shell::ModuleRun* r = &run;
    CategoryEnv& env = categoryEnv(run);
    CommandSite site;
    site.registry = &main->registry();
    // The login object is asked at each use: a new start-up brings a new one.
    site.otherRunInAccount = [r]() -> std::optional<bool> {
        portal::PortalLogin* login = r->portalLogin();
        // No login gives "unknown", which the caller can tell apart from a plain false.
        if (!login)
            return std::nullopt;
        login->RemoveDeadRuns();
        return SystemStore(login->SysDatabase())
            .otherRunInAccount(login->AccId(), login->AccYear().toInt(), login->workstation(), login->runTag());
    };
    site.otherRunStation = [r]() -> QString {
        portal::PortalLogin* login = r->portalLogin();
        return login ? SystemStore(login->SysDatabase())
                           .otherRunStation(login->AccId(), login->AccYear().toInt(), login->workstation(),
                                            login->runTag())
                     : QString();
    };
    site.subsystemStart = [r](const QString& subsystem) {
        portal::PortalLogin* login = r->portalLogin();
        return login ? SystemStore(login->SysDatabase()).subsystemStartDate(login->AccId(), subsystem) : QDate();
    };
    site.showNewCategory = [&env, main] { showNewGrade(env, main); };
    site.showOpenOrDelete = [&env, main](int mode) { showOpenOrDelete(env, mode, main); };
    // The main window owns the holder, so nothing deletes it here. site is moved from and must not
    // be used afterwards.
    auto* holder = new CommandsHolder(env, std::move(site), main);
    registerCommandHooks(main->registry(), holder->commands, env);

    main->registry().add(shell::hooks::ChangeBusinessDate, [r] { shell::showChangeTime(*r); });
    main->registry().add(shell::hooks::AccountingCalendar, [r] {
        shell::frmKJYL calendar(r->services().Calendar(), r->mainWindow());
        ui::MessageService::current().exec(calendar);
    });
}

void installCategoryCommands(shell::ModuleRegistries& registries)
{
    // Wrapping twice is harmless: registerCategoryCommands does nothing the second time.
    shell::StartUpHooks& hooks = registries.startUp();
    // A plain assignment: a wizard hook set earlier is dropped, not called.
    hooks.accountWizard = [](shell::ModuleRun& run) {
        registerCategoryCommands(run);
        return showAccountWizard(run);
    };
    // The capture copies the old hook before the assignment takes place, so the new one calls its
    // predecessor and not itself. The old hook may be empty, hence the test before the call.
    hooks.chooser = [chooser = hooks.chooser](shell::ModuleRun& run) {
        registerCategoryCommands(run);
        if (chooser)
            chooser(run);
    };
    hooks.fillSingleGradeDepts = [fill = hooks.fillSingleGradeDepts](shell::ModuleRun& run) {
        registerCategoryCommands(run);
        if (fill)
            fill(run);
    };
}

} // namespace wj::setup
