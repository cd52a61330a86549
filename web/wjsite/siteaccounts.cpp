#include "siteaccounts.h"

#include "wjdll/sitedatabase.h"

namespace wjweb::host {

namespace {

const std::string& decoyHash()
{
    static const std::string hash = hashPassword("no such account").value_or(std::string());
    return hash;
}

const char* accountQuery(AccountKind kind)
{
    return kind == AccountKind::Administrator ? "SELECT id, password FROM admin WHERE name = ?"
                                              : "SELECT id, password FROM member WHERE name = ?";
}

// The account of the name with its stored hash; none, with failure set where the database failed.
std::optional<SiteAccount> findAccount(SiteDatabase& db, AccountKind kind, std::string_view name,
                                       std::string& failure)
{
    auto st = db.prepare(accountQuery(kind));
    if (!st) {
        failure = db.lastError();
        return std::nullopt;
    }
    st->bind(1, name);
    if (!st->step()) {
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

} // namespace wjweb::host
