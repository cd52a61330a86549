#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDomDocument;

namespace wj::portal {

// The portal's form manager as the module sees it: the module mirrors the
// enabled state of its menu items here by function id, and asks for the window
// in front. The portal window follows menuVisibleChanged.
class FormManagerProxy : public QObject
{
    Q_OBJECT

public:
    struct MenuCall
    {
        QString functionId;
        bool enabled = false;
    };

    explicit FormManagerProxy(QObject* parent = nullptr);

    void SetMenuVisible(const QString& functionId, bool enabled);
    // The form the module passes: it gets back the portal's menu state, one
    // <menu id="…" enabled="0|1"/> per mirrored function id.
    void SetMenuVisible(QDomDocument& menuState, bool enabled, const QString& functionId);

    // The child window in front; nullptr when there is none.
    QObject* getActiveForm() const;
    void setActiveFormProvider(std::function<QObject*()> provider);

    // Every call in order, and the last state per function id.
    const QList<MenuCall>& calls() const { return m_calls; }
    std::optional<bool> menuEnabled(const QString& functionId) const;
    void clearCalls() { m_calls.clear(); }

Q_SIGNALS:
    void menuVisibleChanged(const QString& functionId, bool enabled);

private:
    QList<MenuCall> m_calls;
    QHash<QString, bool> m_state;
    QStringList m_order;
    std::function<QObject*()> m_activeForm;
};

} // namespace wj::portal
