#pragma once

#include "shell/portalports.h"

#include <QString>

#include <functional>
#include <utility>

namespace wj::payroll {

// The portal's gate of one workstation that lets the other workstation do
// its own step once, at a chosen moment of one step of this one: as soon as
// the step's task is taken, or when the step's work is done and its task is
// about to end.
class StepGate final : public shell::TaskGate
{
public:
    enum class At
    {
        Begun,
        Ending
    };
    StepGate(shell::TaskGate& gate, QString step, At at, std::function<void()> meanwhile)
        : m_gate(gate), m_step(std::move(step)), m_at(at), m_meanwhile(std::move(meanwhile))
    {
    }
    bool TaskBegin(const QString& id) override
    {
        const bool begun = m_gate.TaskBegin(id);
        if (m_at == At::Begun)
            meanwhile(id);
        return begun;
    }
    bool TaskEnd(const QString& id) override
    {
        if (m_at == At::Ending)
            meanwhile(id);
        return m_gate.TaskEnd(id);
    }
    bool HasRight(const QString& id) override { return m_gate.HasRight(id); }

private:
    void meanwhile(const QString& id)
    {
        if (id == m_step && m_meanwhile)
            std::exchange(m_meanwhile, {})();
    }

    shell::TaskGate& m_gate;
    QString m_step;
    At m_at;
    std::function<void()> m_meanwhile;
};

} // namespace wj::payroll
