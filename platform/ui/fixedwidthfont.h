#pragma once

#include <QFont>

namespace wj::ui {

// Whether fixed-width file text lines up in `font`: each Latin character one
// column wide and each Chinese character exactly two, as the file counts them
// (one byte, two bytes of the double-byte code page).
bool alignsFileColumns(const QFont& font);

// The font for every view of fixed-width file text (bank files, interface
// files), at the size of the system's fixed font. Chosen by the property above,
// not by the name: a font marked fixed-pitch commonly takes its Chinese from a
// fallback whose characters are not two columns wide, while the CJK monospace
// families the project installs align although not marked fixed-pitch. When no
// installed font aligns, the system's fixed font.
QFont fileTextFont();

} // namespace wj::ui
