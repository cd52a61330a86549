/*
 * Hands out running slots from three rooms and keeps those that must wait in one list, in order of
 * arrival. enter() takes a slot, queues the caller or refuses; when a Turn is reset or destroyed,
 * its slot goes back and whatever is free is granted to those waiting. The counters by address,
 * group, network and account change together with the list, under m_mutex. Callbacks are gathered
 * while it is held and called after its release.
 */
#include "checkqueue.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace wjweb::host {

namespace {

std::string groupShare(const AddressKeys& from)
{
    // Groups and networks are counted in one table; the prefix keeps a group and a network of the
    // same spelling from sharing a count.
    return "g\n" + from.group;
}

std::string networkShare(const std::string& network)
{
    return "n\n" + network;
}

bool isKnown(CheckQueue::Kind kind)
{
    return kind == CheckQueue::Kind::Known || kind == CheckQueue::Kind::KnownAdministrator;
}

} // namespace

CheckQueue::Turn& CheckQueue::Turn::operator=(Turn&& other) noexcept
{
    if (this != &other) {
        // The turn held so far is given back first; overwritten, its slot would count as running
        // for good.
        reset();
        // The source is left without a queue, so its destructor does not give the same slot back a
        // second time.
        m_queue = std::exchange(other.m_queue, nullptr);
        m_from = std::move(other.m_from);
        m_account = std::move(other.m_account);
        m_kind = other.m_kind;
        m_room = other.m_room;
        m_expired = std::exchange(other.m_expired, false);
    }
    return *this;
}

void CheckQueue::Turn::reset()
{
    // Cleared before anything else, so a second reset(), or the destructor after it, finds nothing
    // to give back.
    CheckQueue* queue = std::exchange(m_queue, nullptr);
    if (!queue)
        return;
    Granted granted;
    {
        std::lock_guard lock(queue->m_mutex);
        queue->giveBack(*this);
        queue->grantWaiting(granted);
    }
    // Called with the mutex free: a callback may end its turn at once, which comes back into
    // reset() and locks the same non-recursive mutex.
    for (auto& [resume, turn] : granted)
        resume(std::move(turn));
}

CheckQueue::CheckQueue(Limits limits, Clock clock)
    : m_limits(limits)
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{}

std::string CheckQueue::keyOf(Kind kind, const std::string& key)
{
    return std::to_string(static_cast<int>(kind)) + "\n" + key;
}

int CheckQueue::count(const Table& table, const std::string& key, int Counts::*field)
{
    // A lookup that adds nothing: asking about an unseen key leaves no empty entry behind.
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
        // A network's share is half of what the others leave: when one holds its half, a second
        // cannot take the rest whole (with two checks, the second goes round the others in turn).
        const int half = std::max(1, m_limits.checks / 2);
        const int network = count(m_commonShares, networkShare(from.network), &Counts::running);
        // With 8 checks and no other network running, a network may run 4; once another runs 4,
        // its share is (8 - 4) / 2 = 2. The lower bound of one lets a second network in when there
        // are only two checks.
        const int others = m_running[CommonRoom] - network;
        return m_running[CommonRoom] < m_limits.checks &&
               count(m_commonShares, groupShare(from), &Counts::running) < half &&
               network < std::max(1, (m_limits.checks - others) / 2);
    }
    }
}

int CheckQueue::roomFor(const AddressKeys& from, Kind kind, const std::string& account, bool commonToo) const
{
    // Rooms, one past the last room, is the answer for none.
    if (count(m_addresses, keyOf(kind, from.address), &Counts::running) > 0)
        return Rooms;
    const bool known = isKnown(kind);
    if (known && count(m_accounts, account, &Counts::running) > 0)
        return Rooms;
    static const std::vector<int> rooms[] = {
        {CommonRoom},                                 // Common
        {AdministratorsRoom},                         // Administrator
        {KnownRoom, CommonRoom},                      // Known
        {AdministratorsRoom, KnownRoom, CommonRoom}, // KnownAdministrator
    };
    for (const int room : rooms[static_cast<int>(kind)]) {
        // Passed over, not refused: a known sign-in still gets its own rooms, and the common one
        // is tried only in the pass that allows it.
        if (room == CommonRoom && known && !commonToo)
            continue;
        if (roomFree(room, from))
            return room;
    }
    return Rooms;
}

