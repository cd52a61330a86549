#pragma once

#include "platform/ui/windowhold.h"
#include "shell/ui/frmwait.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace wj::shell {

// The module's wait window over a long step, modeless, stepped to the logic's
// progress(done, total) and painted at each step; the pointer an hourglass
// meanwhile. It shows once the step reports more than `from` rows in all.
// The window the step runs for stays open until the step ends.
class WaitRun
{
public:
    WaitRun(QWidget* over, const QString& caption, int from = 0);
    ~WaitRun();
    WaitRun(const WaitRun&) = delete;
    WaitRun& operator=(const WaitRun&) = delete;

    std::function<void(int done, int total)> progress();

private:
    ui::WindowHold m_hold;
    // A child of the main window, which a step cannot keep from being deleted.
    QPointer<frmWait> m_wait;
    QString m_caption;
    int m_from = 0;
    bool m_started = false;
};

} // namespace wj::shell
