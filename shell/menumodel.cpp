/*
 * Builds one state per named menu entry from the designed layouts, then lets the setters alter it.
 * The setters share one path, which stores a value and emits itemChanged when the name is known
 * and the value differs.
 */
#include "shell/menumodel.h"

#include "shell/menulayout.h"

namespace wj::shell {

MenuModel::MenuModel(QObject* parent) : QObject(parent)
{
    const auto add = [this](const MenuEntry& e) {
        // Entries without a name cannot be addressed and get no state. For a name used twice the
        // first one visited counts, the menu bar before the pop-ups.
        if (e.name.isEmpty() || m_items.contains(e.name))
            return;
        MenuItemState s;
        s.visible = !e.hidden;
        s.checked = e.checked;
        m_items.insert(e.name, s);
        m_order.append(e.name);
    };
    forEachMenuEntry(menuBarLayout(), add);
    forEachMenuEntry(popupMenuLayout(), add);
}

template <class Member, class Value>
void MenuModel::change(const QString& name, Member member, const Value& value)
{
    auto it = m_items.find(name);
    if (it == m_items.end() || (*it).*member == value)
        return;
    (*it).*member = value;
    Q_EMIT itemChanged(name);
}

void MenuModel::setEnabled(const QString& name, bool enabled)
{
    change(name, &MenuItemState::enabled, enabled);
}

void MenuModel::setVisible(const QString& name, bool visible)
{
    change(name, &MenuItemState::visible, visible);
}

void MenuModel::setChecked(const QString& name, bool checked)
{
    change(name, &MenuItemState::checked, checked);
}

void MenuModel::setText(const QString& name, const QString& text)
{
    change(name, &MenuItemState::text, text);
}

} // namespace wj::shell
