/*
 * Token buckets kept in four maps under one mutex. An attempt draws one token from a narrow bucket
 * and one from a wider shared bucket, or from neither. A caller takes before the password's result
 * is known and refunds afterwards if the attempt should not count. Refusals for a full queue go to
 * separate buckets that may fall below zero and only lengthen the wait.
 */
#include "attemptlimiter.h"

#include <algorithm>
#include <cmath>

namespace wjweb::host {

namespace {
// Past this many entries the full buckets (nobody tried for a minute) are dropped.
constexpr std::size_t kPruneAbove = 4096;

// The separator keeps pairs apart: without it "a" with "bc" and "ab" with "c" would share a
// bucket.
std::string bucketKey(std::string_view address, std::string_view account)
{
    std::string key(address);
    key += '\n';
    key += account;
    return key;
}
// A cookie's allowance beside the addresses': no address has a line break.
std::string knownKey(std::string_view cookie)
{
    return "device\n" + std::string(cookie);
}
} // namespace

AttemptLimiter::AttemptLimiter(int perMinute, int perAddressPerMinute, Clock clock)
    : m_perMinute(perMinute)
    , m_perAddressPerMinute(perAddressPerMinute)
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

void AttemptLimiter::refill(Bucket& bucket, double perMinute, std::chrono::steady_clock::time_point now)
{
    // At 10 per minute, 6 seconds are 0.1 minutes and add one token; the cap below keeps idle time
    // from saving up more than a minute's worth.
    const double minutes = std::chrono::duration<double, std::ratio<60>>(now - bucket.updated).count();
    bucket.tokens = std::min(perMinute, bucket.tokens + minutes * perMinute);
    bucket.updated = now;
}

AttemptLimiter::Bucket& AttemptLimiter::bucket(Buckets& buckets, const std::string& key, double perMinute,
                                               std::chrono::steady_clock::time_point now)
{
    // A full bucket behaves just like a new one, so erasing it loses nothing. The sweep runs
    // before the insertion, so it cannot erase the entry whose reference is returned.
    if (buckets.size() > kPruneAbove) {
        for (auto it = buckets.begin(); it != buckets.end();) {
            refill(it->second, perMinute, now);
            it = it->second.tokens >= perMinute ? buckets.erase(it) : std::next(it);
        }
    }
    const auto [it, added] = buckets.try_emplace(key, Bucket{perMinute, now});
    if (!added)
        refill(it->second, perMinute, now);
    return it->second;
}

bool AttemptLimiter::take(std::string_view address, std::string_view account)
{
    const auto now = m_clock();
    std::lock_guard lock(m_mutex);
    Bucket& own = bucket(m_buckets, bucketKey(address, account), m_perMinute, now);
    // This call may prune its own map but not m_buckets, so `own` stays valid.
    Bucket& all = bucket(m_addressBuckets, std::string(address), m_perAddressPerMinute, now);
    // Both are tested before either is charged, so a refusal costs no token. A fraction such as
    // 0.9 is not enough.
    if (own.tokens < 1 || all.tokens < 1)
        return false;
    own.tokens -= 1;
    all.tokens -= 1;
    return true;
}

void AttemptLimiter::refund(std::string_view address, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    // A lookup, not bucket(): a missing entry was pruned when full and has nothing to get back.
    // `updated` stays as it is, so the next take still credits the time passed.
    const auto own = m_buckets.find(bucketKey(address, account));
    if (own != m_buckets.end())
        own->second.tokens = std::min(m_perMinute, own->second.tokens + 1);
    const auto all = m_addressBuckets.find(std::string(address));
    if (all != m_addressBuckets.end())
        all->second.tokens = std::min(m_perAddressPerMinute, all->second.tokens + 1);
}

AttemptLimiter::Known AttemptLimiter::takeKnown(std::string_view cookie, std::string_view account)
{
    const auto now = m_clock();
    std::lock_guard lock(m_mutex);
    Bucket& own = bucket(m_buckets, bucketKey(knownKey(cookie), account), m_perMinute, now);
    // Tested first, so a spent cookie is reported as such even when the account's shared allowance
    // is spent too.
    if (own.tokens < 1)
        return Known::CookieSpent;
    Bucket& shared = bucket(m_knownBuckets, std::string(account), m_perMinute, now);
    if (shared.tokens < 1)
        return Known::AccountSpent;
    own.tokens -= 1;
    shared.tokens -= 1;
    return Known::Taken;
}

void AttemptLimiter::refundKnown(std::string_view cookie, std::string_view account)
{
    std::lock_guard lock(m_mutex);
    const auto own = m_buckets.find(bucketKey(knownKey(cookie), account));
    if (own != m_buckets.end())
        own->second.tokens = std::min(m_perMinute, own->second.tokens + 1);
    const auto shared = m_knownBuckets.find(std::string(account));
    if (shared != m_knownBuckets.end())
        shared->second.tokens = std::min(m_perMinute, shared->second.tokens + 1);
}

int AttemptLimiter::refusedForNow(std::string_view address)
{
    const auto now = m_clock();
    std::lock_guard lock(m_mutex);
    Bucket& polls = bucket(m_pollBuckets, std::string(address), PollsPerMinute, now);
    // The debt is bounded, so that the longest wait asked for is a minute past the usual one.
    polls.tokens = std::max(polls.tokens - 1, -static_cast<double>(PollsPerMinute));
    if (polls.tokens >= 0)
        return RetryAfterSeconds;
    // Twelve calls at once bring 12 tokens to 0 and each gets 5 seconds; the thirteenth leaves -1
    // and gets 5 + 5 = 10. At the floor of -12 the answer is 65.
    return RetryAfterSeconds + static_cast<int>(std::ceil(-polls.tokens * 60.0 / PollsPerMinute));
}

} // namespace wjweb::host
