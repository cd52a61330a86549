#pragma once

#include <QString>

namespace wj::ui {

// Where a file dialog starts for the dir a caller gives: a folder or file name
// as given when it names its folder, otherwise the same inside the user's
// documents folder, never the program's working folder.
QString fileDialogStart(const QString& dir);

// Qt's own texts (file dialogs, standard buttons) in Chinese, from the system's
// Qt translations; false when they are not installed.
bool installQtTranslations();

} // namespace wj::ui
