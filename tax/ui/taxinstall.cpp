#include "tax/ui/taxinstall.h"

#include "platform/ui/messageservice.h"
#include "setup/datarights.h"
#include "setup/ui/setupinstall.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/portalports.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"
#include "tax/sdscalc.h"
#include "tax/ui/frmsdhl_f.h"
#include "tax/ui/frmsdmain_f.h"
#include "tax/ui/frmpersontax.h"
#include "tax/ui/frmratepaying.h"
#include "tax/ui/ratepaycommands.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/ui/portalreference.h"
#include "tax/ui/frmsdsds_f.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace wj::tax {

using money::Decimal;

RateMonth TaxRun::rateMonth() const
{
    return {grade->cWjGradeNum, grade->cMoney, login->giAccYear, login->giMonth, grade->iLastMonth,
            login->gcLocalCurName};
}


TaxMonthContext TaxRun::monthContext() const
{
    return {grade->cWjGradeNum, login->giAccYear, login->giMonth, grade->iLastYear, grade->iLastMonth,
            grade->bMinus_tax, login->gcOperator,
            itemRights ? itemRights() : std::function<bool(const QString&)>()};
}

namespace {

template <class Dialog>
void runTaxMonth(TaxRun& run, bool foreign)
{
    TaxMonthEnv env;
    env.db = run.db;
    env.context = run.monthContext();
    env.params = foreign ? &run.foreignParams : &run.localParams;
    env.endTask = run.endTask;
    env.restoreMenus = run.restoreMenus;
    // The report window takes the task over; without one the task ends here.
    TaxRun* r = &run;
    env.waitMessage = [r, foreign](int job) {
        if (r->hasReportWindow && r->hasReportWindow(foreign) && r->waitMessage) {
            r->waitMessage(job);
            return;
        }
        if (r->restoreMenus)
            r->restoreMenus();
        if (r->endTask)
            r->endTask();
    };
    Dialog dialog(std::move(env), run.parent);
    ui::MessageService::current().exec(dialog);
}

Decimal runRateDialog(TaxRun& run, bool show)
{
    RateStore store(*run.db);
    const RateMonth month = run.rateMonth();
    const int decimals = run.rateDecimals ? run.rateDecimals(month.currencyName()) : 5;
    frmSDHL_f dialog(store, month, decimals, run.reference, run.miRate, run.parent);
    if (show)
        ui::MessageService::current().exec(dialog);
    return run.miRate;
}

// The operator's departments (or items) from the rights service; every one
// when no rights service is there.
shell::AuthList operatorRights(const shell::WindowRegistry& registry, bool departments)
{
    return registry.has(shell::hooks::GetAuthList)
               ? registry.call(shell::hooks::GetAuthList, departments).value_or(shell::AuthList::none())
               : shell::AuthList::all();
}

// A tax report window is open once: opening it again brings the open one forward.
bool raiseOpen(QWidget* open, shell::MDIMain* main)
{
    // Only a window of this main window counts: one of a run that was logged off
    // lives on until its deferred deletion and belongs to no run.
    auto* sub = open ? qobject_cast<QMdiSubWindow*>(open->parentWidget()) : nullptr;
    if (!sub || sub->mdiArea() != main->mdiArea())
        return false;
    main->mdiArea()->setActiveSubWindow(sub);
    return true;
}

// What both report windows take from the run and the main window.
void shareRun(TaxReportEnv& env, TaxRun& run, shell::ModuleRun& moduleRun)
{
    shell::MDIMain* main = moduleRun.mainWindow();
    env.db = run.db;
    env.login = run.login;
    env.grade = run.grade;
    env.main = main;
    env.print = moduleRun.printRun();
    env.restoreMenus = run.restoreMenus;
    env.openHelp = [main](const QWidget* window) { main->showHelpOf(window); };
    shell::ModuleRun* m = &moduleRun;
    env.parseDate = [m](const QString& text) { return m->services().ParseDate(text); };
}

// Fills a new report window and shows it maximised in the main window's child area.
void showOpened(TaxReportWindow* window, shell::MDIMain* main)
{
    main->addChildWindow(window);
    window->Wj_SDS();
    main->showChildWindow(window);
}

// The withholding report window of a currency: one at a time, maximised in the
// main window's child area, with the operator's departments taken as it opens.
void openReportWindow(TaxRun& run, shell::ModuleRun& moduleRun, bool foreign)
{
    static QPointer<WithholdingWindow> open[2];
    QPointer<WithholdingWindow>& slot = open[foreign ? 1 : 0];
    shell::MDIMain* main = moduleRun.mainWindow();
    if (raiseOpen(slot, main))
        return;
    WithholdingEnv env;
    shareRun(env, run, moduleRun);
    env.params = foreign ? &run.foreignParams : &run.localParams;
    const shell::WindowRegistry& registry = main->registry();
    env.rights = operatorRights(registry, true);
    TaxRun* r = &run;
    env.askRate = [r] { runRateDialog(*r, true); };
    env.endTask = run.endTask;
    // 导出: the tax exports over the report grid's persons, with the rights taken now.
    auto opened = std::make_shared<QPointer<WithholdingWindow>>();
    if (!foreign) {
        env.openExport = [r, opened, departments = env.rights, items = operatorRights(registry, false)] {
            PersonTaxStore store(*r->db);
            PersonTaxEnv exportEnv;
            exportEnv.store = &store;
            exportEnv.context = {r->grade->cWjGradeNum, r->login->giMonth, departments, items};
            // An empty report grid adds no person list.
            if (*opened && !(*opened)->gridNumbers().isEmpty())
                exportEnv.reportPersons = (*opened)->gridNumbers();
            exportEnv.programs = wj::AllowList::load(QStringLiteral("taxprograms.allow"));
            frmPersonTax dialog(std::move(exportEnv), *opened);
            ui::MessageService::current().exec(dialog);
        };
    }
    WithholdingWindow* window = foreign ? static_cast<WithholdingWindow*>(new frmSDSDSWB_f(std::move(env)))
                                        : new frmSDSDS_f(std::move(env));
    *opened = window;
    slot = window;
    showOpened(window, main);
}

// The income declaration: one at a time, maximised in the main window's child
// area, with the operator's departments and items taken as it opens.
void openDeclarationWindow(TaxRun& run, shell::ModuleRun& moduleRun)
{
    static QPointer<frmRatePaying> open;
    shell::MDIMain* main = moduleRun.mainWindow();
    if (raiseOpen(open, main))
        return;
    DeclarationEnv env;
    shareRun(env, run, moduleRun);
    const shell::WindowRegistry& registry = main->registry();
    env.departments = operatorRights(registry, true);
    env.items = operatorRights(registry, false);
    if (portal::PortalLogin* login = moduleRun.portalLogin())
        env.userName = login->UserName();
    shell::ModuleRun* m = &moduleRun;
    env.endTask = [m] {
        if (shell::TaskGate* gate = m->taskGate())
            gate->TaskEnd(QStringLiteral("WA04013"));
    };
    wireDeclarationDocuments(env);
    auto* window = new frmRatePaying(std::move(env));
    open = window;
    showOpened(window, main);
}

} // namespace

