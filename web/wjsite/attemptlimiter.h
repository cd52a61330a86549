#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wjweb::host {

// Wrong passwords (logins, the download password): each address gets a number per minute and
// account, and a larger number over all accounts together, refilled evenly, so a flood of wrong ones
// for one account, or under ever new names, locks out only the address it comes from. Addresses are
// as the host keys them (an IPv6 one by its prefix). A known browser's (one with a device cookie of
// the account) count under its cookie instead, and all the account's known browsers' together under
// one more allowance of the same number: however many cookies one holds, they guess no more than one
// address. When the checks themselves run is CheckQueue's.
//
// A post refused for a full queue (or a wait that ran out) typed no wrong password: it draws on an
// allowance of its own per address, the polling allowance, which only lengthens the `Retry-After`
// it is told; so a clerk who tries again and again is asked to wait longer, never locked out.
class AttemptLimiter
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    AttemptLimiter(int perMinute, int perAddressPerMinute, Clock clock = {});

    // Whether `address` may try one more password of `account` now (and counts it).
    bool take(std::string_view address, std::string_view account);
    // The password was right, or it was not checked: the attempt does not count.
    void refund(std::string_view address, std::string_view account);
    // `address` was told to come back for a full queue (of checks, or of its session's requests):
    // the seconds its `Retry-After` says, longer the more often it comes back past its polling allowance.
    int refusedForNow(std::string_view address);

    static constexpr int PollsPerMinute = 12;
    static constexpr int RetryAfterSeconds = 5; // within the allowance

    enum class Known
    {
        Taken,
        CookieSpent,  // the cookie's own allowance is used up
        AccountSpent, // the allowance of the account's known browsers together is
    };
    // Whether a known browser (`cookie`, a device cookie's id) may try one more password of
    // `account` now; only Taken counts it.
    Known takeKnown(std::string_view cookie, std::string_view account);
    void refundKnown(std::string_view cookie, std::string_view account);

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

    double m_perMinute;
    double m_perAddressPerMinute;
    Clock m_clock;
    std::mutex m_mutex;
    Buckets m_buckets;        // by address and account
    Buckets m_addressBuckets; // by address
    Buckets m_knownBuckets;   // by account: its known browsers together
    Buckets m_pollBuckets;    // by address: refusals for a full queue
};

} // namespace wjweb::host