int CheckQueue::networkWaitingShare(Kind kind, const AddressKeys& from) const
{
    const int own = count(m_networks, keyOf(kind, from.network), &Counts::waiting);
    // The network's own places are left out, as the result is compared with that same count. With
    // 32 places and 16 per network: alone it may hold 16, beside others holding 16 it may hold 8,
    // beside 24 it may hold 4.
    const int others = m_waiting[static_cast<int>(kind)] - own;
    return std::min(m_limits.waitingPerNetwork, std::max(1, (m_limits.waiting - others) / 2));
}

// Needs m_mutex held and a room that roomFor() has just returned, as nothing is checked again
// here. What it raises, giveBack() must lower under the same keys, which is why the turn carries
// copies of them.
void CheckQueue::take(Turn& turn, const AddressKeys& from, Kind kind, const std::string& account, int room)
{
    ++m_addresses[keyOf(kind, from.address)].running;
    ++m_running[room];
    if (room == CommonRoom) {
        ++m_commonShares[groupShare(from)].running;
        ++m_commonShares[networkShare(from.network)].running;
    }
    if (isKnown(kind))
        ++m_accounts[account].running;
    else
        m_lastTurn[from.network] = ++m_turns;
    turn.m_queue = this;
    turn.m_from = from;
    turn.m_account = isKnown(kind) ? account : std::string();
    turn.m_kind = kind;
    turn.m_room = room;
}

void CheckQueue::giveBack(const Turn& turn)
{
    lower(m_addresses, keyOf(turn.m_kind, turn.m_from.address), &Counts::running);
    --m_running[turn.m_room];
    if (turn.m_room == CommonRoom) {
        lower(m_commonShares, groupShare(turn.m_from), &Counts::running);
        lower(m_commonShares, networkShare(turn.m_from.network), &Counts::running);
    }
    if (isKnown(turn.m_kind))
        lower(m_accounts, turn.m_account, &Counts::running);
    // Comes after the counts are lowered, or this turn would still count as running and keep the
    // stamp.
    forgetTurnsOf(turn.m_from.network);
}

void CheckQueue::forgetTurnsOf(const std::string& network)
{
    // A network with no stamp ranks as the oldest. Dropping stamps of networks that neither run a
    // common check nor wait without a cookie keeps the table from growing with every network seen.
    if (count(m_commonShares, networkShare(network), &Counts::running) == 0 &&
        count(m_networks, keyOf(Kind::Common, network), &Counts::waiting) == 0 &&
        count(m_networks, keyOf(Kind::Administrator, network), &Counts::waiting) == 0)
        m_lastTurn.erase(network);
}

void CheckQueue::wait(const Waiter& waiter, int step)
{
    // step is 1 on joining the queue and -1 on leaving it. The same counters must move both ways,
    // or a share would stay used up by a waiter long gone.
    m_waiting[static_cast<int>(waiter.kind)] += step;
    const std::pair<Table*, const std::string*> shares[] = {
        {&m_addresses, &waiter.from.address}, {&m_groups, &waiter.from.group}, {&m_networks, &waiter.from.network}};
    for (const auto& [table, key] : shares) {
        if (step > 0)
            ++(*table)[keyOf(waiter.kind, *key)].waiting;
        else
            lower(*table, keyOf(waiter.kind, *key), &Counts::waiting);
    }
    if (isKnown(waiter.kind)) {
        if (step > 0)
            ++m_accounts[waiter.account].waiting;
        else
            lower(m_accounts, waiter.account, &Counts::waiting);
    }
}

void CheckQueue::lower(Table& table, const std::string& key, int Counts::*field)
{
    const auto it = table.find(key);
    if (it == table.end())
        return;
    --(it->second.*field);
    // An entry holds both counts, so it goes only when neither is in use; the tables then hold
    // only keys that are running or waiting.
    if (it->second.running <= 0 && it->second.waiting <= 0)
        table.erase(it);
}

void CheckQueue::grant(std::list<Waiter>::iterator it, int room, Granted& granted)
{
    // The order matters: the waiter's keys are read for both counts before its callback is moved
    // out, and the erase comes last because it ends the iterator.
    wait(*it, -1);
    Turn turn;
    take(turn, it->from, it->kind, it->account, room);
    granted.emplace_back(std::move(it->resume), std::move(turn));
    m_queue.erase(it);
}

