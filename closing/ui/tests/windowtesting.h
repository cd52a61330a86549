#pragma once

// What the closing's window tests share: a picture of a window for a look by
// eye, and a task gate that notes what it was asked.

#include "shell/portalports.h"

#include <QDir>
#include <QStringList>
#include <QWidget>

namespace wj::closing::test {

// Saves a window's picture when WJ_SCREENSHOT_DIR names a folder.
inline void shoot(QWidget& window, const QString& name)
{
    const QString dir = qEnvironmentVariable("WJ_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    window.show();
    window.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

struct Tasks : shell::TaskGate
{
    bool TaskBegin(const QString& id) override
    {
        log << QStringLiteral("begin ") + id;
        return true;
    }
    bool TaskEnd(const QString& id) override
    {
        log << QStringLiteral("end ") + id;
        return true;
    }
    bool HasRight(const QString&) override { return true; }
    QStringList log;
};

} // namespace wj::closing::test
