#pragma once

#include <QString>
#include <QVariant>
#include <functional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {
class MenuStates;
class ModuleRegistries;
class Notifier;
class TaskGate;
struct Grade;
struct LoginContext;
struct PeriodCalendar;
} // namespace wj::shell

namespace wj::setup {

class OperatorDirectory;

// What creating, opening and deleting categories touch around them: the
// account database, the run's login and open category, the main window's menus
// and panels, and a few calls into the portal. Start-up fills it once; tests
// fill what a case needs. Members left empty are passed over.
//
// The account, its year and the operator are the login's as it stands at each
// decision (login->gcAccId, giAccYear, gcOperator): a re-login into another
// year or account changes them under every command, so none is copied here.
struct CategoryEnv
{
    db::SuiteDatabase* db = nullptr;
    // The run's session and state as one: these commands open and close
    // categories, so they write the run state; they only read the session.
    shell::LoginContext* login = nullptr;
    shell::Grade* grade = nullptr;
    shell::Notifier* notifier = nullptr;
    const shell::PeriodCalendar* calendar = nullptr;
    // The run's registries: the seeders of a new category, the option-item hooks.
    // Without them a category gets its calculation state and no seeder's rows.
    const shell::ModuleRegistries* registries = nullptr;

    // The main window's menu states; without them no menu changes.
    shell::MenuStates* menus = nullptr;
    // The portal's task gate; without one every task is allowed.
    shell::TaskGate* tasks = nullptr;

    // PortalLogin.Parameter(number, value).
    std::function<void(int number, const QVariant& value)> portalParameter;
    // RateMultiply of PortalServices.GetCurrency(name).
    std::function<bool(const QString& currencyName)> rateMultiply;
    // PortalServices.UserRights: the operator is the account supervisor.
    std::function<bool()> isAccountMaster;
    // PortalServices.IsAccManager: any user id is the account master or holds 'Admin'.
    std::function<bool(const QString& userId)> isAccManager;
    // The portal's operators, for the rights window; without it the window does not open.
    OperatorDirectory* operators = nullptr;

    // The main window's caption and its status panels 1 to 3.
    std::function<void(const QString& caption)> setMainCaption;
    std::function<void(int panel, const QString& text)> setPanelText;
    // Told once a category is open.
    std::function<void()> categoryOpened;
    // The change of business date, shown modally.
    std::function<void()> changeBusinessDate;
    // After "未建立部门，请先建立部门。": asks whether to set the departments up
    // now and, on yes, runs 部门设置, which keeps the suite's department archive.
    // True when the archive was offered and taken.
    std::function<bool()> offerDepartments;

    // The login's account year (giAccYear); 0 without a login.
    int accountYear() const;
    // Enables or disables a menu item and mirrors it into the portal.
    void setMenu(const QString& name, bool enabled) const;
    bool taskBegin(const QString& functionId) const;
    void taskEnd(const QString& functionId) const;
};

} // namespace wj::setup
