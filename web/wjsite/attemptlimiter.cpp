#include "attemptlimiter.h"

#include <algorithm>

namespace wjweb::host {

namespace {
// Past this many addresses the full buckets (nobody tried for a minute) are dropped.
constexpr std::size_t kPruneAbove = 4096;

std::string bucketKey(std::string_view address, std::string_view account)
{
    std::string key(address);
    key += '\n';
    key += account;
    return key;
}
} // namespace

AttemptLimiter::AttemptLimiter(int perMinute, int waitingChecks, Clock clock)
    : m_perMinute(perMinute)
    , m_waitingChecks(waitingChecks)
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

void AttemptLimiter::refill(Bucket& bucket, std::chrono::steady_clock::time_point now) const
{
    const double minutes = std::chrono::duration<double, std::ratio<60>>(now - bucket.updated).count();
    bucket.tokens = std::min(m_perMinute, bucket.tokens + minutes * m_perMinute);
    bucket.updated = now;
}

bool AttemptLimiter::take(std::string_view address, std::string_view account)
{
    const auto now = m_clock();
    std::lock_guard lock(m_mutex);
    if (m_buckets.size() > kPruneAbove) {
        for (auto it = m_buckets.begin(); it != m_buckets.end();) {
            refill(it->second, now);
            it = it->second.tokens >= m_perMinute ? m_buckets.erase(it) : std::next(it);
        }
    }
    const auto [it, added] = m_buckets.try_emplace(bucketKey(address, account), Bucket{m_perMinute, now});
    Bucket& bucket = it->second;
    if (!added)
        refill(bucket, now);
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

void AttemptLimiter::refund(std::string_view address, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_buckets.find(bucketKey(address, account));
    if (it != m_buckets.end())
        it->second.tokens = std::min(m_perMinute, it->second.tokens + 1);
}

bool AttemptLimiter::enter()
{
    if (m_running.try_acquire())
        return true;
    {
        std::lock_guard lock(m_mutex);
        if (m_waiting >= m_waitingChecks)
            return false;
        ++m_waiting;
    }
    m_running.acquire();
    std::lock_guard lock(m_mutex);
    --m_waiting;
    return true;
}

} // namespace wjweb::host
