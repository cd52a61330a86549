#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace wj::shell {

// The address that 访问主页 opens: the configured one, or the index page of the
// module's help folder when nothing is configured.
QUrl homePageAddress(const QString& configured, const QString& appPath);
// Only web pages and local files are handed to the system: anything else
// (javascript:, a program's own scheme, a relative text) could make the browser
// or another program do something nobody asked for.
bool isOpenableAddress(const QUrl& address);

// Hands the address to the system's browser. False when the address may not be
// opened or the system could not be asked.
using UrlOpener = std::function<bool(const QUrl&)>;
bool openHomePage(const QUrl& address, const UrlOpener& opener);

} // namespace wj::shell
