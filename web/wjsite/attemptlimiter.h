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
// address gets a number of wrong passwords per minute and account, refilled evenly, so a flood of
// wrong ones for one account (or from one address) locks no other out; only a few checks run at
// once host-wide, and only a few more page threads wait for them: the rest serve other pages.
class AttemptLimiter
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    AttemptLimiter(int perMinute, int waitingChecks, Clock clock = {});

    // Whether `address` may try one more password of `account` now (and counts it).
    bool take(std::string_view address, std::string_view account);
    // The password was right: the attempt does not count.
    void refund(std::string_view address, std::string_view account);

    // Held while a password is checked; false when the host-wide checks and the threads waiting
    // for them are all taken (the visitor is asked to come back instead).
    class Slot
    {
    public:
        explicit Slot(AttemptLimiter& limiter) : m_limiter(limiter), m_held(limiter.enter()) {}
        ~Slot()
        {
            if (m_held)
                m_limiter.m_running.release();
        }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        explicit operator bool() const { return m_held; }

    private:
        AttemptLimiter& m_limiter;
        const bool m_held;
    };

    static constexpr std::ptrdiff_t ConcurrentChecks = 2;

private:
    struct Bucket
    {
        double tokens = 0;
        std::chrono::steady_clock::time_point updated;
    };
    void refill(Bucket& bucket, std::chrono::steady_clock::time_point now) const;
    bool enter();

    double m_perMinute;
    int m_waitingChecks;
    int m_waiting = 0;
    Clock m_clock;
    std::mutex m_mutex;
    std::unordered_map<std::string, Bucket> m_buckets;
    std::counting_semaphore<ConcurrentChecks> m_running{ConcurrentChecks};
};

} // namespace wjweb::host