void registerTaxHooks(shell::WindowRegistry& registry, TaxRun& run)
{
    namespace hooks = shell::hooks;
    TaxRun* r = &run;
    registry.add(hooks::ShowExchangeRate, [r] { return runRateDialog(*r, true); });
    registry.add(hooks::LoadExchangeRate, [r] { return runRateDialog(*r, false); });
    registry.add(hooks::TaxMonth, [r] { runTaxMonth<frmSDMain_f>(*r, false); });
    registry.add(hooks::TaxMonthForeign, [r] { runTaxMonth<frmSDMainWB_f>(*r, true); });
    registry.add(hooks::TaxRuleOfMonth, [r]() -> shell::MonthTaxRule {
        TaxStore store(*r->db);
        TaxRule::Loaded loaded = TaxRule::loadForMonth(store, r->grade->cWjGradeNum, r->login->giMonth);
        if (!loaded.rule)
            return {loaded.refusal, {}};
        auto rule = std::make_shared<const TaxRule>(std::move(*loaded.rule));
        return {{}, [rule](const Decimal& amount, bool foreign) { return rule->compute(amount, foreign).tax; }};
    });
    registry.add(hooks::PersonTax, [r](const shell::PersonTaxRequest& request) -> shell::PersonTaxAnswer {
        TaxStore store(*r->db);
        const PersonTax t =
            Sds_CalcPsn(store, r->grade->cWjGradeNum, r->login->giMonth, request.person, request.amount,
                        [r] { runRateDialog(*r, true); });
        return {t.refusal, t.tax};
    });
}

void installTaxWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(QStringLiteral("tax"), [](shell::ModuleRun& moduleRun) {
        static TaxRun run;
        run = TaxRun{};
        run.db = &moduleRun.model();
        run.login = &moduleRun.login();
        run.grade = &moduleRun.grade();
        run.parent = moduleRun.mainWindow();
        shell::ModuleRun* m = &moduleRun;
        run.rateDecimals = [m](const QString& name) { return m->services().GetCurrency(name).RateDecimals; };
        // The reference button: the portal's rate where the account keeps its
        // rates there, else the suite's reference window.
        run.reference.rateFromPortal = [m] { return m->services().AccSettings().RateFromPortal; };
        run.reference.exchangeRate = [m](const QString& name, int kind, int month) {
            return m->services().ExchangeRate(name, kind, month);
        };
        run.reference.reference = [m](const QString& month, const QString& currency) {
            return portal::PortalReference::choose(m->services(), month, currency, m->mainWindow());
        };
        // Item rights are the logged-in operator's in the open category, taken
        // once when a dialog opens and kept for its life.
        run.itemRights = [m]() -> std::function<bool(const QString&)> {
            std::shared_ptr<setup::DataRights> rights = setup::loginRights(setup::categoryEnv(*m));
            return [rights](const QString& itemName) { return rights->HasItemRight(itemName); };
        };
        shell::MDIMain* main = moduleRun.mainWindow();
        run.endTask = [m] {
            if (shell::TaskGate* gate = m->taskGate())
                gate->TaskEnd(QStringLiteral("WA0304"));
        };
        run.restoreMenus = [main] { main->menus().SetGradeMenus(); };
        run.waitMessage = [main](int job) { main->registry().call(shell::hooks::WaitMessage, job); };
        run.hasReportWindow = [main](bool foreign) {
            return main->registry().has(foreign ? shell::hooks::TaxReportForeign : shell::hooks::TaxReport);
        };
        registerTaxHooks(main->registry(), run);
        main->registry().add(shell::hooks::TaxReport, [m] { openReportWindow(run, *m, false); });
        main->registry().add(shell::hooks::TaxReportForeign, [m] { openReportWindow(run, *m, true); });
        main->registry().add(shell::hooks::Declaration, [m] { openDeclarationWindow(run, *m); });
    });
}

} // namespace wj::tax
