#include "testsupport/screenshot.h"

#include <QDir>
#include <QWidget>

namespace wj::test {

void screenshot(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("WJ_SCREENSHOTS");
    if (!dir.isEmpty())
        window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace wj::test
