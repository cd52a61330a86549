#include "checkqueue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace wjweb::host {

namespace {

std::string groupShare(const AddressKeys& from)
{
    return "g\n" + from.group;
}

std::string networkShare(const AddressKeys& from)
{
    return "n\n" + from.network;
}

bool isKnown(CheckQueue::Kind kind)
{
    return kind == CheckQueue::Kind::Known || kind == CheckQueue::Kind::KnownAdministrator;
}

} // namespace

CheckQueue::Turn& CheckQueue::Turn::operator=(Turn&& other) noexcept
{
    if (this != &other) {
        reset();
        m_queue = std::exchange(other.m_queue, nullptr);
        m_from = std::move(other.m_from);
        m_kind = other.m_kind;
        m_room = other.m_room;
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
        // The room goes to the first that may take it, known browsers before the others: one held
        // back by its address's, its group's or its network's share lets those behind it pass.
        for (const bool known : {true, false}) {
            for (auto it = queue->m_queue.begin(); it != queue->m_queue.end();) {
                const int room = isKnown(it->kind) == known ? queue->roomFor(it->from, it->kind) : Rooms;
                if (room == Rooms) {
                    ++it;
                    continue;
                }
                queue->wait(*it, -1);
                Turn turn;
                queue->take(turn, it->from, it->kind, room);
                granted.emplace_back(std::move(it->resume), std::move(turn));
                it = queue->m_queue.erase(it);
            }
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
    return std::to_string(static_cast<int>(kind)) + "\n" + key;
}

int CheckQueue::count(const Table& table, const std::string& key, int Counts::*field)
{
    const auto it = table.find(key);
    return it == table.end() ? 0 : it->second.*field;
}

bool CheckQueue::roomFree(int room, const AddressKeys& from) const
{
    switch (room) {
    case AdministratorsRoom:
        return m_running[room] < m_limits.administratorChecks;
    case KnownRoom:
        return m_running[room] < m_limits.knownChecks;
    default: {
        const int half = std::max(1, m_limits.checks / 2);
        return m_running[CommonRoom] < m_limits.checks &&
               count(m_commonShares, groupShare(from), &Counts::running) < half &&
               count(m_commonShares, networkShare(from), &Counts::running) < half;
    }
    }
}

int CheckQueue::roomFor(const AddressKeys& from, Kind kind) const
{
    if (count(m_addresses, keyOf(kind, from.address), &Counts::running) > 0)
        return Rooms;
    static const std::vector<int> rooms[] = {
        {CommonRoom},                                 // Common
        {AdministratorsRoom},                         // Administrator
        {KnownRoom, CommonRoom},                      // Known
        {AdministratorsRoom, KnownRoom, CommonRoom}, // KnownAdministrator
    };
    for (const int room : rooms[static_cast<int>(kind)]) {
        if (roomFree(room, from))
            return room;
    }
    return Rooms;
}

void CheckQueue::take(Turn& turn, const AddressKeys& from, Kind kind, int room)
{
    ++m_addresses[keyOf(kind, from.address)].running;
    ++m_running[room];
    if (room == CommonRoom) {
        ++m_commonShares[groupShare(from)].running;
        ++m_commonShares[networkShare(from)].running;
    }
    turn.m_queue = this;
    turn.m_from = from;
    turn.m_kind = kind;
    turn.m_room = room;
}

void CheckQueue::giveBack(const Turn& turn)
{
    lower(m_addresses, keyOf(turn.m_kind, turn.m_from.address), &Counts::running);
    --m_running[turn.m_room];
    if (turn.m_room == CommonRoom) {
        lower(m_commonShares, groupShare(turn.m_from), &Counts::running);
        lower(m_commonShares, networkShare(turn.m_from), &Counts::running);
    }
}

void CheckQueue::wait(const Waiter& waiter, int step)
{
    m_waiting[static_cast<int>(waiter.kind)] += step;
    const std::pair<Table*, const std::string*> shares[] = {
        {&m_addresses, &waiter.from.address}, {&m_groups, &waiter.from.group}, {&m_networks, &waiter.from.network}};
    for (const auto& [table, key] : shares) {
        if (step > 0)
            ++(*table)[keyOf(waiter.kind, *key)].waiting;
        else
            lower(*table, keyOf(waiter.kind, *key), &Counts::waiting);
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

CheckQueue::Outcome CheckQueue::enter(const AddressKeys& from, Kind kind, Resume resume, Turn& turn)
{
    std::lock_guard lock(m_mutex);
    const int room = roomFor(from, kind);
    if (room != Rooms) {
        take(turn, from, kind, room);
        return Outcome::Granted;
    }
    if (!resume || m_waiting[static_cast<int>(kind)] >= m_limits.waiting ||
        count(m_addresses, keyOf(kind, from.address), &Counts::waiting) >= m_limits.waitingPerAddress ||
        count(m_groups, keyOf(kind, from.group), &Counts::waiting) >= m_limits.waitingPerGroup ||
        count(m_networks, keyOf(kind, from.network), &Counts::waiting) >= m_limits.waitingPerNetwork)
        return Outcome::Full;
    m_queue.push_back(Waiter{from, kind, std::move(resume)});
    wait(m_queue.back(), 1);
    return Outcome::Queued;
}

void CheckQueue::dropWaiting()
{
    std::list<Waiter> dropped;
    {
        std::lock_guard lock(m_mutex);
        for (const Waiter& w : m_queue)
            wait(w, -1);
        dropped.swap(m_queue);
    }
}

} // namespace wjweb::host
