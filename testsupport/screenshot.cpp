#include "testsupport/screenshot.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace wj::test {

void screenshot(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("WJ_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!QDir().mkpath(dir) || !window.grab().save(file))
        ADD_FAILURE() << "could not save the picture " << file.toStdString();
}

} // namespace wj::test
