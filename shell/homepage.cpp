/*
 * Picks the home page address, checks it and passes it to a caller-supplied opener; a malformed
 * configured text becomes an invalid QUrl, which the check refuses.
 */
#include "shell/homepage.h"

#include <QDir>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

QUrl homePageAddress(const QString& configured, const QString& appPath)
{
    const QString text = configured.trimmed();
    if (!text.isEmpty())
        return QUrl(text, QUrl::StrictMode);
    if (appPath.isEmpty())
        return {};
    return QUrl::fromLocalFile(QDir(appPath).absoluteFilePath(u"help/index.html"_s));
}

bool isOpenableAddress(const QUrl& address)
{
    if (!address.isValid() || address.isRelative())
        return false;
    const QString scheme = address.scheme().toLower();
    if (scheme == u"file"_s)
        return address.isLocalFile() && !address.toLocalFile().isEmpty();
    return (scheme == u"http"_s || scheme == u"https"_s) && !address.host().isEmpty();
}

// The tests run in this order so that a refused address never reaches the opener, and an empty
// opener gives false instead of throwing std::bad_function_call.
bool openHomePage(const QUrl& address, const UrlOpener& opener)
{
    return isOpenableAddress(address) && opener && opener(address);
}

} // namespace wj::shell
