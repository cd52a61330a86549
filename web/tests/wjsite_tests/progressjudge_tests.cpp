// The minimum-progress rule over simulated readers: windows of 5 s whose timers fire a little late,
// a rule of 16 KiB/s, and readers that take their bytes smoothly, in bursts, slowly or not at all.
#include "wjsite/progressjudge.h"

#include <cmath>
#include <functional>
#include <vector>
#include <gtest/gtest.h>

namespace wjweb::host {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressJudge::Clock;

constexpr double kRule = 16 * 1024;
constexpr auto kWindow = 5s;

// The bytes a reader has taken `seconds` after the answer began.
using Reader = std::function<double(double seconds)>;

// A reader that, every `period` seconds from `offset` on, takes what `factor` times the rule allows
// since the start (so a late burst makes up for itself).
Reader bursts(double period, double offset, double factor)
{
    return [=](double t) {
        if (t < offset)
            return 0.0;
        const double last = offset + std::floor((t - offset) / period) * period;
        return factor * kRule * last;
    };
}

// A reader that takes what `factor` times the rule allows since the start at bursts whose gaps go
// round `gaps`, the first at `first` seconds.
Reader gapped(std::vector<double> gaps, double first, double factor)
{
    return [=](double t) {
        double last = 0;
        double at = first;
        for (std::size_t n = 0; at <= t; at += gaps[n++ % gaps.size()])
            last = at;
        return factor * kRule * last;
    };
}

// The window at which the judge cut the reader (1 for the first), or 0 when it kept up over `windows`.
int cutAt(const Reader& reader, int windows)
{
    ProgressJudge judge(static_cast<std::uint64_t>(kRule));
    const Clock::time_point start{};
    judge.start(start, kWindow);
    double t = 0;
    for (int n = 1; n <= windows; ++n) {
        // Each timer fires up to 0.4 s late, by a pattern of its own, and the next starts then.
        t += 5.0 + 0.1 * ((n * 7) % 5);
        const auto now =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
        if (!judge.keepsUp(now, static_cast<std::uint64_t>(reader(t))))
            return n;
    }
    return 0;
}

TEST(ProgressJudge, ReadersAboveTheRuleAreNeverCutHoweverTheyBurst)
{
    struct Case
    {
        const char* name;
        Reader reader;
    };
    const Case cases[] = {
        {"smooth, just above the rule",
         [](double t) {
             return 1.02 * kRule * t;
         }},
        {"bursts every second", bursts(1, 0.3, 1.1)},
        {"bursts about a window apart, at the start of windows", bursts(5.3, 0.1, 1.25)},
        {"bursts about a window apart, at their ends", bursts(4.8, 4.9, 1.25)},
        {"bursts a window apart, mid-window", bursts(5, 2.5, 1.1)},
        {"bursts nearly two windows apart", bursts(9, 1, 1.25)},
        {"bursts 6 s apart at 1.1 times the rule", bursts(6, 6, 1.1)},
        {"bursts 4 to 6 s apart at 1.05 times the rule, gaps falling between the windows",
         gapped({4.6, 5.9}, 4.9, 1.05)},
        {"a receive window that opens every two windows", bursts(10.5, 0.5, 1.2)},
        {"bursts three windows apart at 1.1 times the rule", bursts(15, 0.5, 1.1)},
        {"a fast start, then just above the rule",
         [](double t) {
             return 1e6 + 1.05 * kRule * t;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutAt(c.reader, 200), 0);
    }
}

TEST(ProgressJudge, ReadersThatStopOrCrawlAreCut)
{
    struct Case
    {
        const char* name;
        Reader reader;
        int byWindow;
    };
    const Case cases[] = {
        {"takes nothing", [](double) { return 0.0; }, 4},
        {"takes a kernel buffer's worth, then nothing", [](double) { return 256.0 * 1024; }, 5},
        {"a hundred megabytes in a second, then nothing", [](double t) { return t < 1 ? 0.0 : 100e6; }, 5},
        {"a hundred megabytes in a second, then a fifth of the rule",
         [](double t) { return t < 1 ? 0.0 : 100e6 + 0.2 * kRule * t; }, 5},
        {"half the rule", [](double t) { return 0.5 * kRule * t; }, 9},
        {"three quarters of the rule", [](double t) { return 0.75 * kRule * t; }, 17},
        {"steady, then stops after a minute", [](double t) { return 1.5 * kRule * std::min(t, 60.0); }, 17},
        {"bursts five windows apart", bursts(25, 0.5, 2), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int at = cutAt(c.reader, 200);
        EXPECT_GT(at, 0) << "never cut";
        EXPECT_LE(at, c.byWindow);
    }
}

} // namespace
} // namespace wjweb::host
