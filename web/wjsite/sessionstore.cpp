#include "sessionstore.h"

#include "wjdll/sitetext.h"

#include <sodium.h>

namespace wjweb::host {

std::string randomHex128()
{
    text::sodiumReady();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string(hex, sizeof bytes * 2);
}

SessionStore::SessionStore(std::chrono::seconds idle, std::size_t cap, Clock clock)
    : m_idle(idle)
    , m_cap(cap)
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

std::shared_ptr<SessionStore::Entry> SessionStore::acquire(std::string_view id, bool& created)
{
    const auto now = m_clock();
    std::lock_guard lock(m_mutex);
    dropExpired(now);
    if (id.size() == IdLength) {
        const auto it = m_entries.find(std::string(id));
        if (it != m_entries.end()) {
            Entry& e = *it->second;
            e.lastUsed = now;
            m_lru.splice(m_lru.begin(), m_lru, e.lru);
            created = false;
            return it->second;
        }
    }
    created = true;
    auto entry = std::make_shared<Entry>();
    insertFresh(entry, now);
    return entry;
}

void SessionStore::insertFresh(const std::shared_ptr<Entry>& entry, std::chrono::steady_clock::time_point now)
{
    do {
        entry->id = randomHex128();
    } while (m_entries.count(entry->id) != 0);
    entry->token = randomHex128();
    entry->lastUsed = now;
    m_lru.push_front(entry->id);
    entry->lru = m_lru.begin();
    m_entries.emplace(entry->id, entry);
    // The least recently used go first once the cap is passed.
    while (m_entries.size() > m_cap) {
        m_entries.erase(m_lru.back());
        m_lru.pop_back();
    }
}

void SessionStore::dropExpired(std::chrono::steady_clock::time_point now)
{
    while (!m_lru.empty()) {
        const auto it = m_entries.find(m_lru.back());
        if (now - it->second->lastUsed <= m_idle)
            break;
        m_entries.erase(it);
        m_lru.pop_back();
    }
}

void SessionStore::renew(const std::shared_ptr<Entry>& entry)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(entry->id);
    if (it != m_entries.end() && it->second == entry) {
        m_lru.erase(entry->lru);
        m_entries.erase(it);
    }
    insertFresh(entry, m_clock());
}

void SessionStore::remove(Entry& entry)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(entry.id);
    if (it != m_entries.end() && it->second.get() == &entry) {
        m_lru.erase(entry.lru);
        m_entries.erase(it);
    }
}

std::size_t SessionStore::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace wjweb::host
