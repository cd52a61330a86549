#pragma once

#include <optional>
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

// The id of the account whose name and password match, or nullopt. An unknown name costs the same
// hash check as a wrong password, so the answer's time tells nothing about which names exist.
std::optional<long long> checkLogin(SiteDatabase& db, AccountKind kind, std::string_view name,
                                    std::string_view password, std::string& failure);

} // namespace wjweb::host
