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

} // namespace

std::optional<long long> checkLogin(SiteDatabase& db, AccountKind kind, std::string_view name,
                                    std::string_view password, std::string& failure)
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
        verifyPassword(decoyHash(), password);
        return std::nullopt;
    }
    const long long id = st->integer(0);
    if (!verifyPassword(st->text(1), password))
        return std::nullopt;
    return id;
}

} // namespace wjweb::host
