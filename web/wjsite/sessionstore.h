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

// The visitors' sessions, held flat: 128-bit random ids, an idle timeout and a cap on live sessions
// (the least recently used goes first), so visitors that never send their cookie back cannot grow it
// without bound. An id the store does not know (or no longer knows) gets a fresh session with a new id:
// a visitor never chooses his own.
class SessionStore
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Entry
    {
        std::mutex mutex; // one request of a session at a time, as the old server ran them
        Session session;
        std::string id;
        std::string token; // the forms' token, compared on every POST that changes something

    private:
        friend class SessionStore;
        std::chrono::steady_clock::time_point lastUsed;
        std::list<std::string>::iterator lru;
    };

    SessionStore(std::chrono::seconds idle, std::size_t cap, Clock clock = {});

    // The live session of `id`, or a new one; `created` tells which.
    std::shared_ptr<Entry> acquire(std::string_view id, bool& created);
    // A new id and token for the same values (at a login).
    void renew(const std::shared_ptr<Entry>& entry);
    void remove(Entry& entry);
    std::size_t size() const;

    static constexpr std::size_t IdLength = 32; // hex digits of 128 bits

private:
    // A new id and token for the entry, placed first in the LRU order; the cap trimmed.
    void insertFresh(const std::shared_ptr<Entry>& entry, std::chrono::steady_clock::time_point now);
    void dropExpired(std::chrono::steady_clock::time_point now);

    std::chrono::seconds m_idle;
    std::size_t m_cap;
    Clock m_clock;
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<Entry>> m_entries;
    std::list<std::string> m_lru; // most recently used first
};

// 128 random bits as 32 lower-case hex digits.
std::string randomHex128();

} // namespace wjweb::host
