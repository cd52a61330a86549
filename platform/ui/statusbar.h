#pragma once

#include <QString>

class QObject;

namespace wj::ui {

// Shows a passing word in the status bar of the main window that holds owner
// (the module's main window for a window in its workspace), for 15 seconds;
// nothing when there is none or it is hidden.
void tellInStatusBar(QObject* owner, const QString& text);

} // namespace wj::ui
