/*
 * Passes a single turn between callers: enter() takes it when free or queues the callback, and
 * leave() runs the next one.
 */
#include "sessionturns.h"

#include <iterator>
#include <utility>

namespace wjweb::host {

SessionTurns::Outcome SessionTurns::enter(Go go, bool runAgain)
{
    std::lock_guard lock(m_mutex);
    if (!m_taken) {
        m_taken = true;
        return Outcome::Entered;
    }
    if (runAgain) {
        // Inserted behind earlier runs again, ahead of ordinary waiters: with two already queued,
        // index 2.
        m_waiting.insert(std::next(m_waiting.begin(), static_cast<std::ptrdiff_t>(m_runsAgain)),
                         std::move(go));
        ++m_runsAgain;
        return Outcome::Waiting;
    }
    if (m_waiting.size() - m_runsAgain >= Places)
        return Outcome::Full;
    m_waiting.push_back(std::move(go));
    return Outcome::Waiting;
}

void SessionTurns::leave()
{
    // Called after the lock is released, because the callback may itself call enter() or leave().
    Go next;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting.empty()) {
            m_taken = false;
            return;
        }
        next = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (m_runsAgain > 0)
            --m_runsAgain;
    }
    // Still taken: the turn is the next one's now.
    next();
}

} // namespace wjweb::host
