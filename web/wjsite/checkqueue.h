#pragma once

#include "addresskey.h"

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
// Rooms, so that nobody without a device cookie keeps its holder out:
// - the common checks, for every post without a device cookie;
// - the known browsers' check, for sign-ins that present a device cookie of the name they post;
// - the administrators' check, for administrators' sign-ins with their device cookie, and for posts
//   to the administrators' login only while no administrator holds one (the first sign-in).
// Each kind of check waits in a queue of its own; a known sign-in takes a common check too when one
// is free, and known sign-ins that wait get a room that frees before the others. Shares, so that no
// small group takes every check or every place:
// - an address runs one check at a time (per kind) and has a few waiting at most;
// - a group (an IPv6 /56; an IPv4 address is a group of its own) and a network (an IPv4 /24, an
//   IPv6 /48) each run at most half the common checks and have a bounded part of each queue.
// A queue that is full is the visitor's answer: come back later.
class CheckQueue
{
public:
    enum class Kind
    {
        Common,
        Administrator,      // a post to the administrators' login while no administrator holds a device cookie
        Known,              // a member's sign-in with the device cookie of the name it posts
        KnownAdministrator, // an administrator's, likewise
    };
    enum class Outcome
    {
        Granted,
        Queued,
        Full,
    };

    struct Limits
    {
        int checks = 2;              // the common checks
        int administratorChecks = 1; // beside them, the administrators' own
        int knownChecks = 1;         // and the known browsers' own
        int waiting = 32;            // of each kind
        int waitingPerAddress = 4;   // of each kind
        int waitingPerGroup = 8;     // of each kind
        int waitingPerNetwork = 16;  // of each kind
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
        AddressKeys m_from;
        Kind m_kind = Kind::Common;
        int m_room = 0;
    };

    // Called once with the turn of a check that waited (on the thread that gave a turn back).
    using Resume = std::function<void(Turn)>;

    explicit CheckQueue(Limits limits);
    CheckQueue(const CheckQueue&) = delete;
    CheckQueue& operator=(const CheckQueue&) = delete;

    // A check of `kind` for a visitor at `from`: Granted with `turn` set, Queued (`resume` gets the
    // turn later) or Full (neither).
    Outcome enter(const AddressKeys& from, Kind kind, Resume resume, Turn& turn);

    // The waiting checks are dropped unrun: the host stops.
    void dropWaiting();

private:
    enum Room
    {
        CommonRoom,
        AdministratorsRoom,
        KnownRoom,
        Rooms,
    };
    struct Waiter
    {
        AddressKeys from;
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
    // The room such a check may run in now (Rooms for none); nothing is taken.
    int roomFor(const AddressKeys& from, Kind kind) const;
    bool roomFree(int room, const AddressKeys& from) const;
    void take(Turn& turn, const AddressKeys& from, Kind kind, int room);
    void giveBack(const Turn& turn);
    void wait(const Waiter& waiter, int step);
    static void lower(Table& table, const std::string& key, int Counts::*field);
    static int count(const Table& table, const std::string& key, int Counts::*field);

    const Limits m_limits;
    mutable std::mutex m_mutex;
    int m_running[Rooms] = {0, 0, 0};
    int m_waiting[4] = {0, 0, 0, 0}; // by kind
    Table m_addresses;               // by kind and address
    Table m_groups;                  // by kind and group: waiting
    Table m_networks;                // by kind and network: waiting
    Table m_commonShares;            // by group and by network: running in the common checks
    std::list<Waiter> m_queue;       // in their order of arrival
};

} // namespace wjweb::host
