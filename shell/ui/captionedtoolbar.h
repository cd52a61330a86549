#pragma once

#include <QList>
#include <QString>
#include <QStyle>

#include <span>

class QAction;
class QToolBar;
class QWidget;

namespace wj::shell {

// One key of a business window's captioned toolbar.
struct ToolbarKey
{
    const char16_t* key = nullptr; // the action's object name; nullptr: a separator
    const char16_t* caption = nullptr;
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    const char16_t* tip = nullptr; // the hint where it says more than the caption
};

// The toolbar `name` of `window` with its keys in order: captions under the
// icons, each key an action named by it with its icon, caption and hint (the
// tip, else the caption: it stays when the caption switch takes the captions),
// a separator for each null key. The window installs its own filter on it when
// that filter is ready for the toolbar's events.
QToolBar* captionedToolbar(QWidget* window, std::span<const ToolbarKey> keys,
                           const QString& name = QStringLiteral("Toolbar1"));

// The action of each key, one entry a key (null for a separator), as the
// toolbar holds them after captionedToolbar.
QList<QAction*> toolbarKeyActions(const QToolBar* toolbar, std::span<const ToolbarKey> keys);

// LoadTbrCap: each key's caption back on its action.
void loadToolbarCaptions(const QToolBar* toolbar, std::span<const ToolbarKey> keys);

} // namespace wj::shell
