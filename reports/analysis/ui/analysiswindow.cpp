/*
 * Gives the analysis output windows their toolbar and title and handles mouse presses on that
 * toolbar. makeAnalysisToolbar() installs the window as event filter, and analysisToolbarPressed()
 * takes the events caught that way.
 */
#include "reports/analysis/ui/analysiswindow.h"

#include "shell/ui/captionedtoolbar.h"
#include "shell/ui/clschangetbr.h"
#include "shell/ui/mdimain.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QToolBar>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

QToolBar* makeAnalysisToolbar(QWidget* window, const QList<AnalysisKey>& keys)
{
    QToolBar* toolbar = shell::captionedToolbar(window, keys);
    toolbar->installEventFilter(window);
    // A press goes to the button under the pointer, not to the toolbar, so the children are
    // watched too. Widgets added after this loop are not.
    for (QWidget* w : toolbar->findChildren<QWidget*>())
        w->installEventFilter(window);
    return toolbar;
}

void setAnalysisCaptions(QToolBar* toolbar, const QList<AnalysisKey>& keys)
{
    shell::loadToolbarCaptions(toolbar, keys);
}

QLabel* makeAnalysisTitle(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    title->setObjectName(u"title"_s);
    QFont font(u"宋体"_s);
    font.setPointSizeF(14.25);
    font.setBold(true);
    font.setUnderline(true);
    title->setFont(font);
    title->setStyleSheet(u"color: #000080"_s);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

// False means the event is not a toolbar press and the caller should handle it normally.
bool analysisToolbarPressed(shell::MDIMain* main, shell::TbrWindow& window, QToolBar* toolbar, QWidget* grid,
                            QWidget* extra, QObject* watched, QEvent* event)
{
    const QMouseEvent* mouse = shell::toolbarMouse(watched, event, QEvent::MouseButtonPress, toolbar);
    if (!mouse)
        return false;
    // Without a main window the press is still consumed, but no menu or caption change follows.
    if (!main)
        return true;
    shell::ClsChangeTbr& tbr = main->toolbarCaptions();
    tbr.MnuInit(toolbar);
    if (mouse->button() == Qt::RightButton)
        main->showPopup(u"popper9"_s, toolbar->parentWidget(), mouse->globalPosition().toPoint());
    tbr.ChangTbr(window, toolbar, grid, extra, true);
    return true;
}

} // namespace wj::reports
