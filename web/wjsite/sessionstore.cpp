/*
 * Keeps sessions in memory under random ids, their number bounded by a budget for each tier. An
 * entry stands in the id map and its tier's list, latest use first, and when signed in also in its
 * account's list; insert and unlink change these together, through iterators the entry holds.
 * acquire finds or makes a session and renew moves one to another tier. The public methods take
 * the mutex, and the helpers rely on it being held.
 */
#include "sessionstore.h"

#include "wjdll/sitetext.h"

#include <sodium.h>

namespace wjweb::host {

namespace {
bool signedIn(SessionStore::Tier tier)
{
    return tier == SessionStore::Tier::SignedIn || tier == SessionStore::Tier::Administrator;
}
} // namespace

std::string randomHex128()
{
    text::sodiumReady();
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Two digits a byte and the zero sodium_bin2hex ends with: 33 characters for 16 bytes, of
    // which the string takes 32.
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

// An unknown or expired id gets a new anonymous session under an id of the store's own making,
// never under the one sent.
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
                // Splicing moves the node without invalidating entry->lru, which a later unlink
                // needs.
                list.splice(list.begin(), list, entry->lru);
                if (signedIn(entry->tier)) {
                    auto& own = m_accounts[static_cast<int>(entry->tier)][entry->account];
                    own.splice(own.begin(), own, entry->accountLru);
                }
            }
            created = false;
            return entry;
        }
    }
    created = true;
    auto entry = std::make_shared<Entry>();
    entry->tier = Tier::Anonymous;
    insert(entry, now);
    // The new session is in front, so older ones go first. With a budget of 0 it goes itself, and
    // the caller holds an entry the store no longer finds.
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
    if (signedIn(entry->tier)) {
        auto& own = m_accounts[static_cast<int>(entry->tier)][entry->account];
        own.push_front(entry->id);
        entry->accountLru = own.begin();
    }
    m_entries.emplace(entry->id, entry);
}

// Finds its places by the entry's id, tier and account, so it must run before any of them changes.
void SessionStore::unlink(Entry& entry)
{
    order(entry.tier).erase(entry.lru);
    if (signedIn(entry.tier)) {
        auto& accounts = m_accounts[static_cast<int>(entry.tier)];
        const auto own = accounts.find(entry.account);
        own->second.erase(entry.accountLru);
        if (own->second.empty())
            accounts.erase(own);
    }
    m_entries.erase(entry.id);
}

void SessionStore::dropLast(const std::list<std::string>& list)
{
    // The entry may be in a request still: it is only no longer found.
    const std::shared_ptr<Entry> last = m_entries.at(list.back());
    // `last` keeps the entry alive through this. `list` may be gone afterwards, if it was an
    // account's and this its only session.
    unlink(*last);
}

void SessionStore::makeRoom(Tier tier, const std::string& account)
{
    auto& accounts = m_accounts[static_cast<int>(tier)];
    const auto own = accounts.find(account);
    if (own != accounts.end() && own->second.size() >= m_budgets.perAccount)
        dropLast(own->second);
    // Stops one below the budget, for the place insert takes next. With a budget of 4 and accounts
    // holding 3 and 1, the first loses its oldest session even when the second is signing in.
    while (!order(tier).empty() && order(tier).size() >= budget(tier)) {
        // The account holding most gives way; of several holding as many, the one whose least
        // recently used session has been idle longest.
        const std::list<std::string>* most = nullptr;
        std::chrono::steady_clock::time_point mostIdleSince;
        for (const auto& [name, ids] : accounts) {
            const auto since = m_entries.at(ids.back())->lastUsed;
            if (!most || ids.size() > most->size() || (ids.size() == most->size() && since < mostIdleSince)) {
                most = &ids;
                mostIdleSince = since;
            }
        }
        dropLast(*most);
    }
}

void SessionStore::trim(Tier tier)
{
    auto& list = order(tier);
    while (list.size() > budget(tier))
        dropLast(list);
}

void SessionStore::dropExpired(std::chrono::steady_clock::time_point now)
{
    // The longest idle are at the back, so each list is left at the first session within the
    // limit; one idle for exactly m_idle stays.
    for (auto& list : m_order) {
        while (!list.empty() && now - m_entries.at(list.back())->lastUsed > m_idle)
            dropLast(list);
    }
}

// On false the entry keeps its id, token and tier. On success id and token are new, and an entry
// dropped earlier is taken in again.
bool SessionStore::renew(const std::shared_ptr<Entry>& entry, Tier tier, std::string_view account)
{
    const auto now = m_clock();
    std::lock_guard lock(m_mutex);
    dropExpired(now);
    if (budget(tier) == 0 || (signedIn(tier) && m_budgets.perAccount == 0))
        return false;
    const auto it = m_entries.find(entry->id);
    // A dropped entry's iterators are no longer valid, so it is not unlinked twice. Unlinking
    // before makeRoom also keeps a session from counting against its own account's limit.
    if (it != m_entries.end() && it->second == entry)
        unlink(*entry);
    entry->tier = tier;
    entry->account = account;
    if (signedIn(tier))
        makeRoom(tier, entry->account);
    else
        trim(tier);
    insert(entry, now);
    if (!signedIn(tier))
        trim(tier);
    return true;
}

void SessionStore::remove(Entry& entry)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(entry.id);
    if (it != m_entries.end() && it->second.get() == &entry)
        unlink(entry);
}

// Leaves lastUsed and the order alone, so asking does not prolong a session.
bool SessionStore::holds(const Entry& entry)
{
    const auto now = m_clock();
    std::lock_guard lock(m_mutex);
    dropExpired(now);
    const auto it = m_entries.find(entry.id);
    return it != m_entries.end() && it->second.get() == &entry;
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

std::size_t SessionStore::size(Tier tier, std::string_view account) const
{
    std::lock_guard lock(m_mutex);
    const auto& accounts = m_accounts[static_cast<int>(tier)];
    const auto it = accounts.find(std::string(account));
    return it == accounts.end() ? 0 : it->second.size();
}

} // namespace wjweb::host
