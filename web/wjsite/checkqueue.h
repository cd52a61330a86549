#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace wjweb::host {

// Password checks (logins, the download password) are slow and take much memory by design, so
// only a few run at once. One that cannot run yet waits its turn in a short queue that holds no page
// thread: its page ends unanswered and runs again, holding the turn, once the turn has come. So
// visitors behind one address (an office's NAT) are all checked in turn, and the other pages go on.
//
// Shares, so that no small group takes every check:
// - an address runs one check at a time (per kind) and has a few waiting at most;
// - a group of addresses (an IPv6 holder's wider prefix; an IPv4 address is a group of its own)
//   runs at most half the common checks and has a bounded part of the queue;
// - the administrators' sign-ins have a check of their own and a queue of their own, which members,
//   names that are no administrator's and the download password never take.
// A queue that is full is the visitor's answer: come back later.
class CheckQueue
{
public:
    enum class Kind
    {
        Common,
        Administrator, // a sign-in under an administrator account's name
    };
    enum class Outcome
    {
        Granted,
        Queued,
        Full,
    };

    struct Limits
    {
        int checks = 2;              // running at once, of any kind
        int administratorChecks = 1; // running beside them, for administrators' sign-ins only
        int waiting = 32;            // of each kind
        int waitingPerAddress = 4;   // of each kind
        int waitingPerGroup = 8;     // of each kind
    };

    // The right to run one check; given back when it goes.
    class Turn
    {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept { *this = std::move(other); }
        Turn& operator=(Turn&& other) noexcept;
        ~Turn() { reset(); }
        explicit operator bool() const { return m_queue != nullptr; }
        void reset();

    private:
        friend class CheckQueue;
        CheckQueue* m_queue = nullptr;
        std::string m_address;
        std::string m_group;
        Kind m_kind = Kind::Common;
        bool m_reserved = false; // runs in the administrators' own check
    };

    // Called once with the turn of a check that waited (on the thread that gave a turn back).
    using Resume = std::function<void(Turn)>;

    explicit CheckQueue(Limits limits);
    CheckQueue(const CheckQueue&) = delete;
    CheckQueue& operator=(const CheckQueue&) = delete;

    // A check for `address` (as the limits key it) of `group`: Granted with `turn` set, Queued
    // (`resume` gets the turn later) or Full (neither).
    Outcome enter(const std::string& address, const std::string& group, Kind kind, Resume resume, Turn& turn);

    // The waiting checks are dropped unrun: the host stops.
    void dropWaiting();

private:
    struct Waiter
    {
        std::string address;
        std::string group;
        Kind kind;
        Resume resume;
    };
    struct Counts
    {
        int running = 0;
        int waiting = 0;
    };
    using Table = std::unordered_map<std::string, Counts>;

    static std::string keyOf(Kind kind, const std::string& key);
    // Whether such a check may run now, and in which room; nothing is taken.
    bool mayRun(const std::string& address, const std::string& group, Kind kind, bool& reserved) const;
    void take(Turn& turn, const std::string& address, const std::string& group, Kind kind, bool reserved);
    void giveBack(const Turn& turn);
    static void lower(Table& table, const std::string& key, int Counts::*field);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    int m_running = 0;              // in the common checks
    int m_administratorRunning = 0; // in the administrators' own
    int m_waiting[2] = {0, 0};      // by kind
    Table m_addresses;              // by kind and address
    Table m_groups;                 // by kind and group: waiting
    Table m_groupCommon;            // by group: running in the common checks
    std::list<Waiter> m_queue;      // in their order of arrival
};

} // namespace wjweb::host
