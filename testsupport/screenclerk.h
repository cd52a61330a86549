#pragma once

#include "platform/ui/messageservice.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QMessageBox;
class QWidget;

namespace wj::test {

// The clerk at the screen the test runs on, while it lives: the program's own
// message service (the scripted one, if any, steps aside) puts every message
// box on the screen, and each box, once up, is answered with Return alone.
//
// On an X server the window manager decides which window gets the keyboard:
// the clerk waits for the box to become the active window, then presses
// Return on the X server's keyboard (XTest), whose key goes to whichever window
// has the input focus, and clicks with its pointer. Offscreen, every window
// shown is active, the key goes to Qt's focus widget and a click to the widget.
//
// A box that never gets the keyboard, or that the key leaves up, is closed by
// the clerk after a wait so that the run goes on; the test reads its text in
// unanswered().
class ScreenClerk final : public QObject
{
public:
    ScreenClerk();
    ~ScreenClerk() override;
    ScreenClerk(const ScreenClerk&) = delete;
    ScreenClerk& operator=(const ScreenClerk&) = delete;

    // A left click on the middle of the widget. On an X server the click
    // arrives as the clerk's does, later: waitForBoxes() waits for what it starts.
    void click(QWidget& widget);
    // Waits until `count` boxes have come and gone; false when they did not.
    bool waitForBoxes(qsizetype count);

    // The texts of the boxes Return answered, in the order they came.
    const QStringList& answered() const { return m_answered; }
    // The texts of those it did not: the clerk closed them.
    const QStringList& unanswered() const { return m_unanswered; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answer(const QPointer<QMessageBox>& box);

    ui::MessageService* m_scripted = nullptr;
    std::unique_ptr<ui::QtMessageService> m_screen;
    QByteArray m_unattended;
    QStringList m_answered;
    QStringList m_unanswered;
};

} // namespace wj::test
