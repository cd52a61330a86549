#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace wjweb::host {

// Password checks (logins, the download password) are slow and take much memory by design. Each
// address gets a number of wrong passwords per minute and account, and a larger number over all
// accounts together, refilled evenly: a flood of wrong ones for one account, or under ever new
// names, locks out only the address it comes from. Only a few checks run at once host-wide, only a
// few more page threads wait for them (the rest serve other pages), and one address has at most one
// check running or waiting, so that it cannot take the others' turns.
// Addresses are as the host keys them (an IPv6 one by its prefix).
class AttemptLimiter
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    AttemptLimiter(int perMinute, int perAddressPerMinute, int waitingChecks, Clock clock = {});

    // Whether `address` may try one more password of `account` now (and counts it).
    bool take(std::string_view address, std::string_view account);
    // The password was right, or it was not checked: the attempt does not count.
    void refund(std::string_view address, std::string_view account);

    // Held while a password is checked; refused when the address has a check running or waiting
    // already, or when the host-wide checks and the threads waiting for them are all taken (the
    // visitor is asked to come back instead).
    class Slot
    {
    public:
        enum class Refusal
        {
            None,
            AddressBusy,
            HostBusy,
        };
        Slot(AttemptLimiter& limiter, std::string_view address)
            : m_limiter(limiter), m_address(address), m_refusal(limiter.enter(m_address))
        {
        }
        ~Slot()
        {
            if (m_refusal == Refusal::None)
                m_limiter.leave(m_address);
        }
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        explicit operator bool() const { return m_refusal == Refusal::None; }
        Refusal refusal() const { return m_refusal; }

    private:
        AttemptLimiter& m_limiter;
        const std::string m_address;
        const Refusal m_refusal;
    };

    static constexpr std::ptrdiff_t ConcurrentChecks = 2;

private:
    struct Bucket
    {
        double tokens = 0;
        std::chrono::steady_clock::time_point updated;
    };
    using Buckets = std::unordered_map<std::string, Bucket>;
    static void refill(Bucket& bucket, double perMinute, std::chrono::steady_clock::time_point now);
    static Bucket& bucket(Buckets& buckets, const std::string& key, double perMinute,
                          std::chrono::steady_clock::time_point now);
    Slot::Refusal enter(const std::string& address);
    void leave(const std::string& address);

    double m_perMinute;
    double m_perAddressPerMinute;
    int m_waitingChecks;
    int m_waiting = 0;
    Clock m_clock;
    std::mutex m_mutex;
    Buckets m_buckets;        // by address and account
    Buckets m_addressBuckets; // by address
    std::unordered_set<std::string> m_checking; // addresses with a check running or waiting
    std::counting_semaphore<ConcurrentChecks> m_running{ConcurrentChecks};
};

} // namespace wjweb::host
