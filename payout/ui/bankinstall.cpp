/*
 * Connects the bank payout window to the main window's hook registry. Once a main window is ready,
 * two hooks are registered that share one state object: the first collects the grade, period,
 * rights and services from the module run and opens the window, the second passes a request for
 * the format dialog to that window. The window gets its dialogs as callbacks, so it need not know
 * how they are built.
 */
#include "payout/ui/bankinstall.h"

#include "payout/bankstore.h"
#include "platform/core/allowlist.h"
#include "payout/ui/frmbankset.h"
#include "payout/ui/frmfileset.h"
#include "shell/grade.h"
#include "shell/lookups.h"
#include "payout/ui/frmyhmain_q.h"
#include "platform/ui/messageservice.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/modulerun.h"
#include "shell/windowregistry.h"

#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace wj::payout {

namespace {

// Held jointly by both hooks, so the store lives as long as either is registered. The window
// pointer clears itself when the window is destroyed.
struct BankRun
{
    shell::ModuleRun* run = nullptr;
    std::unique_ptr<BankStore> store;
    QPointer<frmyhmain_q> window;
};

// Without a rights hook nothing is restricted; a hook that gives no answer means no rights at all.
// The flag chooses between departments (true) and pay items (false).
shell::AuthList rightsOf(const shell::WindowRegistry& registry, bool departments)
{
    if (!registry.has(shell::hooks::GetAuthList))
        return shell::AuthList::all();
    return registry.call(shell::hooks::GetAuthList, departments).value_or(shell::AuthList::none());
}

} // namespace

void registerBankHooks(shell::WindowRegistry& registry, shell::ModuleRun& run)
{
    auto b = std::make_shared<BankRun>();
    b->run = &run;
    b->store = std::make_unique<BankStore>(run.model());
    shell::WindowRegistry* r = &registry;
    registry.add(shell::hooks::BankPayout, [b, r]() -> bool {
        shell::ModuleRun& m = *b->run;
        frmyhmain_q::Services s;
        s.store = b->store.get();
        s.context.grade = m.grade().cWjGradeNum;
        s.context.gradeName = m.grade().cWjGradeName;
        s.context.year = m.login().giBizYear;
        s.context.month = m.login().giMonth;
        s.context.accYear = m.login().giAccYear;
        s.context.departments = rightsOf(*r, true);
        s.context.items = rightsOf(*r, false);
        s.login = &m.login();
        s.main = m.mainWindow();
        s.tasks = m.taskGate();
        s.print = m.printRun();
        s.configFolder = systemConfigFolder();
        s.account = m.login().gcAccId;
        s.loginDate = m.login().bizDate();
        // Capturing m by reference refers to the ModuleRun itself, not to the local name, so the
        // callback still works after the hook has returned, provided the run outlives the window.
        s.showFormat = [&m](frmyhmain_q& w) {
            frmbankset::Services f;
            f.store = &w.store();
            f.grade = w.services().context.grade;
            f.psnLen = m.grade().iPsn_len;
            f.noBankFormat = w.gbNoBankFormat();
            f.today = QDate::currentDate();
            f.items = w.services().context.items;
            f.itemSize = [&m](const QString& name) -> std::optional<ItemSize> {
                const shell::ItemInfo info = shell::GetItemInfo(m.model(), name);
                // An item id of 0 means the name was not found, and the dialog then gets no size
                // instead of a length of zero.
                if (info.iItemId == 0)
                    return std::nullopt;
                return ItemSize{info.iLength, info.iDecimal};
            };
            frmbankset dialog(std::move(f), m.mainWindow());
            dialog.load();
            // The window reloads only after the dialog was accepted; a cancelled one leaves it as
            // it is.
            if (ui::MessageService::current().exec(dialog) == QDialog::Accepted)
                w.Wj_DF();
        };
        s.showMethod = [main = m.mainWindow()](frmyhmain_q& w) {
            frmfileset dialog(w.store(), w.services().context.grade, main);
            if (dialog.load() && ui::MessageService::current().exec(dialog) == QDialog::Accepted)
                w.Wj_DF();
        };
        auto* window = new frmyhmain_q(std::move(s));
        // Loading comes before showing, and also before gbNoBankFormat is read for the hook's
        // result.
        window->Wj_DF();
        b->window = window;
        m.mainWindow()->showChildWindow(window);
        return window->gbNoBankFormat();
    });
    registry.add(shell::hooks::BankFormat, [b] {
        // Before the first opening, or after the window is gone, the request does nothing.
        if (b->window)
            b->window->BBankset();
    });
}

void installBankWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(QStringLiteral("bank files"), [](shell::ModuleRun& run) {
        registerBankHooks(run.mainWindow()->registry(), run);
    });
}

} // namespace wj::payout
