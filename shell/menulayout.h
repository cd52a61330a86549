#pragma once

#include <QList>
#include <QString>

namespace wj::shell {

// One entry of the main window's menus as the window is designed: the menus,
// items and separators in their order, with the number of their text in the
// string table. Both the window and the menu model are built from it.
struct MenuEntry
{
    enum class Kind { Menu, Item, Separator };

    Kind kind = Kind::Item;
    QString name;
    int textNumber = 0;  // 0: the entry carries designText instead
    QString designText;
    QString shortcut;    // portable text, e.g. "Ctrl+N"
    bool hidden = false;
    bool checkable = false;
    bool checked = false;
    QList<MenuEntry> children;

    // The caption before LoadFormTexts: the text number, or the own text.
    QString designCaption() const;
};

// The menu bar, in order.
const QList<MenuEntry>& menuBarLayout();
// The hidden pop-up menus popper ... popper10 that business windows show.
const QList<MenuEntry>& popupMenuLayout();

// Calls visit for every entry of both layouts, parents before children.
template <class Visit>
void forEachMenuEntry(const QList<MenuEntry>& entries, Visit&& visit)
{
    for (const MenuEntry& e : entries) {
        visit(e);
        forEachMenuEntry(e.children, visit);
    }
}

} // namespace wj::shell
