#pragma once

#include <QString>

namespace wj::shell {

// What the module needs of the portal around its menus and tasks. The portal
// stand-in implements these; tests give doubles.

// Mirrors a menu item's enabled state into the portal's menu, by function id.
class MenuMirror
{
public:
    virtual ~MenuMirror() = default;
    virtual void SetMenuVisible(const QString& functionId, bool enabled) = 0;
    // The run's login may be another than before (a log-on, 重新注册, the end of
    // the run): what the portal offers by the operator is to be asked again.
    virtual void LoginChanged() {}
};

// Begins and ends guarded functions (rights and mutually exclusive tasks).
class TaskGate
{
public:
    virtual ~TaskGate() = default;
    // Shows its own refusal and returns false when the function may not run.
    virtual bool TaskBegin(const QString& functionId) = 0;
    virtual bool TaskEnd(const QString& functionId) = 0;
    // True when the operator has the right for the id (nothing is registered).
    virtual bool HasRight(const QString& functionId) = 0;
};

} // namespace wj::shell
