#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace wjweb::host {

// The minimum-progress rule for a body being read or an answer being taken, judged at the end of
// each window. Since its start the client must have moved the rule's bytes for all but four windows
// of the time, and over the last four windows (once four have passed) the bytes of one. So a client
// above the rule on average may pause for up to three windows at a time, however it takes its bytes
// (in bursts, through a small receive window, at a rate a client holds itself to), while one that
// stops, or moves less than a quarter of the rule over four windows, is cut within five windows,
// however much it took before.
class ProgressJudge
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ProgressJudge(std::uint64_t bytesPerSecond)
        : m_bytesPerSecond(bytesPerSecond)
    {}

    // A new body or answer, judged every `window`: its progress (bytes moved) starts at zero now.
    void start(Clock::time_point now, Clock::duration window);
    // At a window's end, with the bytes moved since start(): false when the client fell behind.
    bool keepsUp(Clock::time_point now, std::uint64_t progress);

private:
    struct Sample
    {
        Clock::time_point at;
        std::uint64_t progress = 0;
    };
    static constexpr std::size_t kPause = 3;        // windows a client may move nothing in, one after another
    static constexpr std::size_t kSpan = kPause + 1; // windows of the recent progress, and of the lag allowed
    // Whether `moved` bytes since `from` are the rule's for all but `lag` of the time since.
    bool enough(const Sample& from, Clock::time_point now, std::uint64_t progress, Clock::duration lag) const;

    const std::uint64_t m_bytesPerSecond;
    Clock::duration m_window{};
    Sample m_start;
    std::array<Sample, kSpan + 1> m_recent{}; // the last windows' ends, oldest first
    std::size_t m_count = 0;
};

} // namespace wjweb::host
