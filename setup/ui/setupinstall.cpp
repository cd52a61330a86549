/*
 * Builds the environment through which the category windows reach the running module, and hooks
 * the category set-up into start-up. installCategoryWindows runs first and only stores callbacks;
 * these ask categoryEnv for the environment once start-up calls them. The first call with a main
 * window creates an EnvHolder under it, fills it from the run and registers the windows; later
 * calls find that holder again. Without a main window a static environment serves instead.
 */
#include "setup/ui/setupinstall.h"

#include "platform/portal/portallogin.h"
#include "setup/authority.h"
#include "platform/portal/portalservices.h"
#include "platform/portal/ui/portalreference.h"
#include "platform/ui/messageservice.h"
#include "setup/categoryenv.h"
#include "setup/newgrade.h"
#include "setup/schema.h"
#include "setup/ui/settingswindows.h"
#include "setup/ui/setupwindows.h"
#include "shell/dispatch.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/modulerun.h"

#include <QObject>
#include <memory>

namespace wj::setup {

using namespace Qt::Literals::StringLiterals;

namespace {

// Lives as a child of the main window, so that the hooks it backs go with it.
class EnvHolder : public QObject
{
public:
    explicit EnvHolder(QObject* parent)
        : QObject(parent)
    {
        setObjectName(u"wjCategoryEnv"_s);
    }
    CategoryEnv env;
    shell::MessageServiceNotifier notifier;
    std::unique_ptr<PortalOperatorDirectory> operators;
};

// Stores addresses and callbacks, not copies: the run, the notifier and the operator directory
// must live as long as the environment is used.
void fill(CategoryEnv& env, shell::ModuleRun& run, shell::Notifier& notifier,
          std::unique_ptr<PortalOperatorDirectory>& operators)
{
    operators = std::make_unique<PortalOperatorDirectory>(run.services());
    env.operators = operators.get();
    env.db = &run.model();
    env.login = &run.login();
    env.grade = &run.grade();
    env.notifier = &notifier;
    env.calendar = &run.calendar();
    env.registries = &run.registries();
    env.tasks = run.taskGate();
    shell::MDIMain* main = run.mainWindow();
    // Without a main window the menus and the five callbacks below are not set, so code using them
    // has to allow for that.
    if (main) {
        env.menus = &main->menus();
        env.setMainCaption = [main](const QString& caption) {
            main->setWindowTitle(caption);
        };
        env.setPanelText = [main](int panel, const QString& text) {
            main->setPanelText(panel, text);
        };
        env.categoryOpened = [main] { main->registry().call(shell::hooks::CategoryOpened); };
        env.changeBusinessDate = [main] {
            main->registry().call(shell::hooks::ChangeBusinessDate);
        };
        env.offerDepartments = [main] {
            if (!ui::MessageService::current().ask(offerDepartmentsText(), u"工资管理"_s))
                return false;
            main->dispatcher().Run(u"mnuDeptSel"_s);
            // True means the operator agreed and the command was run; it says nothing about what
            // was chosen in the department dialog.
            return true;
        };
    }
    // A pointer is captured by value, because the reference parameter run ends with this call
    // while the callbacks stay in env.
    shell::ModuleRun* r = &run;
    env.portalParameter = [r](int number, const QVariant& value) {
        // The portal login is looked up at each call; while there is none the parameter is
        // silently dropped.
        if (portal::PortalLogin* l = r->portalLogin())
            l->Parameter(number, value);
    };
    env.rateMultiply = [r](const QString& name) {
        return r->services().GetCurrency(name).RateMultiply;
    };
    env.isAccountMaster = [r] {
        return r->services().UserRights().isAccountSupervisor;
    };
    env.isAccManager = [r](const QString& userId) {
        return r->services().IsAccManager(userId);
    };
}

} // namespace

CategoryEnv& categoryEnv(shell::ModuleRun& run)
{
    // Shared by every call that comes without a main window and filled anew each time, so it
    // follows the run passed last.
    static EnvHolder orphan(nullptr);
    shell::MDIMain* main = run.mainWindow();
    if (!main) {
        fill(orphan.env, run, orphan.notifier, orphan.operators);
        return orphan.env;
    }
    for (QObject* child : main->children())
        if (auto* held = dynamic_cast<EnvHolder*>(child))
            return held->env;
    // The main window owns the holder and deletes it. The holder must exist before the
    // registrations below, since their callbacks keep a pointer to its env. They run only here, on
    // the first call, so no window is registered twice.
    auto* holder = new EnvHolder(main);
    fill(holder->env, run, holder->notifier, holder->operators);
    registerCategoryWindows(main->registry(), holder->env, main);
    shell::ModuleRun* r = &run;
    registerSettingsWindows(
        main->registry(), holder->env, main,
        [r] {
            Options::Portal portal;
            portal.currencies = [r] { return r->services().FillCurrencyList(); };
            portal.exchangeRate = [r](const QString& name, int month) {
                return r->services().ExchangeRate(name, 2, month);
            };
            // Currencies and rates are asked for when the options call these functions, but
            // rateFromPortal is read once as the options open.
            portal.rateFromPortal = r->services().AccSettings().RateFromPortal;
            return portal;
        },
        [r, main](const QString& month, const QString& currency) {
            return portal::PortalReference::choose(r->services(), month, currency, main);
        });
    return holder->env;
}

void installCategoryWindows(shell::ModuleRegistries& registries)
{
    registerSchema(registries);
    shell::StartUpHooks& hooks = registries.startUp();
    // The environment is fetched inside the callback, not here: at installation there is no run
    // yet to build it from.
    hooks.chooser = [](shell::ModuleRun& run) {
        showChooser(categoryEnv(run), run.mainWindow());
    };
    hooks.fillSingleGradeDepts = [](shell::ModuleRun& run) { refillSingleGradeDepts(categoryEnv(run)); };
}

} // namespace wj::setup
