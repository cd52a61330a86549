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

SessionStore::SessionStore(std::chrono::seconds idle, Budgets budgets, Clock clock)
    : m_idle(idle)
    , m_budgets(budgets)
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

std::size_t SessionStore::budget(Tier tier) const
{
    switch (tier) {
    case Tier::Anonymous:
        return m_budgets.anonymous;
    case Tier::Visitor:
        return m_budgets.visitors;
    case Tier::SignedIn:
        break;
    case Tier::Administrator:
        return m_budgets.administrators;
    }
    return m_budgets.signedIn;
}

std::shared_ptr<SessionStore::Entry> SessionStore::acquire(std::string_view id, bool& created)
{
    const auto now = m_clock();
    std::lock_guard lock(m_mutex);
    dropExpired(now);
    if (id.size() == IdLength) {
        const auto it = m_entries.find(std::string(id));
        if (it != m_entries.end()) {
            const std::shared_ptr<Entry> entry = it->second;
            entry->lastUsed = now;
            if (entry->tier == Tier::Anonymous) {
                // The cookie came back: a visitor now, no longer within reach of cookieless floods.
                order(Tier::Anonymous).erase(entry->lru);
                entry->tier = Tier::Visitor;
                order(Tier::Visitor).push_front(entry->id);
                entry->lru = order(Tier::Visitor).begin();
                trim(Tier::Visitor);
            } else {
                auto& list = order(entry->tier);
                list.splice(list.begin(), list, entry->lru);
            }
            created = false;
            return entry;
        }
    }
    created = true;
    auto entry = std::make_shared<Entry>();
    entry->tier = Tier::Anonymous;
    insert(entry, now);
    trim(Tier::Anonymous);
    return entry;
}

void SessionStore::insert(const std::shared_ptr<Entry>& entry, std::chrono::steady_clock::time_point now)
{
    do {
        entry->id = randomHex128();
    } while (m_entries.count(entry->id) != 0);
    entry->token = randomHex128();
    entry->lastUsed = now;
    auto& list = order(entry->tier);
    list.push_front(entry->id);
    entry->lru = list.begin();
    m_entries.emplace(entry->id, entry);
}

void SessionStore::unlink(Entry& entry)
{
    order(entry.tier).erase(entry.lru);
    m_entries.erase(entry.id);
}

void SessionStore::trim(Tier tier)
{
    auto& list = order(tier);
    while (list.size() > budget(tier)) {
        m_entries.erase(list.back());
        list.pop_back();
    }
}

void SessionStore::dropExpired(std::chrono::steady_clock::time_point now)
{
    for (auto& list : m_order) {
        while (!list.empty()) {
            const auto it = m_entries.find(list.back());
            if (now - it->second->lastUsed <= m_idle)
                break;
            m_entries.erase(it);
            list.pop_back();
        }
    }
}

bool SessionStore::renew(const std::shared_ptr<Entry>& entry, Tier tier)
{
    const auto now = m_clock();
    std::lock_guard lock(m_mutex);
    dropExpired(now);
    const auto it = m_entries.find(entry->id);
    const bool listed = it != m_entries.end() && it->second == entry;
    const bool inTier = listed && entry->tier == tier;
    if (!inTier && order(tier).size() >= budget(tier))
        return false;
    if (listed)
        unlink(*entry);
    entry->tier = tier;
    insert(entry, now);
    return true;
}

void SessionStore::remove(Entry& entry)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(entry.id);
    if (it != m_entries.end() && it->second.get() == &entry)
        unlink(entry);
}

std::size_t SessionStore::size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

std::size_t SessionStore::size(Tier tier) const
{
    std::lock_guard lock(m_mutex);
    return m_order[static_cast<int>(tier)].size();
}

} // namespace wjweb::host
