#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace wjweb::host {

// Request bodies' bytes held across connections, against a ceiling, and each address's against a
// share of it that shrinks as more addresses hold bodies: with n holding (the asking one counted),
// 3/((n+2)(n+3)) of the ceiling, i.e. a quarter alone, 3/20 with two, a tenth with three. Those
// shares add up to the ceiling over any number of addresses, so addresses taking theirs one after
// another never fill it: with n holding, 3/(n+3) of it stays free for the next.
// A body's first SmallBodyBytes are its connection's own and count for nothing here: a sign-in or
// an ordinary form never waits on big bodies; the connection limits bound that memory.
class BodyBudget
{
public:
    static constexpr std::uint64_t SmallBodyBytes = 8 * 1024;

    explicit BodyBudget(std::uint64_t limit)
        : m_limit(limit)
    {}

    // What a body's buffer growing from `reserved` bytes by `more` costs the budget.
    static std::uint64_t counted(std::uint64_t reserved, std::uint64_t more);
    // The share of one address while `holders` addresses (itself among them) hold bodies.
    std::uint64_t share(std::size_t holders) const;

    // Takes `bytes` for `address`; false (nothing taken) past the ceiling or the address's share.
    bool take(const std::string& address, std::uint64_t bytes);
    void give(const std::string& address, std::uint64_t bytes);

private:
    const std::uint64_t m_limit;
    std::mutex m_mutex;
    std::uint64_t m_used = 0;
    std::unordered_map<std::string, std::uint64_t> m_held; // by address, only while it holds some
};

} // namespace wjweb::host
