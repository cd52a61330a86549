#pragma once

#include "shell/ui/frmwait.h"

#include <QString>

#include <functional>

class QWidget;

namespace wj::shell {

// The module's wait window over a long step, modeless, stepped to the logic's
// progress(done, total) and painted at each step; the pointer an hourglass
// meanwhile. It shows once the step reports more than `from` rows in all.
class WaitRun
{
public:
    WaitRun(QWidget* over, const QString& caption, int from = 0);
    ~WaitRun();
    WaitRun(const WaitRun&) = delete;
    WaitRun& operator=(const WaitRun&) = delete;

    std::function<void(int done, int total)> progress();

private:
    frmWait m_wait;
    QString m_caption;
    int m_from = 0;
    bool m_started = false;
};

} // namespace wj::shell
