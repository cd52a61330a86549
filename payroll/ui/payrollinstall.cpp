#include "payroll/ui/payrollinstall.h"

#include "items/historychooser.h"
#include "items/historyconnection.h"
#include "items/ui/frmxths.h"
#include "payroll/monthgate.h"
#include "payroll/pageedit.h"
#include "payroll/ui/frmdatainput.h"
#include "payroll/ui/frmmainwjbd_c.h"
#include "platform/ui/messageservice.h"
#include "platform/core/log.h"
#include "platform/ui/statusbar.h"
#include "platform/portal/portallogin.h"
#include "shell/ui/mdimain.h"
#include "shell/ui/messagenotifier.h"
#include "shell/ui/modulerun.h"
#include "shell/ui/taskcls.h"
#include "shell/windowregistry.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>

#include <memory>

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// The operator's data rights in the open category, taken once when the window
// opens. The module always registers the rights service; a run without it (a
// test of the window alone) has no rights to apply.
ChangeWindowRights operatorRights(shell::ModuleRun& run)
{
    const shell::WindowRegistry& registry = run.mainWindow()->registry();
    if (!registry.has(shell::hooks::GetAuthList))
        return ChangeWindowRights::everything();
    const shell::AuthList items =
        registry.call(shell::hooks::GetAuthList, false).value_or(shell::AuthList::none());
    const shell::AuthList depts = registry.call(shell::hooks::GetAuthList, true).value_or(shell::AuthList::none());
    return ChangeWindowRights::of(depts, items);
}

} // namespace

void registerMonthGuards(shell::WindowRegistry& registry, shell::ModuleRun& run)
{
    shell::ModuleRun* r = &run;
    // The open category's business month as the menu command finds it now.
    const auto month = [r] {
        return shell::MonthScope{r->grade().cWjGradeNum, r->login().giMonth, r->login().giAccYear};
    };
    registry.add(shell::hooks::MonthVouched, [r, month] {
        shell::MessageServiceNotifier notifier;
        return monthVouched(r->model(), month(), notifier);
    });
    // Only the calculation's warning: the commands that ask go on whatever it says.
    registry.add(shell::hooks::CheckCalcDone, [r, month] {
        shell::MessageServiceNotifier notifier;
        return monthCalculated(r->model(), month(), notifier);
    });
    // A setting changed while no category was open took no mark the clerk
    // heard of: the month opened says what its gate wants, on one line.
    registry.add(shell::hooks::CategoryOpened, [r, month] {
        const Result<MonthVerdict> verdict = monthVerdict(r->model(), month());
        if (!verdict.ok()) {
            logged(lcPayroll(), verdict.error(), u"the month of the category opened"_s);
            return;
        }
        if (*verdict != MonthVerdict::Vouched)
            ui::tellInStatusBar(r->mainWindow(),
                                monthRefusalText(*verdict).remove(QRegularExpression(u"\\s+"_s)));
    });
}

void installPayrollWindows(shell::ModuleRegistries& registries)
{
    registries.startUp().whenMainWindowReady(QStringLiteral("payroll"), [](shell::ModuleRun& run) {
        shell::ModuleRun* r = &run;
        auto open = std::make_shared<QPointer<frmMainWjBD_c>>();
        run.mainWindow()->registry().add(shell::hooks::PayrollChange, [r, open] {
            frmMainWjBD_c::Services s;
            s.db = &r->model();
            s.grade = &r->grade();
            s.login = &r->login();
            s.main = r->mainWindow();
            s.tasks = r->taskGate();
            s.rights = operatorRights(*r);
            s.retry = [](db::ErrorClass cls, const QString& reason) {
                return shell::retryOnLock()(cls, reason) != shell::LockDecision::GiveUp;
            };
            // The tax subsystem registers the month's rule and the rate dialog.
            const shell::WindowRegistry* registry = &r->mainWindow()->registry();
            if (registry->has(shell::hooks::TaxRuleOfMonth))
                s.taxRule = [registry] {
                    return registry->call(shell::hooks::TaxRuleOfMonth).value_or(shell::MonthTaxRule{});
                };
            if (registry->has(shell::hooks::ShowExchangeRate))
                s.showRateDialog = [registry] { registry->call(shell::hooks::ShowExchangeRate); };
            // Function locks are the portal's named locks; a refusal keeps its words.
            if (portal::PortalLogin* login = r->portalLogin()) {
                s.takeLock = [login](const QString& name) -> Status {
                    if (login->Task(portal::PortalLogin::TaskBegin, name))
                        return {};
                    return Error{ErrorKind::Refused, login->ErrText(), {}};
                };
                s.releaseLock = [login](const QString& name) { login->Task(portal::PortalLogin::TaskEnd, name); };
                s.openHistory = items::historyOpener(*login);
                // "函 数": the historical-data window over a connection of its own,
                // released when it closes; its call, empty when cancelled.
                s.functionWizard = [login, r] {
                    items::HistoryConnection connection(*login);
                    items::HistoryChooser chooser(*login, connection, r->login().bizDate());
                    QPlainTextEdit call;
                    items::FrmXTHS wizard(chooser, &call, QApplication::activeWindow());
                    wizard.load();
                    if (QWidget* owner = QApplication::activeWindow())
                        wizard.placeBelow(*owner);
                    if (ui::MessageService::current().exec(wizard) != QDialog::Accepted)
                        return QString();
                    return call.toPlainText();
                };
            }
            s.print = r->printRun();
            shell::MDIMain* main = r->mainWindow();
            s.mainClosing = [main] { return main->unloading(); };
            auto* window = new frmMainWjBD_c(std::move(s));
            if (!window->load()) {
                delete window;
                return;
            }
            r->mainWindow()->showChildWindow(window);
            *open = window;
        });
        run.mainWindow()->registry().add(shell::hooks::PageEdit, [open](const shell::PageEditRequest& request) {
            return *open && (*open)->ShowPageEdit(request.currentRow);
        });
        // The person card's page: that person alone, read-only, without the change window.
        run.mainWindow()->registry().add(shell::hooks::PersonPageEdit, [r](const shell::PersonPageEditRequest& request) {
            ChangeWindowData data(r->model(), ChangeWindowContext::of(r->grade(), r->login()));
            // The page simply does not open; the reason goes to the log.
            if (const Status opened = data.OpenWindowData(); !opened.ok()) {
                qCWarning(lcPayroll).noquote() << "person's page: payroll data not read:" << opened.error().text();
                return;
            }
            ChangeWindowRights rights = ChangeWindowRights::everything();
            if (!request.fieldItem.isAll()) {
                rights.allItems = false;
                for (int id : request.fieldItem.ids())
                    rights.items.insert(id);
            }
            PageEdit edit(r->model(), data.context(), data.items(), rights, 1);
            if (!edit.load(request.number, request.name)) {
                ui::MessageService::current().message(u"没有可编辑的人员！"_s, ui::MessageService::Icon::Information);
                return;
            }
            frmDataInput dialog(edit, r->grade().cWjGradeName, {}, {}, 1, r->mainWindow());
            ui::MessageService::current().exec(dialog);
        });
        run.mainWindow()->registry().add(shell::hooks::PayrollMonthWritten, [open](const QString& category, int month) {
            if (*open)
                (*open)->monthWrittenElsewhere(category, month);
        });
        run.mainWindow()->registry().add(shell::hooks::PayrollChangeMenuState, [open](bool state) {
            if (*open)
                (*open)->bMnuState = state;
        });
        registerMonthGuards(run.mainWindow()->registry(), run);
    });
}

} // namespace wj::payroll
