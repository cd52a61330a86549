#pragma once

// What the closing's window tests share: a picture of a window for a look by
// eye, and a task gate that notes what it was asked.

#include "shell/portalports.h"
#include "testsupport/screenshot.h"

#include <QStringList>
#include <QWidget>

namespace wj::closing::test {

// The shared picture, of the window shown first so that it is laid out as
// on screen; only when pictures are asked for.
inline void shoot(QWidget& window, const QString& name)
{
    if (qEnvironmentVariableIsEmpty("WJ_SCREENSHOTS"))
        return;
    window.show();
    wj::test::screenshot(window, name);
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
