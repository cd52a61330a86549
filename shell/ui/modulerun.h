#pragma once

#include "platform/db/suitedatabase.h"
#include "platform/portal/portalservices.h"
#include "platform/portal/ui/suitecalculator.h"
#include "platform/ui/messageservice.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "shell/moduleregistries.h"
#include "shell/portalports.h"
#include "shell/printrun.h"
#include "shell/tempdatabase.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace wj::portal {
class PortalLogin;
}

namespace wj::shell {

class MDIMain;
class ModuleRun;
class TaskCls;

// One loaded module: the login, the account database, the run's temporary
// database, the portal services and the main window, from start-up to log-off.
class ModuleRun
{
public:
    ModuleRun();
    ~ModuleRun();
    ModuleRun(const ModuleRun&) = delete;
    ModuleRun& operator=(const ModuleRun&) = delete;

    // The portal's menu, which mirrors the enabled state of the module's menu items.
    void SetFrmProxy(MenuMirror* portalMenu);
    // Runs the start-up; true when the module is up.
    bool SetCommandLine(const QString& commandLine);
    void CallFunction(const QString& functionId);
    // Unloads the main window and ends the run; false when a window refused to close.
    bool LogOff();
    // The re-login command.
    void ReLogin();

    // What the subsystems registered for this run: migrators, seeders, start-up
    // windows and option-item hooks. The shell's own tables are in it from the start.
    ModuleRegistries& registries() { return m_registries; }
    const ModuleRegistries& registries() const { return m_registries; }

    // What the login decided, for logic; the run state, for windows and menus.
    const Session& session() const { return m_ctx; }
    RunState& state() { return m_ctx; }
    // For the writers of the business date only (its change, the account wizard).
    Session& sessionToRedate() { return m_ctx; }
    // Both as one object, for windows that are handed the pair.
    LoginContext& login() { return m_ctx; }
    Grade& grade() { return m_grade; }
    portal::PortalLogin* portalLogin() { return m_login.get(); }
    portal::PortalServices& services() { return m_services; }
    db::SuiteDatabase& model() { return m_model; }
    RunTempDatabase& temp() { return m_temp; }
    MDIMain* mainWindow() const { return m_main; }
    // The print, margin, layout and locate services; there once the main window exists.
    PrintRun* printRun() const { return m_print.get(); }
    TaskGate* taskGate();
    MenuMirror& menuMirror();
    const PeriodCalendar& calendar() const;

    // Said when the first set-up wizard is left without an account.
    static QString accountNotSetUpText();

    // Status panels 1 to 3 from the login and the open category.
    void showStatusPanels(bool withCategory);
    bool chooserOpen() const { return m_chooserOpen; }

    // Where the temporary database goes (tests), the workstation's name in
    // place of the default "user@host" (the portal's --workstation), and a
    // login object that cannot be made (tests).
    void setTempFolder(const QString& folder) { m_tempFolder = folder; }
    void setWorkstation(const QString& name) { m_workstation = name; }
    void setLoginFactory(std::function<std::unique_ptr<portal::PortalLogin>()> factory)
    {
        m_loginFactory = std::move(factory);
    }

private:
    bool StartUp();
    bool stop(bool exitLogin);
    void wizardCancelled();
    bool loginFromCommand(const QString& commandLine);
    void fillLoginRecord();
    void takeLogin();
    void readLocalCurrency();
    bool openSingleCategory(bool relogin);
    void runChooser();
    void createMainWindow();
    void createPrintRun();
    void unloadRun();
    void message(const QString& text, ui::MessageService::Icon icon, const QString& title, bool systemModal = false);

    ModuleRegistries m_registries;
    // This run's session and state; a new run starts from a fresh one.
    LoginContext m_ctx;
    // The login line as given, password included, until the login has used it.
    QString m_loginLine;
    // The open category, part of the run state.
    Grade& m_grade;
    std::unique_ptr<portal::PortalLogin> m_login;
    std::function<std::unique_ptr<portal::PortalLogin>()> m_loginFactory;
    db::SuiteDatabase m_model;
    RunTempDatabase m_temp;
    QString m_tempFolder;
    QString m_workstation;
    portal::PortalServices m_services;
    MenuMirror* m_proxy = nullptr;
    std::unique_ptr<MenuMirror> m_mirror;
    std::unique_ptr<TaskCls> m_tasks;
    std::unique_ptr<PeriodCalendar> m_calendar;
    std::unique_ptr<Notifier> m_notifier;
    std::unique_ptr<PrintRun> m_print;
    QPointer<MDIMain> m_main;
    portal::SuiteCalculator m_calculator;
    bool m_chooserOpen = false;
};

} // namespace wj::shell
