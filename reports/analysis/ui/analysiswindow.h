#pragma once

#include "shell/ui/captionedtoolbar.h"

#include <QList>

class QEvent;
class QLabel;
class QObject;
class QToolBar;
class QWidget;

namespace wj::shell {
class MDIMain;
class TbrWindow;
} // namespace wj::shell

namespace wj::reports {

// What the analysis output windows (frmTable_Z, frmDHeader_Z) share: their
// toolbar of keys, their title, and what a mouse button on the toolbar does.

using AnalysisKey = shell::ToolbarKey;

// Toolbar1 with the keys as actions named by key; the window watches the
// toolbar and its buttons for mouse presses.
QToolBar* makeAnalysisToolbar(QWidget* window, const QList<AnalysisKey>& keys);
// LoadTbrCap: the keys' captions again.
void setAnalysisCaptions(QToolBar* toolbar, const QList<AnalysisKey>& keys);
// title: "宋体" 14.25 bold underlined, dark blue, centred.
QLabel* makeAnalysisTitle(const QString& text, QWidget* parent);

// A mouse button pressed on the toolbar (true when event is one): the menu
// state taken, popper9 on the right button, the caption mode applied again.
bool analysisToolbarPressed(shell::MDIMain* main, shell::TbrWindow& window, QToolBar* toolbar, QWidget* grid,
                            QWidget* extra, QObject* watched, QEvent* event);

} // namespace wj::reports
