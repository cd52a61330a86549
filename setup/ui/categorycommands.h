#pragma once

#include "shell/notifier.h"
#include "shell/windowregistry.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace wj::db {
class SuiteDatabase;
}

namespace wj::shell {
class ModuleRun;
}

namespace wj::setup {

struct CategoryEnv;

// The windows of the period closing that these commands open, each shown
// modally. The month-end window may end the task the command began, which the
// command ends too; the reversal windows end it themselves (the command only
// when none is registered).
namespace hooks {
inline constexpr shell::Hook<void()> EndOfMonthProcess{u"frmEndOfMonthProcess"};
inline constexpr shell::Hook<void()> ReverseGradeChooser{u"frmSelGrd"};
inline constexpr shell::Hook<void()> ReSettle{u"frmReSettle"};
} // namespace hooks

// Whether another run of the portal, on another computer or on this one, has
// a task running in the account year; empty when the system database could
// not answer. A run is told from ours by its computer and its run tag.
std::optional<bool> otherRunInAccount(db::SuiteDatabase& systemDb, const QString& accId, int year,
                                      const QString& station, const QString& runTag);

// The date from which the suite's subsystem ("GL", "CA") is used at all; invalid
// when it is not used or the system database could not answer.
QDate subsystemStartDate(db::SuiteDatabase& systemDb, const QString& accId, const QString& subsystem);

// Some window, shown or not, carries the caption.
bool windowWithCaptionLoaded(const QString& caption);

// What the commands reach beyond the category environment.
struct CommandSite
{
    // The main window's registry: the category windows' helpers and the
    // windows of the period closing.
    shell::WindowRegistry* registry = nullptr;
    QWidget* parent = nullptr;
    // otherRunInAccount for the login; unset means nobody else is there.
    std::function<std::optional<bool>()> otherRunInAccount;
    // subsystemStartDate for the login; unset means the subsystem is not used.
    std::function<QDate(const QString& subsystem)> subsystemStart;
    // The allocation detail window is loaded; unset asks windowWithCaptionLoaded.
    std::function<bool()> allocationOpen;
};

// The category, month-end and reversal commands of the main window: each
// checks what it needs, in its order, before it opens the window that does
// the work (or, for closing, does it itself).
class CategoryCommands
{
public:
    CategoryCommands(CategoryEnv& env, CommandSite site);

    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuClose_Click();
    void mnuRelease_Click();
    void mnuMonthHandle_Click();
    void mnuReSettle_Click();

    // Puts the six commands into the registry; the object must outlive it.
    void registerWith(shell::WindowRegistry& registry);

private:
    bool allocationOpen() const;
    std::optional<bool> otherRun() const;
    void notify(const QString& text, shell::Notifier::Icon icon, const QString& title) const;
    bool found(const QString& sql, const QVariantList& params) const;
    bool ledgerClosedBefore(const QString& subsystem, const QString& flagTest, int period) const;

    CategoryEnv& m_env;
    CommandSite m_site;
};

// Registers with the run's main window the six commands, the change of
// business date and the accounting calendar; once per main window.
void registerCategoryCommands(shell::ModuleRun& run);

// Puts the account set-up wizard into start-up and has every start-up and
// re-login register the commands above before it shows its first window.
// Wraps the chooser and the single category's hook that are in place, so it
// comes after the category windows are installed.
void installCategoryCommands();

} // namespace wj::setup
