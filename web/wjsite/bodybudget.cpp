/*
 * Holds a running total and a tally per address under one mutex, so the total is the sum of the
 * tallies. take() raises both or neither.
 */
#include "bodybudget.h"

#include <algorithm>

namespace wjweb::host {

std::uint64_t BodyBudget::counted(std::uint64_t reserved, std::uint64_t more)
{
    // Only growth past the small size costs: from 6000 bytes by 4000, before is 8192 and after
    // 10000, so 1808.
    const std::uint64_t before = std::max(reserved, SmallBodyBytes);
    const std::uint64_t after = std::max(reserved + more, SmallBodyBytes);
    return after - before;
}

std::uint64_t BodyBudget::share(std::uint64_t others) const
{
    return std::max(m_floor, (m_limit - std::min(others, m_limit)) / 4);
}

bool BodyBudget::take(const std::string& address, std::uint64_t bytes)
{
    if (bytes == 0)
        return true;
    std::lock_guard lock(m_mutex);
    const auto it = m_held.find(address);
    const std::uint64_t own = it == m_held.end() ? 0 : it->second;
    // Both differences are clamped or bounded by the total, so the unsigned arithmetic does not
    // wrap below zero.
    if (bytes > m_limit - std::min(m_used, m_limit) || own + bytes > share(m_used - own))
        return false;
    m_held[address] = own + bytes;
    m_used += bytes;
    return true;
}

void BodyBudget::give(const std::string& address, std::uint64_t bytes)
{
    if (bytes == 0)
        return;
    std::lock_guard lock(m_mutex);
    const auto it = m_held.find(address);
    if (it == m_held.end())
        return;
    // Giving back more than is held counts as giving back all of it.
    const std::uint64_t given = std::min(bytes, it->second);
    m_used -= given;
    if ((it->second -= given) == 0)
        m_held.erase(it);
}

} // namespace wjweb::host
