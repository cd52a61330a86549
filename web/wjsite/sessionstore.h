#pragma once

#include "wjdll/pagecontext.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wjweb::host {

// The visitors' sessions, held flat: 128-bit random ids, an idle timeout and three budgets, each
// with its own least-recently-used order. A new session counts as anonymous until its visitor sends
// the cookie back; then it is a visitor's; a login makes it signed in. A full budget drops its own
// least recently used only, so visitors that never return their cookie cannot push out anyone who
// did, and a signed-in session ends only by its idle timeout or a logout (a login finding that
// budget full is refused instead). Administrators sign in within room of their own, so members
// filling theirs cannot keep the site's administrator out. An id the store does not know (or no longer knows) gets a fresh
// session with a new id: a visitor never chooses his own.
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
    };

    struct Entry
    {
        std::mutex mutex; // one request of a session at a time, as the old server ran them
        Session session;
        std::string id;
        std::string token; // the forms' token, compared on every POST that changes something

    private:
        friend class SessionStore;
        Tier tier = Tier::Anonymous;
        std::chrono::steady_clock::time_point lastUsed;
        std::list<std::string>::iterator lru;
    };

    SessionStore(std::chrono::seconds idle, Budgets budgets, Clock clock = {});

    // The live session of `id`, or a new one; `created` tells which.
    std::shared_ptr<Entry> acquire(std::string_view id, bool& created);
    // A login: a new id and token for the same values, and the session signed in (SignedIn or
    // Administrator). False (nothing changed) when that tier's budget is full.
    bool renew(const std::shared_ptr<Entry>& entry, Tier tier = Tier::SignedIn);
    void remove(Entry& entry);
    std::size_t size() const;
    std::size_t size(Tier tier) const;

    static constexpr std::size_t IdLength = 32; // hex digits of 128 bits

private:
    std::list<std::string>& order(Tier tier) { return m_order[static_cast<int>(tier)]; }
    std::size_t budget(Tier tier) const;
    // A new id for the entry, placed first in its tier's order.
    void insert(const std::shared_ptr<Entry>& entry, std::chrono::steady_clock::time_point now);
    void unlink(Entry& entry);
    void trim(Tier tier);
    void dropExpired(std::chrono::steady_clock::time_point now);

    std::chrono::seconds m_idle;
    Budgets m_budgets;
    Clock m_clock;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<Entry>> m_entries;
    std::list<std::string> m_order[4]; // per tier, most recently used first
};

// 128 random bits as 32 lower-case hex digits.
std::string randomHex128();

} // namespace wjweb::host
