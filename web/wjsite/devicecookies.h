#pragma once

#include "siteaccounts.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace wjweb::host {

// The first `bytes` bytes of HMAC-SHA-256 over `message` under `key`, in lower-case hex.
std::string macHex(std::string_view key, std::string_view message, std::size_t bytes);

// Device cookies (OWASP's answer to online guessing): a browser that signed in rightly gets a
// signed cookie for that account, which its later sign-ins under that name present. Such a sign-in
// is known: it waits in a queue and takes a check that no other post enters, and its wrong
// passwords count against its cookie, so nobody guessing from elsewhere can lock its owner out.
// Nothing is stored per cookie: the key signs the account, the cookie's expiry and a nonce of its
// own (which names its allowance of wrong passwords). The key lives in a file of mode 0600, made at
// the first start when missing; with it the file keeps until when some administrator may hold a
// cookie, so that after a restart the administrators' check stays theirs.
class DeviceCookies
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr auto Lifetime = std::chrono::hours(24 * 180);
    static constexpr std::size_t KeyBytes = 32;

    // The key of `keyFile`, made there when the file is missing; nullptr with `error` set when the
    // file cannot be read or made, holds no key, or may be read by others.
    static std::unique_ptr<DeviceCookies> open(const std::string& keyFile, std::string& error, Clock clock = {});

    struct Cookie
    {
        std::string name;
        std::string value;
    };
    // A new cookie for the account. An administrator's is noted in the key file; `failure` tells
    // when that could not be written (the cookie holds all the same).
    Cookie issue(AccountKind kind, std::string_view account, std::string& failure);
    // The name of the account's cookie: each account of a browser has its own.
    std::string cookieName(AccountKind kind, std::string_view account) const;
    // The id of `value` when it is a valid cookie of the account (its wrong passwords count under
    // it), else "".
    std::string verify(AccountKind kind, std::string_view account, std::string_view value) const;
    // Whether some administrator may still hold a valid cookie.
    bool administratorsHold() const;

private:
    DeviceCookies(std::string keyFile, std::string key, long long administratorsUntil, Clock clock);
    long long now() const;
    std::string mac(AccountKind kind, std::string_view account, std::string_view expiryAndNonce) const;
    bool writeKeyFile(long long administratorsUntil, std::string& failure) const;

    const std::string m_keyFile;
    const std::string m_key;
    const Clock m_clock;
    std::atomic<long long> m_administratorsUntil; // unix time; 0: none issued
    std::mutex m_writing;
};

} // namespace wjweb::host
