#pragma once

#include <QString>

namespace wj::portal {

// Draws the suite's four desktop pictures ("DeskTop.bmp", "DeskStart.bmp",
// "DeskCenter.bmp", "DeskMenu.bmp") into the folder, creating it. Pictures that
// are there already are kept. False when one could not be written.
bool writeDesktopPictures(const QString& folder);

} // namespace wj::portal
