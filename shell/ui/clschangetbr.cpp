/*
 * Turns toolbar captions on and off and shifts the window contents to match. The tick of the menu
 * item is the wanted state, the text of the toolbar's first button is the actual one, and ChangTbr
 * acts only where they differ. InitTbr loads the switch from the database, UpdataChange stores the
 * tick, and the results are mirrored in the run state for other code. m_stored remembers the last
 * known switch for when the database gives no answer.
 */
#include "shell/ui/clschangetbr.h"

#include "shell/loginstate.h"
#include "shell/menumodel.h"
#include "shell/toolbarswitch.h"

#include <QAction>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace wj::shell {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kItem = u"mnuBigtbr"_s;

QAction* firstButton(const QToolBar* toolbar)
{
    if (!toolbar)
        return nullptr;
    for (QAction* a : toolbar->actions()) {
        if (!a->isSeparator())
            return a;
    }
    return nullptr;
}

// There are 1440 twips to an inch: at 96 dpi the caption shift of 195.0237 gives 13.0016, so 13
// pixels.
int toPixels(double twips, int dpi)
{
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

} // namespace

ClsChangeTbr::ClsChangeTbr(RunState& state, MenuModel& menus) : m_state(state), m_menus(menus)
{
}

bool ClsChangeTbr::hasCaption(const QToolBar* toolbar)
{
    const QAction* first = firstButton(toolbar);
    return first && !first->text().isEmpty();
}

bool ClsChangeTbr::ticked() const
{
    return m_menus.isChecked(kItem);
}

void ClsChangeTbr::setTicked(bool on)
{
    m_menus.setChecked(kItem, on);
}

void ClsChangeTbr::InitTbr()
{
    // With no database, no row or a Null flag, captions are on.
    const bool captions = (m_db ? readToolbarCaptions(*m_db) : std::nullopt).value_or(true);
    m_state.gbTbrText = captions;
    setTicked(captions);
    m_stored = captions;
    m_state.gLayout.iTbrOffset = toolbar::offsetFor(captions);
}

void ClsChangeTbr::UpdataChange()
{
    // Without the account row nothing is stored and toolbars keep their captions.
    const bool captions = m_db && writeToolbarCaptions(*m_db, ticked()) ? ticked() : true;
    m_state.gbTbrText = captions;
    m_stored = captions;
}

void ClsChangeTbr::ResizeInit(QToolBar* toolbar)
{
    // A null toolbar counts as one without captions and gives the smaller offset.
    m_state.gLayout.iTbrOffset = toolbar::offsetFor(hasCaption(toolbar));
}

// Works the other way round from ChangTbr: the toolbar as it stands decides the tick.
void ClsChangeTbr::MnuInit(QToolBar* toolbar)
{
    const bool captions = hasCaption(toolbar);
    m_state.gbTbrText = captions;
    setTicked(captions);
}

// With now false the window is still loading and the stored switch overrides the tick; with now
// true the tick the user has just set is obeyed. A toolbar already in the wanted state is left
// alone, so repeated calls do not shift the contents twice.
void ClsChangeTbr::ChangTbr(TbrWindow& form, QToolBar* toolbar, QWidget* grid, QWidget* extra, bool now)
{
    if (!toolbar)
        return;
    if (!now) {
        // The switch is the account's: another workstation may have turned it since log-on.
        if (const std::optional<bool> stored = m_db ? readToolbarCaptions(*m_db) : std::nullopt)
            m_stored = *stored;
        setTicked(m_stored);
        m_state.gbTbrText = m_stored;
    }
    const int dpi = toolbar->logicalDpiY();
    const int shift = toPixels(toolbar::kCaptionShift, dpi);
    const bool captions = hasCaption(toolbar);
    if (ticked() && !captions) {
        m_state.gLayout.iTbrOffset = toolbar::kOffsetWithCaptions;
        // The form puts the texts back first, since showCaptions changes only the style and the
        // button sizes.
        form.LoadTbrCap();
        showCaptions(toolbar);
        // A window being loaded lays itself out with the new offset.
        if (now)
            move(form, grid, extra, shift);
    } else if (!ticked() && captions) {
        m_state.gLayout.iTbrOffset = toolbar::kOffsetWithoutCaptions;
        move(form, grid, extra, -shift);
        clearCaptions(toolbar);
    }
}

void ClsChangeTbr::move(TbrWindow& form, QWidget* grid, QWidget* extra, int pixels)
{
    if (QWidget* picture = form.Picture1())
        picture->move(picture->x(), picture->y() + pixels);
    const QList<QWidget*> sideGrids = form.tbrSideGrids();
    // Alone, the grid moves down and shrinks by the same amount, so its bottom edge stays: top 100
    // and height 300 with 13 pixels become 113 and 287, both ending at 400. A negative shift does
    // the reverse.
    if (grid) {
        if (sideGrids.isEmpty())
            grid->setGeometry(grid->x(), grid->y() + pixels, grid->width(), grid->height() - pixels);
        else
            grid->resize(grid->width(), grid->height() - pixels);
    }
    // This has to follow the main grid's resize, because the side grids copy its new height.
    for (QWidget* side : sideGrids) {
        if (side && grid)
            side->resize(side->width(), grid->height());
    }
    if (extra && extra->objectName() == u"Header"_s)
        extra->move(extra->x(), extra->y() + pixels);
}

void ClsChangeTbr::clearCaptions(QToolBar* toolbar)
{
    const int dpi = toolbar->logicalDpiY();
    const QSize plain(toPixels(toolbar::kPlainButtonWidth, dpi), toPixels(toolbar::kPlainButtonHeight, dpi));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A QAction without a hint of its own derives one from its text. Setting the hint to its
    // current value fixes it before the text is emptied; in the other order such a hint would be
    // lost.
    for (QAction* a : toolbar->actions()) {
        if (a->isSeparator())
            continue;
        // The caption goes, the hint stays.
        a->setToolTip(a->toolTip());
        a->setText(QString());
        if (QWidget* button = toolbar->widgetForAction(a))
            button->setFixedSize(plain);
    }
}

void ClsChangeTbr::showCaptions(QToolBar* toolbar)
{
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (QAction* a : toolbar->actions()) {
        if (QWidget* button = toolbar->widgetForAction(a)) {
            // clearCaptions fixed the size, which sets both minimum and maximum, so both limits
            // must be lifted before the buttons can grow.
            button->setMinimumSize(0, 0);
            button->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
}

// The type asked for must be one that Qt delivers as a QMouseEvent, because the cast relies on it
// alone.
const QMouseEvent* toolbarMouse(QObject* watched, QEvent* event, QEvent::Type type, const QToolBar* toolbar)
{
    if (!toolbar || !watched || event->type() != type)
        return nullptr;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (watched == toolbar) {
        // A child under the pointer means the event was passed up from a button and has been seen
        // there already. Only a hit on the bare toolbar counts here.
        const QWidget* under = toolbar->childAt(mouse->position().toPoint());
        return under && under != toolbar ? nullptr : mouse;
    }
    return watched->parent() == toolbar && watched->isWidgetType() ? mouse : nullptr;
}

bool toolbarWantsOtherHeight(QObject* watched, QEvent* event, const QToolBar* toolbar)
{
    // Once the window has given the toolbar its hinted height this turns false, so laying out
    // again does not go on for ever.
    return toolbar && watched == toolbar && event->type() == QEvent::LayoutRequest &&
           toolbar->height() != toolbar->sizeHint().height();
}

} // namespace wj::shell
