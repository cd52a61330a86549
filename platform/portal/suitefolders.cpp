/*
 * Keeps the RES folder in the user's INI settings, where both functions must use the same
 * organization, application and key to meet.
 */
#include "platform/portal/suitefolders.h"

#include "platform/portal/serverlocation.h"

#include <QDir>
#include <QSettings>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kApplication = u"portal"_s;
const QString kKey = u"Folders/Res"_s;

} // namespace

QString resFolder()
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, u"wj"_s, kApplication);
    const QString configured = settings.value(kKey).toString();
    // An empty value counts as unset, so setResFolder() with an empty string brings back the
    // default folder.
    if (!configured.isEmpty())
        return configured;
    return QDir(ServerLocation::defaultDataFolder()).filePath(u"RES"_s);
}

void setResFolder(const QString& folder)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, u"wj"_s, kApplication);
    settings.setValue(kKey, folder);
}

} // namespace wj::portal
