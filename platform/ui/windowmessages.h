#pragma once

#include "platform/ui/messageservice.h"

#include <QPointer>
#include <QWidget>

namespace wj::ui {

// The message service as one window uses it: every prompt is modal to that
// window, and the window, with the frame and the main window it sits in,
// refuses to close while the prompt is up. A window asks through this, never
// through whichever window happens to be active: when the clerk is in another
// program none is. A prompt no window asked for (MessageService::current()
// alone) is modal to the whole application, and so is one of a window already
// gone.
class WindowMessages
{
public:
    using Icon = MessageService::Icon;
    using Buttons = MessageService::Buttons;
    using Answer = MessageService::Answer;

    explicit WindowMessages(QWidget* window, MessageService& service = MessageService::current());

    Answer message(const QString& text, Icon icon = Icon::Information,
                   const QString& title = MessageService::defaultTitle(), Buttons buttons = Buttons::Ok,
                   int defaultButton = 0, bool systemModal = false) const;
    void inform(const QString& text, const QString& title = MessageService::defaultTitle()) const;
    void warn(const QString& text, const QString& title = MessageService::defaultTitle()) const;
    void error(const QString& text, const QString& title = MessageService::defaultTitle()) const;
    bool ask(const QString& text, const QString& title = MessageService::defaultTitle(),
             Icon icon = Icon::Question) const;
    QString openFileName(const QString& caption, const QString& dir = {}, const QString& filter = {}) const;
    QString saveFileName(const QString& caption, const QString& dir = {}, const QString& filter = {}) const;
    QString existingDirectory(const QString& caption, const QString& dir = {}) const;
    int exec(QDialog& dialog) const;

    QWidget* window() const { return m_window; }

private:
    template <class Prompt>
    auto forWindow(Prompt&& prompt) const;

    MessageService* m_service;
    QPointer<QWidget> m_window;
};

// For the services: the window the prompt now starting was raised for, or
// nullptr. Each service takes it once, at the start of every prompt, so that a
// prompt raised while this one is up asks for itself.
QWidget* takePromptWindow();

} // namespace wj::ui
