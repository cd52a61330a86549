/*
 * Grabs the widget into a PNG below the WJ_SCREENSHOTS folder, which is created when missing; a
 * failure is non-fatal, so the test goes on.
 */
#include "testsupport/screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace wj::test {

void screenshot(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("WJ_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    // Pictures taken on an X server lie beside the offscreen ones.
    const QString platform = QGuiApplication::platformName();
    // On xcb a picture named main becomes main-xcb.png; offscreen it stays main.png.
    const QString suffix = platform == QStringLiteral("offscreen") ? QString() : QStringLiteral("-") + platform;
    const QString file = QDir(dir).filePath(name + suffix + QStringLiteral(".png"));
    if (!QDir().mkpath(dir) || !window.grab().save(file))
        ADD_FAILURE() << "could not save the picture " << file.toStdString();
}

} // namespace wj::test
