/*
 * Builds a window's toolbar from a table of keys and later finds the actions again by the same
 * table. The link between the two is the object name: captionedToolbar names each action after its
 * key, and the other two functions look it up by that name. Renaming an action breaks both lookups
 * without an error.
 */
#include "shell/ui/captionedtoolbar.h"

#include <QAction>
#include <QToolBar>

namespace wj::shell {

QToolBar* captionedToolbar(QWidget* window, std::span<const ToolbarKey> keys, const QString& name)
{
    auto* toolbar = new QToolBar(window);
    toolbar->setObjectName(name);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolbarKey& k : keys) {
        if (!k.key) {
            toolbar->addSeparator();
            continue;
        }
        const QString caption = QString::fromUtf16(k.caption);
        // The toolbar becomes the action's parent, which the direct-children searches below depend
        // on.
        QAction* a = toolbar->addAction(window->style()->standardIcon(k.icon), caption);
        a->setObjectName(QString::fromUtf16(k.key));
        a->setToolTip(k.tip ? QString::fromUtf16(k.tip) : caption);
    }
    return toolbar;
}

QList<QAction*> toolbarKeyActions(const QToolBar* toolbar, std::span<const ToolbarKey> keys)
{
    QList<QAction*> actions;
    actions.reserve(qsizetype(keys.size()));
    // Separators and keys without an action give null, so index i here is always index i in keys.
    for (const ToolbarKey& k : keys)
        actions << (k.key ? toolbar->findChild<QAction*>(QString::fromUtf16(k.key), Qt::FindDirectChildrenOnly)
                          : nullptr);
    return actions;
}

void loadToolbarCaptions(const QToolBar* toolbar, std::span<const ToolbarKey> keys)
{
    for (const ToolbarKey& k : keys)
        if (k.key)
            if (QAction* a = toolbar->findChild<QAction*>(QString::fromUtf16(k.key), Qt::FindDirectChildrenOnly))
                a->setText(QString::fromUtf16(k.caption));
}

} // namespace wj::shell
