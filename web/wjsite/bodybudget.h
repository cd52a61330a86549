#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace wjweb::host {

// Request bodies' bytes held across connections, against a ceiling, and each address's against a
// share of what the others leave free: a quarter of it (a quarter of the whole alone), but never
// less than a floor that lets one ordinary large form through, so long as the whole stays under the
// ceiling. So many small holders leave everyone else almost all of it, and no address, nor a few,
// takes the whole; addresses that each take their floor fill it only when as many of them as it
// holds floors send that much.
// A body's first SmallBodyBytes are its connection's own and count for nothing here: a sign-in or
// an ordinary form never waits on big bodies; the connection limits bound that memory.
class BodyBudget
{
public:
    static constexpr std::uint64_t SmallBodyBytes = 8 * 1024;

    BodyBudget(std::uint64_t limit, std::uint64_t floor)
        : m_limit(limit)
        , m_floor(floor)
    {}

    // What a body's buffer growing from `reserved` bytes by `more` costs the budget.
    static std::uint64_t counted(std::uint64_t reserved, std::uint64_t more);
    // What one address may hold in all while the others hold `others`.
    std::uint64_t share(std::uint64_t others) const;

    // Takes `bytes` for `address`; false (nothing taken) past the ceiling or the address's share.
    bool take(const std::string& address, std::uint64_t bytes);
    void give(const std::string& address, std::uint64_t bytes);

private:
    const std::uint64_t m_limit;
    const std::uint64_t m_floor;
    std::mutex m_mutex;
    std::uint64_t m_used = 0;
    std::unordered_map<std::string, std::uint64_t> m_held; // by address, only while it holds some
};

} // namespace wjweb::host