void CheckQueue::grantWaiting(Granted& granted)
{
    // Known sign-ins first in the rooms nobody else takes, in their order of arrival (one held back
    // by its address's or its account's share lets those behind it pass).
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        // Taken before grant(), which may erase the current element.
        const auto next = std::next(it);
        if (isKnown(it->kind)) {
            const int room = roomFor(it->from, it->kind, it->account, false);
            if (room != Rooms)
                grant(it, room, granted);
        }
        it = next;
    }
    // Then the posts without a device cookie: each free check to the network running the fewest,
    // whose last turn is the oldest, and its first to arrive.
    for (;;) {
        // One grant per round, then a fresh scan, because each grant changes the running counts
        // and stamps that the choice rests on.
        auto best = m_queue.end();
        int bestRoom = Rooms;
        std::tuple<int, std::uint64_t> bestKey;
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if (isKnown(it->kind))
                continue;
            const int room = roomFor(it->from, it->kind, it->account, false);
            if (room == Rooms)
                continue;
            const auto last = m_lastTurn.find(it->from.network);
            const std::tuple<int, std::uint64_t> key{
                count(m_commonShares, networkShare(it->from.network), &Counts::running),
                last == m_lastTurn.end() ? 0 : last->second};
            // Fewest running decides first, then the older stamp: (0, 7) goes before (1, 2), and
            // (0, 3) before (0, 7). The strict comparison leaves a tie to the one that arrived
            // first.
            if (best == m_queue.end() || key < bestKey) {
                best = it;
                bestRoom = room;
                bestKey = key;
            }
        }
        if (best == m_queue.end())
            break;
        grant(best, bestRoom, granted);
    }
    // A common check that none of them may take goes to a known sign-in.
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        const auto next = std::next(it);
        if (isKnown(it->kind)) {
            const int room = roomFor(it->from, it->kind, it->account, true);
            if (room != Rooms)
                grant(it, room, granted);
        }
        it = next;
    }
}

CheckQueue::Outcome CheckQueue::enter(const AddressKeys& from, Kind kind, const std::string& account,
                                      Resume resume, Turn& turn)
{
    std::lock_guard lock(m_mutex);
    const bool known = isKnown(kind);
    // A common check free now is one no post without a cookie that waits may take.
    const int room = roomFor(from, kind, account, true);
    // Jumps no queue: running counts fall only in giveBack(), and reset() offers the freed slot to
    // those waiting before it lets go of the lock.
    if (room != Rooms) {
        take(turn, from, kind, account, room);
        return Outcome::Granted;
    }
    // A caller without a callback cannot be told of its turn later, so it gets Full instead of a
    // place.
    if (!resume || m_waiting[static_cast<int>(kind)] >= m_limits.waiting ||
        count(m_addresses, keyOf(kind, from.address), &Counts::waiting) >= m_limits.waitingPerAddress ||
        count(m_groups, keyOf(kind, from.group), &Counts::waiting) >= m_limits.waitingPerGroup ||
        count(m_networks, keyOf(kind, from.network), &Counts::waiting) >= networkWaitingShare(kind, from) ||
        (known && count(m_accounts, account, &Counts::waiting) >= m_limits.waitingPerAccount))
        return Outcome::Full;
    m_queue.push_back(
        Waiter{from, known ? account : std::string(), kind, std::move(resume), m_clock() + m_limits.wait});
    wait(m_queue.back(), 1);
    return Outcome::Queued;
}

void CheckQueue::expire()
{
    std::list<Waiter> expired;
    Granted granted;
    {
        std::lock_guard lock(m_mutex);
        const auto now = m_clock();
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            const auto next = std::next(it);
            if (it->deadline <= now) {
                wait(*it, -1);
                forgetTurnsOf(it->from.network);
                // Splicing moves the node itself, so the callback outlives the lock and can be
                // called below. The counts are lowered first, since forgetTurnsOf() looks at them.
                expired.splice(expired.end(), m_queue, it);
            }
            it = next;
        }
        if (!expired.empty())
            grantWaiting(granted);
    }
    for (Waiter& w : expired) {
        // This turn has no queue, so its end gives back nothing; the flag alone tells it from a
        // default one.
        Turn none;
        none.m_expired = true;
        w.resume(std::move(none));
    }
    for (auto& [resume, turn] : granted)
        resume(std::move(turn));
}

void CheckQueue::dropWaiting()
{
    std::list<Waiter> dropped;
    {
        std::lock_guard lock(m_mutex);
        // All counts are lowered before any stamp is looked at, as a stamp stays while its network
        // still has a waiter. The callbacks are destroyed uncalled, after the lock is released;
        // turns already running are untouched.
        for (const Waiter& w : m_queue)
            wait(w, -1);
        dropped.swap(m_queue);
        for (const Waiter& w : dropped)
            forgetTurnsOf(w.from.network);
    }
}

} // namespace wjweb::host
