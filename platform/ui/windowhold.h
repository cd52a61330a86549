#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace wj::ui {

// Keeps a window open while something it started is still under way: a step
// that runs or a question it put. While a hold lives, a close of the window,
// or of any window it sits in (its frame, the main window), is refused, and
// whoever asked for the close sees the refusal (close() returns false), as a
// window that refuses itself. Holds nest. A window deleted outright is not
// held back: code that goes on with a window after a prompt checks a guarded
// pointer.
class WindowHold
{
public:
    explicit WindowHold(QWidget* window);
    ~WindowHold();
    WindowHold(const WindowHold&) = delete;
    WindowHold& operator=(const WindowHold&) = delete;

    // What a prompt holds is what it blocks: the window it is modal to or,
    // modal to the whole application (no window), every window there is. No
    // close is refused for the latter (none can be asked for through it), but
    // nothing is torn down under it either (busy).
    static WindowHold ofPrompt(QWidget* modalTo);

    // The window, or one inside it, is held.
    static bool held(const QWidget* window);
    // The window must not be torn down now: it, or one inside it, is held, or
    // a prompt holds the application. A prompt's loop would return into it.
    static bool busy(const QWidget* window);

private:
    struct Application
    {
    };
    explicit WindowHold(Application);

    QPointer<QWidget> m_window;
    bool m_application = false;
};

// Closes the windows one after the other, as their close boxes would, and
// tells whether every one went; the first that stays stops the others, and
// those closed before it stay closed. Nothing is closed while `owner` is busy
// (the prompt that keeps it so comes to the front instead), and a window that
// is still up after its close() answered true counts as refusing: Qt answers
// true at once, with no close event, for a window already inside its own close.
bool closeWindows(const QWidget* owner, const QList<QPointer<QWidget>>& windows);

// True, with the prompt or step that keeps `window` busy brought to the front,
// when it is busy: a command that would end or change what lies under that
// prompt is refused.
bool refuseWhileBusy(const QWidget* window);

// A dialog a step makes, shows and ends with, parented to a window that may be
// deleted while the dialog is up (a window deletes its children): on the stack
// it would be freed twice. The step keeps a guarded pointer and deletes only
// what is still there.
template <class Dialog>
class StepDialog
{
public:
    template <class... Args>
    explicit StepDialog(Args&&... args)
        : m_dialog(new Dialog(std::forward<Args>(args)...))
    {
    }
    ~StepDialog() { delete m_dialog.data(); }
    StepDialog(const StepDialog&) = delete;
    StepDialog& operator=(const StepDialog&) = delete;

    // Null once the dialog went with its window.
    Dialog* get() const { return m_dialog.data(); }
    Dialog* operator->() const { return m_dialog.data(); }
    Dialog& operator*() const { return *m_dialog; }
    explicit operator bool() const { return !m_dialog.isNull(); }

private:
    QPointer<Dialog> m_dialog;
};

} // namespace wj::ui
