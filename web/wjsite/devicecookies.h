#pragma once

#include "siteaccounts.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wjweb::host {

// The first `bytes` bytes of HMAC-SHA-256 over `message` under `key`, in lower-case hex.
std::string macHex(std::string_view key, std::string_view message, std::size_t bytes);

// Device cookies (OWASP's answer to online guessing): a browser that signed in rightly gets a
// signed entry for that account in its device cookie, which its later sign-ins under that name
// present. Such a sign-in is known: it waits in a queue and takes a check that no other post enters,
// and its wrong passwords count against its entry (and all of the account's known browsers together
// against one more allowance), so nobody guessing from elsewhere can lock its owner out.
//
// A browser holds one cookie per kind of account, with an entry for each of the last few accounts
// signed in on it: its Cookie line stays small however many sign in on a shared computer. An entry
// names its account by a MAC (nothing in it says which accounts a browser knows) and signs the
// account, the account's stored password hash, the entry's expiry, its number among the account's
// entries and a nonce (which names its allowance of wrong passwords). So a password change, made
// anywhere, ends every entry given before it; only the last few numbered of an account count, so
// signing in again and again cannot mint allowances without end. The key lives in a file of mode
// 0600, made at the first start when missing; with it the file keeps until when some administrator
// may hold a cookie, so that after a restart the administrators' check stays theirs. The accounts'
// last numbers are kept in a file beside it (its name and ".issued"): without it no entry counts.
// Each account's numbers run within an epoch drawn at random when they start, which its entries are
// signed over: numbers that start again after that file was lost never make an earlier entry count.
class DeviceCookies
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr auto Lifetime = std::chrono::hours(24 * 180);
    static constexpr std::size_t KeyBytes = 32;
    // Entries of one account that count at a time: a new one ends the oldest.
    static constexpr long long PerAccount = 8;
    // Accounts of one kind a browser's cookie knows: a new one pushes out the one signed in longest ago.
    static constexpr std::size_t PerBrowser = 4;

    // The key of `keyFile`, made there when the file is missing; nullptr with `error` set when the
    // file cannot be read or made, holds no key, or may be read by others.
    static std::unique_ptr<DeviceCookies> open(const std::string& keyFile, std::string& error, Clock clock = {});

    // The name of a browser's cookie of that kind.
    static std::string_view cookieName(AccountKind kind);

    // A known sign-in: whose allowance its wrong passwords count under, and which account it signs
    // in to ("admin:" or "member:" and the name), for what all of an account's known browsers share.
    struct Known
    {
        std::string cookie;
        std::string account;
        explicit operator bool() const { return !cookie.empty(); }
    };
    // The entry of the account in the browser's cookie `value`, when it is valid for the account
    // whose stored password hash is `passwordHash`; else an empty Known.
    Known verify(AccountKind kind, std::string_view account, std::string_view passwordHash,
                 std::string_view value) const;

    // The browser's cookie `value` with a new entry for the account first. An administrator's is
    // noted in the key file; `failure` tells when a file could not be written (the cookie holds all
    // the same, until a restart).
    std::string issue(AccountKind kind, std::string_view account, std::string_view passwordHash,
                      std::string_view value, std::string& failure);
    // The browser's cookie without the account's entry; "" when none is left.
    std::string without(AccountKind kind, std::string_view account, std::string_view value) const;
    // Whether some administrator may still hold a valid cookie.
    bool administratorsHold() const;

private:
    // An account's numbering: its last number, within its epoch (hex digits).
    struct Issued
    {
        long long last = 0;
        std::string epoch;
    };

    DeviceCookies(std::string keyFile, std::string key, long long administratorsUntil,
                  std::unordered_map<std::string, Issued> issued, Clock clock);
    static std::unordered_map<std::string, Issued> parseIssued(std::string_view text);
    long long now() const;
    std::string tag(AccountKind kind, std::string_view account) const;
    std::string mac(AccountKind kind, std::string_view account, std::string_view passwordHash,
                    std::string_view epoch, std::string_view signedPart) const;
    bool writeKeyFile(long long administratorsUntil, std::string& failure) const;
    bool writeIssued(const std::string& text, std::string& failure) const;

    const std::string m_keyFile;
    const std::string m_key;
    const Clock m_clock;
    std::atomic<long long> m_administratorsUntil; // unix time; 0: none issued
    std::mutex m_writing; // the files, one writer at a time
    // By kind and account: its epoch and the number of its last entry. Apart from the files' lock, so
    // that a sign-in never waits for a file being written.
    mutable std::mutex m_numbers;
    std::unordered_map<std::string, Issued> m_issued;
};

} // namespace wjweb::host
