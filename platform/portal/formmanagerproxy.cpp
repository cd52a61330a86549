/*
 * Mirrors the enabled state of menu items by function id and announces each call through a signal.
 * Both SetMenuVisible forms go through the same recording step, so the log, the state map and the
 * order of ids stay in step.
 */
#include "platform/portal/formmanagerproxy.h"

#include <QDomDocument>
#include <QDomElement>

namespace wj::portal {

using namespace Qt::Literals::StringLiterals;

FormManagerProxy::FormManagerProxy(QObject* parent)
    : QObject(parent)
{
}

void FormManagerProxy::SetMenuVisible(const QString& functionId, bool enabled)
{
    m_calls.append({functionId, enabled});
    // Has to be tested before the insert below. Calls for A, B and A again log three entries but
    // keep the order A, B.
    if (!m_state.contains(functionId))
        m_order.append(functionId);
    m_state.insert(functionId, enabled);
    // Emitted after the state is stored, so a directly connected slot that asks menuEnabled gets
    // the new value.
    Q_EMIT menuVisibleChanged(functionId, enabled);
}

void FormManagerProxy::SetMenuVisible(QDomDocument& menuState, bool enabled, const QString& functionId)
{
    SetMenuVisible(functionId, enabled);
    // The caller's document is emptied and rebuilt from the whole state, including the call just
    // recorded.
    menuState.clear();
    QDomElement root = menuState.createElement(u"menus"_s);
    menuState.appendChild(root);
    for (const QString& id : std::as_const(m_order)) {
        QDomElement e = menuState.createElement(u"menu"_s);
        e.setAttribute(u"id"_s, id);
        e.setAttribute(u"enabled"_s, m_state.value(id) ? u"1"_s : u"0"_s);
        root.appendChild(e);
    }
}

QObject* FormManagerProxy::getActiveForm() const
{
    return m_activeForm ? m_activeForm() : nullptr;
}

void FormManagerProxy::setActiveFormProvider(std::function<QObject*()> provider)
{
    m_activeForm = std::move(provider);
}

std::optional<bool> FormManagerProxy::menuEnabled(const QString& functionId) const
{
    const auto it = m_state.constFind(functionId);
    // No value means the id was never mirrored, which differs from a mirrored but disabled one.
    if (it == m_state.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace wj::portal
