#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wjweb::host {

// Password checks (logins, the download password) are slow and take much memory by design: each
// address gets a number of them per minute, refilled evenly, and only a few run at once host-wide.
class AttemptLimiter
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit AttemptLimiter(int perMinute, Clock clock = {});

    // Whether `address` may make one more attempt now (and counts it).
    bool take(std::string_view address);

    // Held while a password is checked; waits while the host-wide ones are all taken.
    class Slot
    {
    public:
        explicit Slot(AttemptLimiter& limiter) : m_limiter(limiter) { m_limiter.m_running.acquire(); }
        ~Slot() { m_limiter.m_running.release(); }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        AttemptLimiter& m_limiter;
    };

    static constexpr std::ptrdiff_t ConcurrentChecks = 2;

private:
    struct Bucket
    {
        double tokens = 0;
        std::chrono::steady_clock::time_point updated;
    };
    void refill(Bucket& bucket, std::chrono::steady_clock::time_point now) const;

    double m_perMinute;
    Clock m_clock;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    std::counting_semaphore<ConcurrentChecks> m_running{ConcurrentChecks};
};

} // namespace wjweb::host
