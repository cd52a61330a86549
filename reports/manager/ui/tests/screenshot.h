#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace wj::reports::test {

// Saves a window's picture when WJ_SCREENSHOTS names a folder.
inline void screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("WJ_SCREENSHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace wj::reports::test
