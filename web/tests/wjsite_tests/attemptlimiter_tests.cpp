// The wrong-password allowances and, apart from them, the polling allowance of posts refused for a
// full queue.
#include "wjsite/attemptlimiter.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wjweb::host {
namespace {

TEST(AttemptLimiter, RefusalsForAFullQueueLengthenTheWaitAskedForAndSpendNoAttempt)
{
    std::chrono::steady_clock::time_point now{};
    AttemptLimiter limiter(3, 9, [&now] { return now; });
    // A clerk's browser asks again every half second for half a minute: within its allowance it is
    // asked to wait the usual time, past it longer and longer, up to a minute more.
    std::vector<int> asked;
    for (int n = 0; n < 60; ++n) {
        asked.push_back(limiter.refusedForNow("192.0.2.1"));
        now += std::chrono::milliseconds(500);
    }
    const int usual = AttemptLimiter::RetryAfterSeconds;
    for (int n = 0; n < AttemptLimiter::PollsPerMinute; ++n)
        EXPECT_EQ(asked[n], usual) << n;
    for (size_t n = AttemptLimiter::PollsPerMinute + 1; n < asked.size(); ++n)
        EXPECT_GE(asked[n], asked[n - 1]) << n;
    EXPECT_GT(asked.back(), usual + 30);
    EXPECT_LE(asked.back(), usual + 60);
    // Its wrong-password allowance is whole, and so is another address's polling allowance.
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(limiter.take("192.0.2.1", "member:m")) << n;
    EXPECT_FALSE(limiter.take("192.0.2.1", "member:m"));
    EXPECT_EQ(limiter.refusedForNow("192.0.2.2"), usual);
    // A browser that waits as long as it was asked is asked the usual time again.
    now += std::chrono::minutes(2);
    EXPECT_EQ(limiter.refusedForNow("192.0.2.1"), usual);
}

} // namespace
} // namespace wjweb::host
