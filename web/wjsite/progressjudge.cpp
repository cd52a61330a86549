#include "progressjudge.h"

#include <algorithm>

namespace wjweb::host {

void ProgressJudge::start(Clock::time_point now, Clock::duration window)
{
    m_window = window;
    m_start = Sample{now, 0};
    m_recent[0] = m_start;
    m_count = 1;
}

bool ProgressJudge::enough(const Sample& from, Clock::time_point now, std::uint64_t progress,
                           Clock::duration lag) const
{
    // Timers fire late under load: the time is what passed, not what was asked for.
    const double owed = std::chrono::duration<double>(now - from.at - lag).count();
    const double required = std::max(0.0, owed) * static_cast<double>(m_bytesPerSecond);
    return static_cast<double>(progress - std::min(progress, from.progress)) >= required;
}

bool ProgressJudge::keepsUp(Clock::time_point now, std::uint64_t progress)
{
    if (m_count == m_recent.size()) {
        std::rotate(m_recent.begin(), m_recent.begin() + 1, m_recent.end());
        --m_count;
    }
    m_recent[m_count++] = Sample{now, progress};
    // The recent progress counts once there is as much of it as the span: before that, what the
    // start allows.
    return enough(m_start, now, progress, static_cast<long>(kSpan) * m_window) &&
           (m_count < m_recent.size() || enough(m_recent[0], now, progress, static_cast<long>(kPause) * m_window));
}

} // namespace wjweb::host
