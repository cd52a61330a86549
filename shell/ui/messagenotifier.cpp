/*
 * Maps a notice's icon to the message service's own enumeration, then hands text and title on
 * unchanged.
 */
#include "shell/ui/messagenotifier.h"

#include "platform/ui/messageservice.h"

namespace wj::shell {

void MessageServiceNotifier::notify(const QString& text, Icon icon, const QString& title)
{
    using MS = ui::MessageService;
    // Stays in force for a value outside the four cases, since the switch has no default.
    MS::Icon boxIcon = MS::Icon::Information;
    switch (icon) {
    case Icon::Information:
        boxIcon = MS::Icon::Information;
        break;
    case Icon::Warning:
        boxIcon = MS::Icon::Warning;
        break;
    case Icon::Critical:
        boxIcon = MS::Icon::Critical;
        break;
    case Icon::None:
        boxIcon = MS::Icon::None;
        break;
    }
    // The service is looked up per notice; none is stored here.
    MS::current().message(text, boxIcon, title);
}

} // namespace wj::shell
