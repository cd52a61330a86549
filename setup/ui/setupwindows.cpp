/*
 * Shows the category dialogs modally and registers them as callbacks of the main window. The show
 * functions read their result from state the dialog leaves behind, not from its exit code. The
 * registered callbacks keep a pointer to the environment and look at its members when a command
 * runs, so a database or login set later is still seen.
 */
#include "setup/ui/setupwindows.h"

#include "platform/core/log.h"
#include "platform/ui/messageservice.h"
#include "setup/categoryenv.h"
#include "setup/datarights.h"
#include "setup/categorydepts.h"
#include "setup/ui/frmauthority.h"
#include "setup/ui/frmbopen_f.h"
#include "setup/ui/frmbuildxd.h"
#include "setup/ui/frmnew.h"
#include "setup/ui/frmseldepts.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/notifier.h"
#include "shell/windowregistry.h"

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

bool showChooser(CategoryEnv& env, QWidget* parent)
{
    frmBuildXD chooser(env, parent);
    ui::MessageService::current().exec(chooser);
    // The flag in the login decides, not how the chooser was closed; without a login the answer is
    // false.
    return env.login && env.login->gbGradeOpen;
}

bool showNewGrade(CategoryEnv& env, QWidget* parent)
{
    frmNew wizard(env, parent);
    ui::MessageService::current().exec(wizard);
    // The wizard gets its number only when a category was created, so an empty number covers
    // cancelling too.
    return !wizard.createdNumber().isEmpty();
}

void showOpenOrDelete(CategoryEnv& env, int mode, QWidget* parent)
{
    frmbOpen_f dialog(env, mode, parent);
    ui::MessageService::current().exec(dialog);
}

void refillSingleGradeDepts(CategoryEnv& env)
{
    if (!env.db)
        return;
    if (const Status filled = FillSingleGradeDepts(*env.db); !filled.ok()) {
        // The error is logged even when there is no notifier to show it.
        const Error& e = logged(lcSetup(), filled.error(), u"departments of the single category"_s);
        if (env.notifier)
            env.notifier->notify(e.text(), shell::Notifier::Icon::Critical, u"工资管理"_s);
    }
}

void registerCategoryWindows(shell::WindowRegistry& registry, CategoryEnv& env, QWidget* parent)
{
    namespace hooks = shell::hooks;
    CategoryEnv* e = &env;
    registry.add(hooks::GradeDepartments, [e, parent] {
        frmSelDepts dialog(*e, parent);
        ui::MessageService::current().exec(dialog);
    });
    registry.add(hooks::FillSingleGradeDepts, [e] { refillSingleGradeDepts(*e); });
    registry.add(hooks::OperatorRights, [e, parent] {
        if (!e->db || !e->operators)
            return;
        // Store and fallback login are declared before the dialog that works with them, so they
        // are destroyed after it. Without a login the dialog opens with empty user, account name
        // and path.
        RightsStore store(*e->db);
        const shell::LoginContext empty;
        const shell::LoginContext& login = e->login ? *e->login : empty;
        frmAuthority dialog(store, *e->operators, login.gcUserId, login.gcAccName, login.gcAppPath, parent);
        ui::MessageService::current().exec(dialog);
    });
    registry.add(hooks::GetAuthList, [e](bool isDept) {
        // The rights are worked out again at each call, so a change of login takes effect; without
        // a database the answer is AuthList::none().
        return e->db ? loginRights(*e)->GetAuthList(isDept) : shell::AuthList::none();
    });
}

} // namespace wj::setup
