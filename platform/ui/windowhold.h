#pragma once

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

    // The window, or one inside it, is held.
    static bool held(const QWidget* window);

private:
    QPointer<QWidget> m_window;
};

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
