#pragma once

#include "shell/notifier.h"

namespace wj::shell {

// Logic's notices as message boxes of the current message service.
class MessageServiceNotifier : public Notifier
{
public:
    void notify(const QString& text, Icon icon, const QString& title) override;
};

} // namespace wj::shell
