#pragma once

class QWidget;

namespace wj::shell {
class WindowRegistry;
}

namespace wj::setup {

struct CategoryEnv;

// The category windows as the start-up and the category commands show them, modally.
// The chooser; true when it closed with a category open.
bool showChooser(CategoryEnv& env, QWidget* parent = nullptr);
// The new-category wizard; true when it created a category.
bool showNewGrade(CategoryEnv& env, QWidget* parent = nullptr);
// The open (mode 1) or delete (mode 0) dialog.
void showOpenOrDelete(CategoryEnv& env, int mode, QWidget* parent = nullptr);

// Gives the single category every department of the archive; a failure keeps the
// old ones and is told with its reason (error icon).
void refillSingleGradeDepts(CategoryEnv& env);

// Registers with the main window what its commands need of the category set-up: the
// category's department dialog, the single category's departments and the
// month's calculation checks. env must outlive the registry's use.
void registerCategoryWindows(shell::WindowRegistry& registry, CategoryEnv& env, QWidget* parent = nullptr);

} // namespace wj::setup
