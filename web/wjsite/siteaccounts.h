#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wjweb {
class SiteDatabase;
}

namespace wjweb::host {

enum class AccountKind
{
    Administrator, // table admin
    Member,        // table member
};

struct SiteAccount
{
    long long id = 0;
    std::string passwordHash; // as stored: what a device cookie of the account is bound to
};

// The account whose name and password match, or nullopt. An unknown name costs the same hash check
// as a wrong password, so the answer's time tells nothing about which names exist.
std::optional<SiteAccount> checkLogin(SiteDatabase& db, AccountKind kind, std::string_view name,
                                      std::string_view password, std::string& failure);

// The stored password hash of the account of that name, read as it stands now (whatever changed it);
// nullopt for no such account, or with `failure` set when the database could not be read.
std::optional<std::string> storedPasswordHash(SiteDatabase& db, AccountKind kind, std::string_view name,
                                              std::string& failure);
// ... of the account of that id.
std::optional<std::string> storedPasswordHash(SiteDatabase& db, AccountKind kind, long long id,
                                              std::string& failure);

} // namespace wjweb::host
