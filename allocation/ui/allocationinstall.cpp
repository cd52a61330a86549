/*
 * Connects the allocation windows to the rest of the program when the main window is ready.
 * makeAllocationSite fills one shared AllocationSite with pointers into the module run and with
 * functions that wrap the portal services, the voucher making and the windows.
 * registerAllocationHooks then offers the site's dialogs and questions to other modules through
 * the window registry. The hooks hold the site by shared pointer and so keep it alive, while the
 * site refers to the run, the login and the registry by raw pointer, so these must outlive it.
 */
#include "allocation/ui/allocationinstall.h"

#include "allocation/ui/allocationsite.h"
#include "allocation/ui/frmaddftname.h"
#include "allocation/ui/frmaft_dj.h"
#include "allocation/ui/frmaft_q.h"
#include "allocation/ui/frmpzsearch.h"
#include "allocation/ui/frmwjsumcfg.h"
#include "platform/core/log.h"
#include "platform/portal/portallogin.h"
#include "platform/portal/ui/subjectpicker.h"
#include "platform/ui/messageservice.h"
#include "platform/ui/voucherdialog.h"
#include "platform/voucher/voucherservice.h"
#include "shell/grade.h"
#include "shell/session.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QMdiSubWindow>

namespace wj::allocation {

using namespace Qt::Literals::StringLiterals;

namespace {

// Owns the store the site points to.
struct OwnedSite : AllocationSite
{
    explicit OwnedSite(db::SuiteDatabase& db)
        : ownStore(db)
    {
        // Set in the body, once ownStore has been built. The pointer leads into this same object,
        // so a copied OwnedSite would still point to the store of the one it was copied from.
        store = &ownStore;
    }
    AllocationStore ownStore;
};

} // namespace

// Stores a function that makes vouchers from a hand-over. It keeps the addresses of site and
// login, so both must stay in place as long as it can be called; main may be null.
void setVoucherMaking(AllocationSite& site, shell::LoginContext& login, shell::MDIMain* main)
{
    AllocationSite* s = &site;
    shell::LoginContext* l = &login;
    site.makeVouchers = [s, l, main](const VoucherHandOver& h) -> std::optional<int> {
        // Done before each making, so that voucherRun carries the present identity of the run.
        if (s->identifyRun)
            s->identifyRun(s->voucherRun);
        // The context is filled at each call, not when the function is installed, so a change of
        // category, month or operator since then is taken into account.
        MakingContext c;
        c.grade = s->grade->cWjGradeNum;
        c.accYear = l->giAccYear;
        c.businessMonth = l->giMonth;
        c.lastMonth = s->grade->iLastMonth;
        c.period = l->giPeriod;
        // The business date may lie in another period than the login's, so its period is worked
        // out apart; without a calendar the login's period stands in.
        c.datePeriod = s->calendar ? s->calendar->periodOfDate(l->bizDate()) : l->giPeriod;
        c.businessDate = l->bizDate();
        c.operatorName = l->gcOperator;
        c.money = s->grade->cMoney;
        c.localCurrency = l->gcLocalCurName;
        c.mainCaption = main ? main->windowTitle() : ui::MessageService::defaultTitle();
        VoucherMaking::Hooks hooks;
        // The rate comes from a hook in the main window's registry, so without a main window
        // loadRate stays unset. If the hook gives no answer, a default Decimal is returned.
        if (main) {
            shell::WindowRegistry* registry = &main->registry();
            hooks.loadRate = [registry] {
                return registry->call(shell::hooks::LoadExchangeRate).value_or(money::Decimal());
            };
        }
        hooks.showVouchers = [main](voucher::VoucherService& service) {
            ui::VoucherDialog dialog(service, main);
            ui::MessageService::current().exec(dialog);
        };
        shell::MessageServiceNotifier notifier;
        VoucherMaking making(*s->store, c, s->voucherRun, notifier, hooks);
        making.make(h);
        return making.lastWritten();
    };
}

std::shared_ptr<AllocationSite> makeAllocationSite(shell::ModuleRun& run)
{
    // Held as shared_ptr<AllocationSite>, the object is still destroyed as an OwnedSite, store
    // included, because make_shared remembers the type it created.
    auto site = std::make_shared<OwnedSite>(run.model());
    site->login = &run.login();
    site->grade = &run.grade();
    site->calendar = &run.calendar();
    site->main = run.mainWindow();
    site->tasks = run.taskGate();
    site->print = run.printRun();
    // The path is read from the session at each use, so a later change is seen.
    site->appPath = [session = &run.session()] { return session->gcAppPath; };
    shell::MDIMain* main = run.mainWindow();
    site->restoreMenus = [main] {
        if (main)
            main->menus().SetGradeMenus();
    };
    portal::PortalServices* services = &run.services();
    AllocationStore* store = site->store;
    site->subjects.subjectName = [services](const QString& text) { return services->SubjectName(text, 2); };
    site->subjects.isEndSubject = [services](const QString& code) { return services->IsEndSubject(code, 29); };
    // If the store cannot answer, the subject counts as controlled, the stricter of the two
    // answers.
    site->subjects.isControlled = [store](const QString& code) {
        return answerOr(store->isControlledSubject(code), true, lcAllocation(), u"controlled subject"_s);
    };
    site->subjectRef = [services](const QString& value, QWidget* parent) {
        return portal::ShowSubjectRef(*services, value, parent);
    };
    site->voucherClaim.lock = [services](const suite::VoucherNumber& n) {
        return services->LockVoucher(n.period, n.sign, n.number, u"WA04023"_s);
    };
    site->voucherClaim.unlock = [services](const suite::VoucherNumber& n) {
        services->UnlockVoucher(n.period, n.sign, n.number);
    };
    site->voucherClaim.refusal = [services] { return services->ErrText(); };
    // An unknown currency gives nullopt, which keeps it apart from a rate. The rate is asked for
    // under the name the portal found, not under the text passed in.
    site->portalRate = [services](const QString& currency, int month) -> std::optional<money::Decimal> {
        const portal::PortalCurrency found = services->GetCurrency(currency);
        if (!found.found)
            return std::nullopt;
        return money::Decimal::fromDouble(services->ExchangeRate(found.CurName, 2, month));
    };
    // Without a portal login identifyRun stays empty, and makeVouchers tests for that before
    // calling it.
    portal::PortalLogin* portalLogin = run.portalLogin();
    // This run as the pending links name it; read at each use, for a login may change.
    if (portalLogin)
        site->identifyRun = [portalLogin](VoucherRunState& state) {
            state.self = {portalLogin->RunId(), portalLogin->workstation(), QCoreApplication::applicationPid(),
                          portalLogin->RunStarted()};
            state.isLive = [portalLogin](const QString& id) { return portalLogin->RunIsLive(id); };
        };
    setVoucherMaking(*site, run.login(), main);
    // The functions below capture a raw pointer because they are stored in the site itself; a
    // shared pointer would make the site own itself and never be freed.
    AllocationSite* s = site.get();
    // Over the allocation dialog that opens it.
    site->showTypeList = [s] {
        QWidget* owner = QApplication::activeModalWidget();
        return showTypeList(*s, owner ? owner : s->main);
    };
    site->showComposition = [s](TypeWizardState& state, const AllocationTypeList& list, QWidget* parent) {
        return showComposition(*s, state, list, parent);
    };
    site->showSourceDocument = [s](const QueryVoucher& v, int month, QWidget* parent) {
        showSourceDocument(*s, v, month, parent);
    };
    // Without a main window there is no place for an MDI child, and showDetail stays empty.
    if (main)
        site->showDetail = [main](FrmaFT_q* window) { main->showChildWindow(window); };
    return site;
}

// Fills in the rights and the month check only where the site has none, so functions set by the
// caller beforehand are kept.
void registerAllocationHooks(shell::WindowRegistry& registry, std::shared_ptr<AllocationSite> site)
{
    shell::WindowRegistry* r = &registry;
    // Without the rights hook the operator sees no pay data, as in payroll and tax.
    if (!site->rights)
        site->rights = [r](bool departments) {
            return r->call(shell::hooks::GetAuthList, departments).value_or(shell::AuthList::none());
        };
    // With no answer from the hook the month counts as vouched.
    if (!site->monthVouched)
        site->monthVouched = [r] { return r->call(shell::hooks::MonthVouched).value_or(true); };
    registry.add(shell::hooks::Allocation, [site] { showAllocationDialog(*site, false); });
    registry.add(shell::hooks::VoucherQuery, [site] {
        // The dialog lives on the stack, so exec must not return before it is closed; the hook's
        // caller waits until then.
        frmPZSearch window(*site, site->main);
        ui::MessageService::current().exec(window);
    });
    registry.add(shell::hooks::AllocationDetailLoaded, [site] { return !site->detail.isNull(); });
    registry.add(shell::hooks::MonthHasVouchers, [site](const QString& grade, int month) {
        // Rows of a dead voucher run are no vouchers.
        site->cleanUpVouchers();
        // A month whose vouchers cannot be looked for counts as having some.
        return answerOr(site->store->monthHasVouchers(grade, month), true, lcAllocation(),
                        u"looking for the month's vouchers"_s);
    });
}

// Registration waits for the main window because the registry belongs to it and is dereferenced
// without a test. The site made here lives on through the hooks that captured it.
void installAllocationWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(u"allocation"_s, [](shell::ModuleRun& run) {
        registerAllocationHooks(run.mainWindow()->registry(), makeAllocationSite(run));
    });
}

} // namespace wj::allocation
