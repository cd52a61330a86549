#pragma once

#include "sessionturns.h"
#include "siteaccounts.h"

#include "wjdll/pagecontext.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wjweb::host {

// The visitors' sessions, held flat: 128-bit random ids, an idle timeout and three budgets, each
// with its own least-recently-used order. A new session counts as anonymous until its visitor sends
// the cookie back; then it is a visitor's; a login makes it signed in. A full budget drops its own
// least recently used only, so visitors that never return their cookie cannot push out anyone who
// did. Administrators sign in within room of their own, so members filling theirs cannot keep the
// site's administrator out. Within a signed-in room each account holds a few sessions at most (its
// least recently used ends when it signs in again past them), and a login finding the room full
// ends the least recently used session of the account holding the most: however often one account
// signs in, it never keeps another out. An id the store does not know (or no longer knows) gets a
// fresh session with a new id: a visitor never chooses his own.
class SessionStore
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    enum class Tier
    {
        Anonymous,
        Visitor,
        SignedIn,
        Administrator,
    };

    struct Budgets
    {
        std::size_t anonymous = 10000;
        std::size_t visitors = 10000;
        std::size_t signedIn = 1000;
        std::size_t administrators = 16;
        std::size_t perAccount = 8; // in either signed-in room
    };

    struct Entry
    {
        SessionTurns turns; // one request of a session at a time, the others waiting without a thread
        Session session;
        std::string id;
        std::string token; // the forms' token, compared on every POST that changes something
        // The account signed in on the session, with its password hash as it signed in: a page of
        // the session that finds another stored (a password changed, whatever changed it) or the
        // account gone ends the sign-in. Its name is the one its device cookie's entry was given
        // under, which a sign-out takes out without reading the site database.
        struct SignIn
        {
            AccountKind kind = AccountKind::Member;
            long long id = 0;
            std::string passwordHash;
            std::string name;
        };
        std::optional<SignIn> signIn;
        // So, and the session has not signed in since: its sign-in pages say why, in whichever of
        // the browser's tabs they open.
        bool signInEnded = false;

    private:
        friend class SessionStore;
        Tier tier = Tier::Anonymous;
        std::chrono::steady_clock::time_point lastUsed;
        std::list<std::string>::iterator lru;
        std::string account; // signed in: whose
        std::list<std::string>::iterator accountLru;
    };

    SessionStore(std::chrono::seconds idle, Budgets budgets, Clock clock = {});

    // The live session of `id`, or a new one; `created` tells which.
    std::shared_ptr<Entry> acquire(std::string_view id, bool& created);
    // A login of `account`: a new id and token for the same values, and the session signed in
    // (SignedIn or Administrator), another of that room ending when it is full. False (nothing
    // changed) when the room holds none.
    bool renew(const std::shared_ptr<Entry>& entry, Tier tier, std::string_view account);
    void remove(Entry& entry);
    // Whether the session still stands: not removed (a sign-out), pushed out to make room, nor past
    // its idle time. A request that waited for its session's turn asks, as the session may have
    // ended meanwhile, its sign-in with it.
    bool holds(const Entry& entry);
    std::size_t size() const;
    std::size_t size(Tier tier) const;
    // The sessions `account` holds in that room.
    std::size_t size(Tier tier, std::string_view account) const;

    static constexpr std::size_t IdLength = 32; // hex digits of 128 bits

private:
    std::list<std::string>& order(Tier tier) { return m_order[static_cast<int>(tier)]; }
    std::size_t budget(Tier tier) const;
    // A new id for the entry, placed first in its tier's order.
    void insert(const std::shared_ptr<Entry>& entry, std::chrono::steady_clock::time_point now);
    void unlink(Entry& entry);
    // The least recently used session of the list's last id.
    void dropLast(const std::list<std::string>& list);
    // Room for one more session of `account` in a signed-in tier.
    void makeRoom(Tier tier, const std::string& account);
    void trim(Tier tier);
    void dropExpired(std::chrono::steady_clock::time_point now);

    std::chrono::seconds m_idle;
    Budgets m_budgets;
    Clock m_clock;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<Entry>> m_entries;
    std::list<std::string> m_order[4]; // per tier, most recently used first
    // Per tier (the signed-in ones) and account, most recently used first.
    std::unordered_map<std::string, std::list<std::string>> m_accounts[4];
};

// 128 random bits as 32 lower-case hex digits.
std::string randomHex128();

} // namespace wjweb::host
