#pragma once

#include "setup/options.h"

#include <functional>

class QWidget;

namespace wj::shell {
class WindowRegistry;
}

namespace wj::setup {

struct CategoryEnv;

// Registers the account's settings windows with the main window: person
// categories, additional fields, bank names and the options. env must outlive
// the registry's use.
// portal answers the options' questions to the portal when they open;
// reference runs the portal's rate reference.
void registerSettingsWindows(shell::WindowRegistry& registry, CategoryEnv& env, QWidget* parent = nullptr,
                             std::function<Options::Portal()> portal = {}, Options::Reference reference = {});

} // namespace wj::setup
