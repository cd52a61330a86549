#include "platform/ui/windowhold.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>

namespace wj::ui {

namespace {

// One application-wide filter, set up at the first hold: closes reach a window
// by many roads (its own 退出, the frame's close box, the main window's
// unload, a re-login closing every window), and all of them send it a close.
class CloseRefusal final : public QObject
{
public:
    using QObject::QObject;

    struct Entry
    {
        int count = 0;
        QMetaObject::Connection gone;
    };
    // A window deleted under its hold leaves at once: held() walks the live ancestry only.
    QHash<const QWidget*, Entry> holds;
    // Prompts modal to the whole application.
    int application = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType())
            return false;
        if (!WindowHold::held(static_cast<QWidget*>(watched)))
            return false;
        event->ignore();
        return true;
    }
};

QPointer<CloseRefusal> g_refusal;

CloseRefusal* refusal(bool create)
{
    if (!g_refusal && create && QCoreApplication::instance()) {
        g_refusal = new CloseRefusal(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(g_refusal);
    }
    return g_refusal;
}

} // namespace

WindowHold::WindowHold(QWidget* window)
    : m_window(window)
{
    CloseRefusal* r = window ? refusal(true) : nullptr;
    if (!r)
        return;
    CloseRefusal::Entry& entry = r->holds[window];
    if (entry.count++ == 0)
        entry.gone = QObject::connect(window, &QObject::destroyed, r, [r, window] { r->holds.remove(window); });
}

WindowHold::WindowHold(Application)
    : m_application(true)
{
    if (CloseRefusal* r = refusal(true))
        ++r->application;
    else
        m_application = false;
}

WindowHold WindowHold::ofPrompt(QWidget* modalTo)
{
    if (modalTo)
        return WindowHold(modalTo);
    return WindowHold(Application{});
}

WindowHold::~WindowHold()
{
    CloseRefusal* r = refusal(false);
    if (m_application && r)
        --r->application;
    if (!m_window || !r)
        return;
    const auto it = r->holds.find(m_window.data());
    if (it != r->holds.end() && --it->count <= 0) {
        QObject::disconnect(it->gone);
        r->holds.erase(it);
    }
}

bool WindowHold::held(const QWidget* window)
{
    const CloseRefusal* r = refusal(false);
    if (!r || !window)
        return false;
    for (auto it = r->holds.cbegin(); it != r->holds.cend(); ++it) {
        for (const QWidget* w = it.key(); w; w = w->parentWidget()) {
            if (w == window)
                return true;
        }
    }
    return false;
}

bool WindowHold::busy(const QWidget* window)
{
    const CloseRefusal* r = refusal(false);
    return r && (r->application > 0 || held(window));
}

bool refuseWhileBusy(const QWidget* window)
{
    if (!WindowHold::busy(window))
        return false;
    if (QWidget* prompt = QApplication::activeModalWidget()) {
        prompt->raise();
        prompt->activateWindow();
    }
    return true;
}

bool closeWindows(const QWidget* owner, const QList<QPointer<QWidget>>& windows)
{
    if (refuseWhileBusy(owner))
        return false;
    for (const QPointer<QWidget>& w : windows) {
        if (!w)
            continue;
        const bool shown = !w->isHidden();
        if (!w->close() || (w && shown && !w->isHidden()))
            return false;
    }
    return true;
}

} // namespace wj::ui
