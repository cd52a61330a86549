#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace wj::shell {

// The state of one named menu entry. An empty text means the designed caption.
struct MenuItemState
{
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    QString text;
};

// The main window's menu entries by name: what may run now, what is shown,
// what is ticked. The menu-state routines change it; the main window shows it.
// Built from the menu layout, so every named entry of the window is here.
class MenuModel : public QObject
{
    Q_OBJECT

public:
    explicit MenuModel(QObject* parent = nullptr);

    bool contains(const QString& name) const { return m_items.contains(name); }
    QStringList names() const { return m_order; }
    MenuItemState state(const QString& name) const { return m_items.value(name); }
    bool isEnabled(const QString& name) const { return m_items.value(name).enabled; }
    bool isVisible(const QString& name) const { return m_items.value(name).visible; }
    bool isChecked(const QString& name) const { return m_items.value(name).checked; }
    QString text(const QString& name) const { return m_items.value(name).text; }

    // Unknown names are passed over: the routines name a fixed set of entries.
    void setEnabled(const QString& name, bool enabled);
    void setVisible(const QString& name, bool visible);
    void setChecked(const QString& name, bool checked);
    void setText(const QString& name, const QString& text);

Q_SIGNALS:
    void itemChanged(const QString& name);

private:
    template <class Member, class Value>
    void change(const QString& name, Member member, const Value& value);

    QHash<QString, MenuItemState> m_items;
    QStringList m_order;
};

} // namespace wj::shell
