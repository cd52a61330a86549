#pragma once

#include "payout/banklist.h"

namespace wj::payout {

// Shows a pay-out notice through the message service with its icon and title.
void showNotice(const Notice& notice);

} // namespace wj::payout
