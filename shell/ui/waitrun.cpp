/*
 * Ties the wait window and the hourglass to the life of one object: the constructor sets them up,
 * the callback from progress() steps the window, and the destructor takes both away.
 */
#include "shell/ui/waitrun.h"

#include <QApplication>
#include <QWidget>

namespace wj::shell {

WaitRun::WaitRun(QWidget* over, const QString& caption, int from)
    : m_hold(over)
    , m_wait(new frmWait(over ? over->window() : nullptr))
    , m_caption(caption)
    , m_from(from)
{
    m_wait->setModal(false);
    // Over a window the step disables, it shows as a window of its own does.
    m_wait->setEnabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitRun::~WaitRun()
{
    if (m_wait)
        m_wait->EndProgress();
    delete m_wait.data();
    QApplication::restoreOverrideCursor();
}

std::function<void(int, int)> WaitRun::progress()
{
    // The callback holds this, so it must not be called after the WaitRun is gone.
    return [this](int done, int total) {
        if (!m_wait)
            return;
        if (!m_started) {
            // With m_from at 10, a total of 10 shows nothing and 11 opens the window.
            if (total <= m_from)
                return;
            m_wait->StartProgress(total, m_caption);
            m_wait->center();
            m_wait->show();
            m_started = true;
        }
        while (m_wait->value() < done)
            m_wait->StepProgress();
        // User input stays queued, so no click starts other work in the middle of the step.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

} // namespace wj::shell
