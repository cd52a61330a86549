/*
 * Translates a notice's icon into the message service's own and shows the notice through whichever
 * service is current, so tests can put a scripted one in its place.
 */
#include "payout/ui/shownotice.h"

#include "platform/ui/messageservice.h"

namespace wj::payout {

namespace {

ui::MessageService::Icon iconOf(Notice::Icon icon)
{
    switch (icon) {
    case Notice::Icon::None:
        return ui::MessageService::Icon::None;
    case Notice::Icon::Information:
        return ui::MessageService::Icon::Information;
    case Notice::Icon::Warning:
        return ui::MessageService::Icon::Warning;
    case Notice::Icon::Critical:
        return ui::MessageService::Icon::Critical;
    }
    // Reached only by a value that none of the cases names; the notice then shows without an icon.
    return ui::MessageService::Icon::None;
}

} // namespace

void showNotice(const Notice& notice)
{
    ui::MessageService::current().message(notice.text, iconOf(notice.icon), notice.title);
}

} // namespace wj::payout
