/*
 * Opens the per-user INI store as a new QSettings object that the caller owns.
 */
#include "shell/ui/usersettings.h"

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<QSettings> userSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, u"wj"_s, u"工资管理"_s);
}

} // namespace wj::shell
