#include "checkqueue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace wjweb::host {

CheckQueue::Turn& CheckQueue::Turn::operator=(Turn&& other) noexcept
{
    if (this != &other) {
        reset();
        m_queue = std::exchange(other.m_queue, nullptr);
        m_address = std::move(other.m_address);
        m_group = std::move(other.m_group);
        m_kind = other.m_kind;
        m_reserved = other.m_reserved;
    }
    return *this;
}

void CheckQueue::Turn::reset()
{
    CheckQueue* queue = std::exchange(m_queue, nullptr);
    if (!queue)
        return;
    std::vector<std::pair<Resume, Turn>> granted;
    {
        std::lock_guard lock(queue->m_mutex);
        queue->giveBack(*this);
        // The room goes to the first that may take it: one held back by its address's or its
        // group's share lets those behind it pass.
        for (auto it = queue->m_queue.begin(); it != queue->m_queue.end();) {
            bool reserved = false;
            if (!queue->mayRun(it->address, it->group, it->kind, reserved)) {
                ++it;
                continue;
            }
            const int kind = static_cast<int>(it->kind);
            --queue->m_waiting[kind];
            lower(queue->m_addresses, keyOf(it->kind, it->address), &Counts::waiting);
            lower(queue->m_groups, keyOf(it->kind, it->group), &Counts::waiting);
            Turn turn;
            queue->take(turn, it->address, it->group, it->kind, reserved);
            granted.emplace_back(std::move(it->resume), std::move(turn));
            it = queue->m_queue.erase(it);
        }
    }
    for (auto& [resume, turn] : granted)
        resume(std::move(turn));
}

CheckQueue::CheckQueue(Limits limits)
    : m_limits(limits)
{}

std::string CheckQueue::keyOf(Kind kind, const std::string& key)
{
    return (kind == Kind::Administrator ? "a\n" : "c\n") + key;
}

bool CheckQueue::mayRun(const std::string& address, const std::string& group, Kind kind, bool& reserved) const
{
    const auto own = m_addresses.find(keyOf(kind, address));
    if (own != m_addresses.end() && own->second.running > 0)
        return false;
    if (kind == Kind::Administrator && m_administratorRunning < m_limits.administratorChecks) {
        reserved = true;
        return true;
    }
    const auto shared = m_groupCommon.find(group);
    const int groupRunning = shared == m_groupCommon.end() ? 0 : shared->second.running;
    if (m_running < m_limits.checks && groupRunning < std::max(1, m_limits.checks / 2)) {
        reserved = false;
        return true;
    }
    return false;
}

void CheckQueue::take(Turn& turn, const std::string& address, const std::string& group, Kind kind,
                      bool reserved)
{
    ++m_addresses[keyOf(kind, address)].running;
    if (reserved) {
        ++m_administratorRunning;
    } else {
        ++m_running;
        ++m_groupCommon[group].running;
    }
    turn.m_queue = this;
    turn.m_address = address;
    turn.m_group = group;
    turn.m_kind = kind;
    turn.m_reserved = reserved;
}

void CheckQueue::giveBack(const Turn& turn)
{
    lower(m_addresses, keyOf(turn.m_kind, turn.m_address), &Counts::running);
    if (turn.m_reserved) {
        --m_administratorRunning;
    } else {
        --m_running;
        lower(m_groupCommon, turn.m_group, &Counts::running);
    }
}

void CheckQueue::lower(Table& table, const std::string& key, int Counts::*field)
{
    const auto it = table.find(key);
    if (it == table.end())
        return;
    --(it->second.*field);
    if (it->second.running <= 0 && it->second.waiting <= 0)
        table.erase(it);
}

CheckQueue::Outcome CheckQueue::enter(const std::string& address, const std::string& group, Kind kind,
                                      Resume resume, Turn& turn)
{
    std::lock_guard lock(m_mutex);
    bool reserved = false;
    if (mayRun(address, group, kind, reserved)) {
        take(turn, address, group, kind, reserved);
        return Outcome::Granted;
    }
    const auto own = m_addresses.find(keyOf(kind, address));
    const auto shared = m_groups.find(keyOf(kind, group));
    if (!resume || m_waiting[static_cast<int>(kind)] >= m_limits.waiting ||
        (own != m_addresses.end() && own->second.waiting >= m_limits.waitingPerAddress) ||
        (shared != m_groups.end() && shared->second.waiting >= m_limits.waitingPerGroup))
        return Outcome::Full;
    ++m_waiting[static_cast<int>(kind)];
    ++m_addresses[keyOf(kind, address)].waiting;
    ++m_groups[keyOf(kind, group)].waiting;
    m_queue.push_back(Waiter{address, group, kind, std::move(resume)});
    return Outcome::Queued;
}

void CheckQueue::dropWaiting()
{
    std::list<Waiter> dropped;
    {
        std::lock_guard lock(m_mutex);
        for (const Waiter& w : m_queue) {
            --m_waiting[static_cast<int>(w.kind)];
            lower(m_addresses, keyOf(w.kind, w.address), &Counts::waiting);
            lower(m_groups, keyOf(w.kind, w.group), &Counts::waiting);
        }
        dropped.swap(m_queue);
    }
}

} // namespace wjweb::host
