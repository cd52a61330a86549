#pragma once

#include <QString>

namespace wj::shell {

// A random whole number from 1 to 1,000,000,000 as decimal text, for the names
// of temporary tables and files.
QString RandomText();

} // namespace wj::shell
