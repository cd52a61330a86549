#pragma once

#include "shell/notifier.h"
#include "shell/windowregistry.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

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

// The month-end closes the business month only right after the category's
// last closed month, or, while it has closed none, in its start period.
bool monthFollowsLastClosed(int lastMonth, int startPeriod, int month);
// Why the business month may not be closed yet.
QString monthAheadOfClosingText();

// Why a command did not go ahead, as the main window says it.
struct Refusal
{
    QString text;
    shell::Notifier::Icon icon = shell::Notifier::Icon::Information;
    QString title;
};
using CommandOutcome = std::optional<Refusal>;

// What the commands reach beyond the category environment.
struct CommandSite
{
    // The main window's registry: the windows of the period closing, the
    // payroll-table list and whether the allocation detail window is loaded.
    shell::WindowRegistry* registry = nullptr;
    // Whether another run works in the account year; empty when that could not
    // be told. Unset means nobody else is there.
    std::function<std::optional<bool>()> otherRunInAccount;
    // The workstation of that other run, for the refusal; empty when unknown.
    std::function<QString()> otherRunStation;
    // The date from which the suite's subsystem is used; unset means it is not used.
    std::function<QDate(const QString& subsystem)> subsystemStart;
    // The new-category wizard and the open (mode 1) or delete (mode 0) dialog, modal.
    std::function<void()> showNewCategory;
    std::function<void(int mode)> showOpenOrDelete;
};

// The category, month-end and reversal commands of the main window: each
// checks what it needs, in its order, before it opens the window that does
// the work (or, for closing, does it itself). A command that stops says why as
// its outcome; one that stops without a word, or goes ahead, returns none.
class CategoryCommands
{
public:
    CategoryCommands(CategoryEnv& env, CommandSite site);

    CommandOutcome newCategory();
    CommandOutcome openCategory();
    CommandOutcome closeCategory();
    CommandOutcome deleteCategory();
    CommandOutcome monthEnd();
    CommandOutcome reverseMonthEnd();

private:
    bool allocationDetailLoaded() const;
    std::optional<bool> otherRun() const;

    CategoryEnv& m_env;
    CommandSite m_site;
};

} // namespace wj::setup
