/*
 * Loads Qt's Chinese base translations into the running application and logs the folder searched
 * when that fails.
 */
#include "shell/ui/qttranslations.h"

#include "platform/core/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

bool installQtTranslations()
{
    // Set only on success, so a later call after a failure tries again, while one after a success
    // installs no second translator.
    static QTranslator* installed = nullptr;
    if (installed)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(u"qtbase_zh_CN"_s, folder) || !QCoreApplication::installTranslator(translator)) {
        qCWarning(lcShell).noquote() << "Qt's Chinese translations not found in" << folder;
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace wj::shell
