#pragma once

#include <QString>

namespace wj::portal {

// The suite's RES folder with the desktop pictures: the portal's setting
// "Folders/Res", by default "RES" in the data folder.
QString resFolder();
void setResFolder(const QString& folder);

} // namespace wj::portal
