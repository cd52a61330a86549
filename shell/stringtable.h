#pragma once

#include <QString>

namespace wj::shell {

// The module's texts by number: menus and the chooser carry a number as their
// caption and LoadFormTexts puts the text in its place.
// A null QString when the number has no entry.
QString resString(int number);
bool hasResString(int number);
int resStringCount();

} // namespace wj::shell
