#pragma once

#include "addresskey.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wjweb::host {

// Password checks (logins, the download password) are slow and take much memory by design, so
// only a few run at once. One that cannot run yet waits its turn in a short queue that holds no page
// thread: its page ends unanswered and runs again, holding the turn, once the turn has come, or
// without it once its wait has run out (it is told to come back). So visitors behind one address
// (an office's NAT) are all checked in turn, the other pages go on, and no post waits without end.
//
// Rooms, so that nobody without a device cookie keeps its holder out:
// - the common checks, for every post without a device cookie;
// - the known browsers' check, for sign-ins that present a device cookie of the name they post;
// - the administrators' check, for administrators' sign-ins with their device cookie, and for posts
//   to the administrators' login only while no administrator holds one (the first sign-in).
// Each kind of check waits in a queue of its own. Shares, so that no small group takes every check,
// every place or every turn:
// - an address runs one check at a time (per kind) and has a few waiting at most;
// - an account's known sign-ins run one check at a time, from however many cookies and addresses,
//   and have a few waiting: one member who knows his password is one visitor, not a crowd;
// - a known sign-in takes a common check only when no post without a cookie could take it;
// - a group (an IPv6 /56; an IPv4 address is a group of its own) runs at most half the common
//   checks, a network (an IPv4 /24, an IPv6 /48) at most half of what the other networks leave
//   (never less than one), and each holds a bounded part of each queue, a network at most half of
//   the places the others leave: two or four networks together never fill it;
// - a freed check goes to the network running the fewest, and among those to the one whose last
//   turn is the oldest: networks that keep posting take turns with a visitor who posts once.
// A queue that is full is the visitor's answer: come back later.
class CheckQueue
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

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
        int waitingPerNetwork = 16;  // of each kind, and no more than half of what the others leave
        int waitingPerAccount = 4;   // known sign-ins of one account
        // How long a check waits for its turn before it is told to come back.
        std::chrono::milliseconds wait = std::chrono::seconds(20);
    };

    // The right to run one check; given back when it goes. A turn that came back empty from the
    // queue is `expired`: its wait ran out.
    class Turn
    {
    public:
        Turn() = default;
        Turn(Turn&& other) noexcept { *this = std::move(other); }
        Turn& operator=(Turn&& other) noexcept;
        ~Turn() { reset(); }
        explicit operator bool() const { return m_queue != nullptr; }
        bool expired() const { return m_expired; }
        void reset();

    private:
        friend class CheckQueue;
        CheckQueue* m_queue = nullptr;
        AddressKeys m_from;
        std::string m_account;
        Kind m_kind = Kind::Common;
        int m_room = 0;
        bool m_expired = false;
    };

    // Called once with the turn of a check that waited, or with an expired one (on the thread that
    // gave a turn back, or that called expire()).
    using Resume = std::function<void(Turn)>;

    explicit CheckQueue(Limits limits, Clock clock = {});
    CheckQueue(const CheckQueue&) = delete;
    CheckQueue& operator=(const CheckQueue&) = delete;

    // A check of `kind` for a visitor at `from` (`account`: whose known sign-in it is, for the known
    // kinds): Granted with `turn` set, Queued (`resume` gets the turn later) or Full (neither).
    Outcome enter(const AddressKeys& from, Kind kind, const std::string& account, Resume resume, Turn& turn);

    // The checks whose wait has run out leave the queue: each `resume` gets an expired turn.
    void expire();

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
        std::string account;
        Kind kind;
        Resume resume;
        std::chrono::steady_clock::time_point deadline;
    };
    struct Counts
    {
        int running = 0;
        int waiting = 0;
    };
    using Table = std::unordered_map<std::string, Counts>;
    using Granted = std::vector<std::pair<Resume, Turn>>;

    static std::string keyOf(Kind kind, const std::string& key);
    // The room such a check may run in now (Rooms for none); nothing is taken. A known one takes a
    // common check only when `commonToo`.
    int roomFor(const AddressKeys& from, Kind kind, const std::string& account, bool commonToo) const;
    bool roomFree(int room, const AddressKeys& from) const;
    int networkWaitingShare(Kind kind, const AddressKeys& from) const;
    void take(Turn& turn, const AddressKeys& from, Kind kind, const std::string& account, int room);
    void giveBack(const Turn& turn);
    void wait(const Waiter& waiter, int step);
    // Hands the free checks to those waiting that may take them.
    void grantWaiting(Granted& granted);
    void grant(std::list<Waiter>::iterator it, int room, Granted& granted);
    void forgetTurnsOf(const std::string& network);
    static void lower(Table& table, const std::string& key, int Counts::*field);
    static int count(const Table& table, const std::string& key, int Counts::*field);

    const Limits m_limits;
    Clock m_clock;
    mutable std::mutex m_mutex;
    int m_running[Rooms] = {0, 0, 0};
    int m_waiting[4] = {0, 0, 0, 0}; // by kind
    Table m_addresses;               // by kind and address
    Table m_groups;                  // by kind and group: waiting
    Table m_networks;                // by kind and network: waiting
    Table m_commonShares;            // by group and by network: running in the common checks
    Table m_accounts;                // known sign-ins by account
    // By network: when it last got a check without a device cookie (a count of turns given), while
    // it runs or waits for one.
    std::unordered_map<std::string, std::uint64_t> m_lastTurn;
    std::uint64_t m_turns = 0;
    std::list<Waiter> m_queue; // in their order of arrival
};

} // namespace wjweb::host
