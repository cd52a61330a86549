/*
 * Looks an account up in the site database by name or id and checks a password against its stored
 * hash. The public functions share findAccount, which picks the query from the key's type. A null
 * result with the failure text untouched means no match; a database error fills that text.
 */
#include "siteaccounts.h"

#include "wjdll/sitedatabase.h"

#include <type_traits>

namespace wjweb::host {

namespace {

const std::string& decoyHash()
{
    // Hashed on the first call and kept for the life of the process, so later calls only verify
    // against it.
    static const std::string hash = hashPassword("no such account").value_or(std::string());
    return hash;
}

// An account found by its name, or by its id.
const char* accountQuery(AccountKind kind, bool byId)
{
    if (kind == AccountKind::Administrator)
        return byId ? "SELECT id, password FROM admin WHERE id = ?"
                    : "SELECT id, password FROM admin WHERE name = ?";
    return byId ? "SELECT id, password FROM member WHERE id = ?"
                : "SELECT id, password FROM member WHERE name = ?";
}

// The account of the name (or id) with its stored hash; none, with failure set where the database failed.
template<class Key>
std::optional<SiteAccount> findAccount(SiteDatabase& db, AccountKind kind, Key key, std::string& failure)
{
    // The key's type chooses the column: a long long selects by id, a string_view by name.
    auto st = db.prepare(accountQuery(kind, std::is_integral_v<Key>));
    if (!st) {
        failure = db.lastError();
        return std::nullopt;
    }
    st->bind(1, key);
    if (!st->step()) {
        // No row and a failed read both end here. Only the second writes failure, so callers pass
        // it in empty to tell them apart.
        if (st->failed())
            failure = st->error();
        return std::nullopt;
    }
    return SiteAccount{st->integer(0), st->text(1)};
}

} // namespace

std::optional<SiteAccount> checkLogin(SiteDatabase& db, AccountKind kind, std::string_view name,
                                      std::string_view password, std::string& failure)
{
    std::optional<SiteAccount> account = findAccount(db, kind, name, failure);
    if (!account) {
        // The result is dropped on purpose: the call is made for its cost alone.
        verifyPassword(decoyHash(), password);
        return std::nullopt;
    }
    if (!verifyPassword(account->passwordHash, password))
        return std::nullopt;
    return account;
}

std::optional<std::string> storedPasswordHash(SiteDatabase& db, AccountKind kind, std::string_view name,
                                              std::string& failure)
{
    std::optional<SiteAccount> account = findAccount(db, kind, name, failure);
    if (!account)
        return std::nullopt;
    return std::move(account->passwordHash);
}

std::optional<std::string> storedPasswordHash(SiteDatabase& db, AccountKind kind, long long id,
                                              std::string& failure)
{
    std::optional<SiteAccount> account = findAccount(db, kind, id, failure);
    if (!account)
        return std::nullopt;
    return std::move(account->passwordHash);
}

} // namespace wjweb::host
