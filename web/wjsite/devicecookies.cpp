#include "devicecookies.h"

#include "wjdll/sitetext.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wjweb::host {

namespace {

constexpr std::string_view kAdministratorsUntil = "administrators-until ";
// The key file is a line or two: anything much longer is no key file.
constexpr std::size_t kMaxKeyFileBytes = 4096;
// An administrator's sign-in moves the note on only when it gains this much.
constexpr long long kNoteStepSeconds = 24 * 3600;
constexpr std::size_t kNonceBytes = 8;
constexpr std::size_t kMacBytes = 16;
constexpr std::size_t kExpiryDigits = 8;

std::string hex(const unsigned char* bytes, std::size_t size)
{
    std::string out(2 * size + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

const char* kindTag(AccountKind kind)
{
    return kind == AccountKind::Administrator ? "admin" : "member";
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// `text` written whole to a new file of mode 0600 beside `path`, then put in its place: `replace`
// or only where nothing is (false then, with errno EEXIST, when something is).
bool putFile(const std::string& path, const std::string& text, bool replace)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    const bool placed = written && (replace ? ::rename(temp.c_str(), path.c_str()) == 0
                                            : ::link(temp.c_str(), path.c_str()) == 0);
    const int saved = errno;
    if (!replace || !placed)
        ::unlink(temp.c_str());
    errno = saved;
    return placed;
}

} // namespace

std::string macHex(std::string_view key, std::string_view message, std::size_t bytes)
{
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    return hex(mac, std::min(bytes, sizeof mac));
}

DeviceCookies::DeviceCookies(std::string keyFile, std::string key, long long administratorsUntil, Clock clock)
    : m_keyFile(std::move(keyFile))
    , m_key(std::move(key))
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); }))
    , m_administratorsUntil(administratorsUntil)
{
}

std::unique_ptr<DeviceCookies> DeviceCookies::open(const std::string& keyFile, std::string& error, Clock clock)
{
    const std::string where = "the device key file " + keyFile;
    if (!text::sodiumReady()) {
        error = "the cryptography library could not be started";
        return nullptr;
    }
    int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        unsigned char bytes[KeyBytes];
        randombytes_buf(bytes, sizeof bytes);
        // Two hosts starting at once keep the key that was placed first.
        if (!putFile(keyFile, hex(bytes, sizeof bytes) + "\n", false) && errno != EEXIST) {
            error = where + " could not be made: " + std::strerror(errno);
            return nullptr;
        }
        fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        error = where + " cannot be read: " + std::strerror(errno);
        return nullptr;
    }
    struct stat st{};
    std::string text(kMaxKeyFileBytes + 1, '\0');
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got < 0 || static_cast<std::size_t>(got) > kMaxKeyFileBytes) {
        error = where + " cannot be read";
        return nullptr;
    }
    if ((st.st_mode & 077) != 0) {
        error = where + " may be read or written by others: it signs the device cookies and must be mode 0600";
        return nullptr;
    }
    text.resize(static_cast<std::size_t>(got));

    std::string key(text.size() / 2, '\0');
    std::size_t keySize = 0;
    const char* end = nullptr;
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), text.data(), text.size(), nullptr,
                       &keySize, &end) != 0 ||
        keySize < KeyBytes || (*end != '\n' && *end != '\r' && *end != '\0')) {
        error = where + " holds no key: its first line must be at least " + std::to_string(2 * KeyBytes) +
                " hexadecimal digits";
        return nullptr;
    }
    key.resize(keySize);
    long long administratorsUntil = 0;
    const std::size_t note = text.find(kAdministratorsUntil);
    if (note != std::string::npos)
        administratorsUntil = std::atoll(text.c_str() + note + kAdministratorsUntil.size());
    return std::unique_ptr<DeviceCookies>(new DeviceCookies(keyFile, std::move(key), administratorsUntil,
                                                            std::move(clock)));
}

long long DeviceCookies::now() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock().time_since_epoch()).count();
}

std::string DeviceCookies::cookieName(AccountKind kind, std::string_view account) const
{
    return "wjdev" + macHex(m_key, "name\n" + std::string(kindTag(kind)) + "\n" + std::string(account), 6);
}

std::string DeviceCookies::mac(AccountKind kind, std::string_view account, std::string_view expiryAndNonce) const
{
    return macHex(m_key,
                  "device\n" + std::string(kindTag(kind)) + "\n" + std::string(account) + "\n" +
                      std::string(expiryAndNonce),
                  kMacBytes);
}

DeviceCookies::Cookie DeviceCookies::issue(AccountKind kind, std::string_view account, std::string& failure)
{
    const long long expiry = now() + std::chrono::duration_cast<std::chrono::seconds>(Lifetime).count();
    char expiryHex[kExpiryDigits + 1];
    std::snprintf(expiryHex, sizeof expiryHex, "%08llx", expiry);
    unsigned char nonce[kNonceBytes];
    randombytes_buf(nonce, sizeof nonce);
    const std::string signedPart = expiryHex + hex(nonce, sizeof nonce);
    if (kind == AccountKind::Administrator && expiry > m_administratorsUntil.load() + kNoteStepSeconds) {
        std::lock_guard lock(m_writing);
        if (expiry > m_administratorsUntil.load() + kNoteStepSeconds) {
            // Held from now on whether or not the file takes it: only a restart would forget it.
            m_administratorsUntil = expiry;
            writeKeyFile(expiry, failure);
        }
    }
    return {cookieName(kind, account), signedPart + mac(kind, account, signedPart)};
}

std::string DeviceCookies::verify(AccountKind kind, std::string_view account, std::string_view value) const
{
    constexpr std::size_t signedSize = kExpiryDigits + 2 * kNonceBytes;
    if (value.size() != signedSize + 2 * kMacBytes)
        return {};
    const std::string_view signedPart = value.substr(0, signedSize);
    const std::string expected = mac(kind, account, signedPart);
    if (sodium_memcmp(expected.data(), value.data() + signedSize, expected.size()) != 0)
        return {};
    if (std::strtoll(std::string(signedPart.substr(0, kExpiryDigits)).c_str(), nullptr, 16) < now())
        return {};
    return std::string(signedPart.substr(kExpiryDigits));
}

bool DeviceCookies::administratorsHold() const
{
    return m_administratorsUntil.load() >= now();
}

bool DeviceCookies::writeKeyFile(long long administratorsUntil, std::string& failure) const
{
    const std::string text = hex(reinterpret_cast<const unsigned char*>(m_key.data()), m_key.size()) + "\n" +
                             std::string(kAdministratorsUntil) + std::to_string(administratorsUntil) + "\n";
    if (putFile(m_keyFile, text, true))
        return true;
    failure = "the device key file " + m_keyFile + " could not be written: " + std::strerror(errno);
    return false;
}

} // namespace wjweb::host
