#pragma once

#include <QSettings>

#include <memory>

namespace wj::shell {

// The operator's own settings of the module (application "工资管理"): window
// placement, the desktop switch, the notebook.
std::unique_ptr<QSettings> userSettings();

} // namespace wj::shell
