/*
 * Climbs from owner through its parent widgets and shows the text in the first main window whose
 * own status bar is not hidden; an owner that is no widget shows nothing.
 */
#include "platform/ui/statusbar.h"

#include <QMainWindow>
#include <QStatusBar>

namespace wj::ui {

void tellInStatusBar(QObject* owner, const QString& text)
{
    for (auto* w = qobject_cast<QWidget*>(owner); w; w = w->parentWidget()) {
        if (auto* main = qobject_cast<QMainWindow*>(w)) {
            if (auto* bar = main->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
                bar && !bar->isHidden()) {
                bar->showMessage(text, 15000);
                return;
            }
        }
    }
}

} // namespace wj::ui
