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

// The task of a step a window runs (its calculation, its summing) while the
// window keeps its own: ending the window's for the step's would let another
// workstation open the window in between, and leave this one without its
// task should it not come back. Taken when made, ended with the step.
class StepTask
{
public:
    StepTask(TaskGate* gate, QString functionId)
        : m_gate(gate)
        , m_id(std::move(functionId))
        , m_held(!m_gate || m_gate->TaskBegin(m_id))
    {
    }
    ~StepTask()
    {
        if (m_gate && m_held)
            m_gate->TaskEnd(m_id);
    }
    StepTask(const StepTask&) = delete;
    StepTask& operator=(const StepTask&) = delete;

    // False when the gate refused (and said why): the step must not run.
    bool held() const { return m_held; }

private:
    TaskGate* m_gate;
    QString m_id;
    bool m_held;
};

} // namespace wj::shell
