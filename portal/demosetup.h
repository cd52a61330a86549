#pragma once

#include <QString>

namespace wj::portal {

// The demo system and account databases at the server: user "demo" (empty
// password) supervising account 001 for the years 2024 to 2026. Leaves an
// existing demo alone. Returns an empty text or why it failed.
QString createDemo(const QString& server);

} // namespace wj::portal
