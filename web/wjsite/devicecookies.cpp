/*
 * Makes and checks signed entries that mark a browser as known to an account, several of them in
 * one cookie value. open() loads the key, or makes one, and reads the accounts' numbers from a
 * second file. issue() draws an account's next number, saves the numbers and puts the new entry
 * before the browser's others; verify() finds the entry by its tag, then checks its MAC, expiry
 * and number. m_numbers guards the numbers in memory, while m_writing spans both the numbering and
 * the file writes, so an older snapshot cannot replace a newer one.
 */
#include "devicecookies.h"

#include "wjdll/sitetext.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <system_error>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace wjweb::host {

namespace {

constexpr std::string_view kAdministratorsUntil = "administrators-until ";
// The key file is a line or two: anything much longer is no key file.
constexpr std::size_t kMaxKeyFileBytes = 4096;
// An administrator's sign-in moves the note on only when it gains this much.
constexpr long long kNoteStepSeconds = 24 * 3600;
constexpr std::size_t kNonceBytes = 8;
constexpr std::size_t kMacBytes = 16;
// Eight hexadecimal digits hold seconds up to 4294967295, which is reached in the year 2106.
constexpr std::size_t kExpiryDigits = 8;
constexpr std::size_t kNumberDigits = 8;
constexpr std::size_t kTagBytes = 6;
// An entry: the account's tag, then the signed part (expiry, number, nonce), then its MAC.
constexpr std::size_t kSignedDigits = kExpiryDigits + kNumberDigits + 2 * kNonceBytes;
// 12 digits of tag, 32 signed (8 + 8 + 16) and 32 of MAC make 76. The parts are found by these
// offsets alone, so a change to one size makes entries already given unreadable.
constexpr std::size_t kEntryDigits = 2 * kTagBytes + kSignedDigits + 2 * kMacBytes;
constexpr char kEntrySeparator = '.';
constexpr std::size_t kEpochBytes = 8;
// The accounts' numbers: a line each, however many accounts the site has.
constexpr std::size_t kMaxIssuedFileBytes = 64 * 1024 * 1024;
// The largest number an entry's digits hold: an account whose numbers reach it starts anew in a new
// epoch, so a number never wraps round to one an earlier entry holds, nor overflows.
constexpr long long kMaxNumber = 0xffffffffLL;

std::string hex(const unsigned char* bytes, std::size_t size)
{
    // sodium_bin2hex also writes a closing zero byte, so the buffer has one place more, which is
    // then taken off.
    std::string out(2 * size + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

const char* kindTag(AccountKind kind)
{
    return kind == AccountKind::Administrator ? "admin" : "member";
}

std::string issuedKey(AccountKind kind, std::string_view account)
{
    // Neither kind holds a newline, so cutting at the first one gives back kind and name, even if
    // the name has newlines of its own.
    return std::string(kindTag(kind)) + "\n" + std::string(account);
}

std::string issuedFile(const std::string& keyFile)
{
    return keyFile + ".issued";
}

bool isHex(std::string_view s)
{
    // Lower case only, as hex() writes it: tags are compared as text, so an entry must have a
    // single spelling.
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A browser's cookie taken apart: its well-formed entries, in order.
std::vector<std::string_view> entriesOf(std::string_view value)
{
    std::vector<std::string_view> entries;
    // Malformed pieces are passed over and do not count towards PerBrowser. The views point into
    // value, which must outlive them.
    for (std::size_t start = 0; start < value.size() && entries.size() < DeviceCookies::PerBrowser;) {
        // Without a further separator find() gives npos, which min() turns into the end of the
        // text; start then passes the size and the loop ends.
        const std::size_t end = std::min(value.find(kEntrySeparator, start), value.size());
        const std::string_view entry = value.substr(start, end - start);
        if (entry.size() == kEntryDigits && isHex(entry))
            entries.push_back(entry);
        start = end + 1;
    }
    return entries;
}

long long hexNumber(std::string_view digits)
{
    // strtoll needs a terminated string, and the view ends in the middle of an entry, hence the
    // copy.
    return std::strtoll(std::string(digits).c_str(), nullptr, 16);
}

} // namespace

// The accounts' numbers as the file beside the key keeps them: "number epoch kind hex-of-name" a
// line. A line without its epoch (an earlier version's), or whose number is none an entry holds,
// counts no entry: its account starts anew.
std::unordered_map<std::string, DeviceCookies::Issued> DeviceCookies::parseIssued(std::string_view text)
{
    std::unordered_map<std::string, Issued> issued;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        // Each buffer is one longer than the width in the format below, for the closing zero.
        char digits[24] = {};
        char epoch[2 * kEpochBytes + 1] = {};
        char kind[8] = {};
        int used = 0;
        // %n is not counted in the result, and it tells where the name starts. The line "7
        // 0011223344556677 member 626f62" gives number 7 for the key "member", newline, "bob".
        if (std::sscanf(line.c_str(), "%23s %16s %7s %n", digits, epoch, kind, &used) != 3 || used <= 0 ||
            std::strlen(epoch) != 2 * kEpochBytes || !isHex(epoch))
            continue;
        long long number = 0;
        const char* const digitsEnd = digits + std::strlen(digits);
        // Must use up all the digits: "7x" is refused, and a number too large for the type is an
        // error instead of a wrapped value.
        const auto [stop, failed] = std::from_chars(digits, digitsEnd, number);
        if (failed != std::errc() || stop != digitsEnd || number < 0 || number > kMaxNumber)
            continue;
        const std::string hexName = line.substr(static_cast<std::size_t>(used));
        std::string name(hexName.size() / 2, '\0');
        std::size_t size = 0;
        // With no end pointer passed, anything after the hexadecimal digits makes the call fail,
        // and the line is skipped.
        if (sodium_hex2bin(reinterpret_cast<unsigned char*>(name.data()), name.size(), hexName.data(), hexName.size(),
                           nullptr, &size, nullptr) != 0)
            continue;
        name.resize(size);
        // If an account has two lines, the later one wins.
        issued[std::string(kind) + "\n" + name] = Issued{number, epoch};
    }
    return issued;
}

namespace {

bool writeAll(int fd, std::string_view bytes)
{
    // write() may take fewer bytes than it is given, so the rest is offered again. A call
    // interrupted by a signal is repeated; a result of zero counts as failure, so the loop cannot
    // spin.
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
    // In the same directory as the target, because rename() and link() do not work across file
    // systems.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // mode 0600
    if (fd < 0)
        return false;
    // Flushed before it gets its final name, so that after a crash the name does not lead to a
    // file whose contents never reached the disk.
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    // rename() swaps the old file for the new in one step, so a reader sees one or the other
    // whole; link() refuses when the name is taken.
    const bool placed = written && (replace ? ::rename(temp.c_str(), path.c_str()) == 0
                                            : ::link(temp.c_str(), path.c_str()) == 0);
    // Callers read errno to tell EEXIST from other failures and to word their message, and
    // unlink() could change it.
    const int saved = errno;
    // After link() the temporary name is a second name of the same file and goes in either case;
    // after a successful rename() it no longer exists.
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
    // The calls in steps take a key of any length, which is needed because open() accepts keys
    // longer than KeyBytes.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    // The MAC is cut to its first bytes; asking for more than the 32 there are gives 32.
    return hex(mac, std::min(bytes, sizeof mac));
}

DeviceCookies::DeviceCookies(std::string keyFile, std::string key, long long administratorsUntil,
                             std::unordered_map<std::string, Issued> issued, Clock clock)
    : m_keyFile(std::move(keyFile))
    , m_key(std::move(key))
    , m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); }))
    , m_administratorsUntil(administratorsUntil)
    , m_issued(std::move(issued))
{
}

std::unique_ptr<DeviceCookies> DeviceCookies::open(const std::string& keyFile, std::string& error, Clock clock)
{
    const std::string where = "the device key file " + keyFile;
    if (!text::sodiumReady()) {
        error = "the cryptography library could not be started";
        return nullptr;
    }
    // O_NOFOLLOW makes the call fail when the last part of the path is a symbolic link.
    int fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Only a missing file leads to a new key. Another error must not, since a new key would end
    // the entries signed with the present one.
    if (fd < 0 && errno == ENOENT) {
        unsigned char bytes[KeyBytes];
        randombytes_buf(bytes, sizeof bytes);
        // Two hosts starting at once keep the key that was placed first.
        if (!putFile(keyFile, hex(bytes, sizeof bytes) + "\n", false) && errno != EEXIST) {
            error = where + " could not be made: " + std::strerror(errno);
            return nullptr;
        }
        // Opened again instead of using the bytes just drawn: if another host placed its key
        // first, that is the one to read.
        fd = ::open(keyFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) {
        error = where + " cannot be read: " + std::strerror(errno);
        return nullptr;
    }
    struct stat st{};
    // Room for one byte above the limit, so that a file that is too long shows itself by filling
    // it.
    std::string text(kMaxKeyFileBytes + 1, '\0');
    ssize_t got = -1;
    // Anything but a regular file leaves got at -1 and is refused below.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got < 0 || static_cast<std::size_t>(got) > kMaxKeyFileBytes) {
        error = where + " cannot be read";
        return nullptr;
    }
    // The mask covers the bits of group and others: 0600 and 0400 pass, 0640 leaves 040 and is
    // refused.
    if ((st.st_mode & 077) != 0) {
        error = where + " may be read or written by others: it signs the device cookies and must be mode 0600";
        return nullptr;
    }
    text.resize(static_cast<std::size_t>(got));

    std::string key(text.size() / 2, '\0');
    std::size_t keySize = 0;
    const char* end = nullptr;
    // Decoding stops at the first character that is no hexadecimal digit. That must be the end of
    // the line, or the string's closing zero when the file ends with the key; a stray character
    // within the key is thus an error, not a shorter key.
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(key.data()), key.size(), text.data(), text.size(), nullptr,
                       &keySize, &end) != 0 ||
        keySize < KeyBytes || (*end != '\n' && *end != '\r' && *end != '\0')) {
        error = where + " holds no key: its first line must be at least " + std::to_string(2 * KeyBytes) +
                " hexadecimal digits";
        return nullptr;
    }
    key.resize(keySize);
    long long administratorsUntil = 0;
    // The note is optional: without it the time stays 0, long past, and administratorsHold() says
    // no.
    const std::size_t note = text.find(kAdministratorsUntil);
    if (note != std::string::npos)
        administratorsUntil = std::atoll(text.c_str() + note + kAdministratorsUntil.size());

    // A missing file of numbers counts no entry: each account's numbers start again in a new epoch,
    // which no entry given before was signed over.
    std::unordered_map<std::string, Issued> issued;
    const std::string numbersFile = issuedFile(keyFile);
    fd = ::open(numbersFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Errors other than a missing file stop the start: going on with an empty table would let the
    // next issue() replace the file and lose the other accounts' numbers.
    if (fd < 0 && errno != ENOENT) {
        error = "the device cookies' file " + numbersFile + " cannot be read: " + std::strerror(errno);
        return nullptr;
    }
    if (fd >= 0) {
        std::string numbers;
        char buf[64 * 1024];
        ssize_t n = 0;
        // Stops soon after the limit is passed, so a huge file is not read whole before it is
        // refused.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && numbers.size() <= kMaxIssuedFileBytes)
            numbers.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        if (n < 0 || numbers.size() > kMaxIssuedFileBytes) {
            error = "the device cookies' file " + numbersFile + " cannot be read";
            return nullptr;
        }
        issued = parseIssued(numbers);
    }
    return std::unique_ptr<DeviceCookies>(new DeviceCookies(keyFile, std::move(key), administratorsUntil,
                                                            std::move(issued), std::move(clock)));
}

long long DeviceCookies::now() const
{
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock().time_since_epoch()).count();
}

std::string_view DeviceCookies::cookieName(AccountKind kind)
{
    return kind == AccountKind::Administrator ? "wjdeva" : "wjdevm";
}

std::string DeviceCookies::tag(AccountKind kind, std::string_view account) const
{
    // The tag lets an entry be matched to its account without the name standing in the cookie. The
    // leading "name" here and "device" in mac() keep the two uses of one key apart.
    return macHex(m_key, "name\n" + issuedKey(kind, account), kTagBytes);
}

std::string DeviceCookies::mac(AccountKind kind, std::string_view account, std::string_view passwordHash,
                               std::string_view epoch, std::string_view signedPart) const
{
    // The hash and the epoch are signed, not written: the cookie tells nothing of them, and any change
    // of the hash (a new password, or the same one set again with a new salt) or a new epoch leaves the
    // MAC wrong.
    return macHex(m_key,
                  "device\n" + issuedKey(kind, account) + "\n" + std::string(passwordHash) + "\n" +
                      std::string(epoch) + "\n" + std::string(signedPart),
                  kMacBytes);
}

std::string DeviceCookies::issue(AccountKind kind, std::string_view account, std::string_view passwordHash,
                                 std::string_view value, std::string& failure)
{
    const long long expiry = now() + std::chrono::duration_cast<std::chrono::seconds>(Lifetime).count();
    long long number = 0;
    std::string epoch;
    {
        // Held until both files are written. The inner lock ends before the disk is touched, so
        // verify() does not wait for a flush.
        std::lock_guard writing(m_writing);
        std::string numbers;
        {
            std::lock_guard lock(m_numbers);
            // An account seen for the first time gets an empty record here, and its missing epoch
            // leads to a new one below.
            Issued& own = m_issued[issuedKey(kind, account)];
            if (own.epoch.empty() || own.last >= kMaxNumber) {
                unsigned char drawn[kEpochBytes];
                randombytes_buf(drawn, sizeof drawn);
                // An account at 4294967295 gets a new epoch and its next entry is number 1. Its
                // earlier entries no longer verify, since their MACs were made over the old epoch.
                own = Issued{0, hex(drawn, sizeof drawn)};
            }
            number = ++own.last;
            epoch = own.epoch;
            for (const auto& [key, issued] : m_issued) {
                const std::size_t cut = key.find('\n');
                const std::string_view name = std::string_view(key).substr(cut + 1);
                // The name is written as hexadecimal digits, so blanks or newlines in it cannot
                // break the line that parseIssued() takes apart.
                numbers += std::to_string(issued.last) + " " + issued.epoch + " " + key.substr(0, cut) + " " +
                           hex(reinterpret_cast<const unsigned char*>(name.data()), name.size()) + "\n";
            }
        }
        // Held from now on whether or not the file takes it: only a restart would forget it, and
        // then the entry counts for nothing, which is the safe side.
        writeIssued(numbers, failure);
        // With a note of T, an expiry of T + 3600 writes nothing and one of T + 90000 moves it.
        // The key file is thus rarely rewritten, and the note may lag the newest entry by up to a
        // day.
        if (kind == AccountKind::Administrator && expiry > m_administratorsUntil.load() + kNoteStepSeconds) {
            m_administratorsUntil = expiry;
            writeKeyFile(expiry, failure);
        }
    }
    char head[kExpiryDigits + kNumberDigits + 1];
    // Padded with zeros to fixed widths, because verify() cuts the parts out by position.
    std::snprintf(head, sizeof head, "%08llx%08llx", expiry, number);
    unsigned char nonce[kNonceBytes];
    randombytes_buf(nonce, sizeof nonce);
    const std::string signedPart = head + hex(nonce, sizeof nonce);
    const std::string own = tag(kind, account);
    std::string out = own + signedPart + mac(kind, account, passwordHash, epoch, signedPart);
    // Starts at one for the new entry, so at most PerBrowser - 1 older ones follow it.
    std::size_t kept = 1;
    const long long t = now();
    for (const std::string_view entry : entriesOf(value)) {
        if (kept == PerBrowser)
            break;
        // Leaves out this account's earlier entry, which the new one replaces, and those that have
        // run out. Other accounts' entries are carried over as they are; their MACs are checked in
        // verify(), which is given the password hash this needs.
        if (entry.substr(0, 2 * kTagBytes) == own || hexNumber(entry.substr(2 * kTagBytes, kExpiryDigits)) < t)
            continue;
        out += kEntrySeparator;
        out += entry;
        ++kept;
    }
    return out;
}

std::string DeviceCookies::without(AccountKind kind, std::string_view account, std::string_view value) const
{
    const std::string own = tag(kind, account);
    std::string out;
    for (const std::string_view entry : entriesOf(value)) {
        // Goes by the tag alone, so the account's entry is removed even if it has run out or would
        // not verify. The result is empty when no other entry is left.
        if (entry.substr(0, 2 * kTagBytes) == own)
            continue;
        if (!out.empty())
            out += kEntrySeparator;
        out += entry;
    }
    return out;
}

DeviceCookies::Known DeviceCookies::verify(AccountKind kind, std::string_view account, std::string_view passwordHash,
                                           std::string_view value) const
{
    const std::string own = tag(kind, account);
    // The first entry with the account's tag decides: if it fails a check, the answer is empty and
    // later ones are not tried.
    for (const std::string_view entry : entriesOf(value)) {
        if (entry.substr(0, 2 * kTagBytes) != own)
            continue;
        Issued issued;
        {
            std::lock_guard lock(m_numbers);
            const auto it = m_issued.find(issuedKey(kind, account));
            if (it == m_issued.end())
                return {};
            // Copied under the lock, so the MAC is worked out without holding up issue().
            issued = it->second;
        }
        const std::string_view signedPart = entry.substr(2 * kTagBytes, kSignedDigits);
        const std::string expected = mac(kind, account, passwordHash, issued.epoch, signedPart);
        // Compared in constant time, so the time taken does not tell how many digits were right.
        // It comes before the expiry and number are read, so those are known to be as signed.
        // entriesOf() has fixed the entry's length, so the read stays inside it.
        if (sodium_memcmp(expected.data(), entry.data() + 2 * kTagBytes + kSignedDigits, expected.size()) != 0)
            return {};
        if (hexNumber(signedPart.substr(0, kExpiryDigits)) < now())
            return {};
        const long long number = hexNumber(signedPart.substr(kExpiryDigits, kNumberDigits));
        // Only the account's latest PerAccount numbers count. If that were 5 and the last number
        // 12, then 8 to 12 would pass and 7 would not. A number above the last can occur when the
        // file of numbers is older than the entry.
        if (number > issued.last || number <= issued.last - PerAccount)
            return {};
        // The nonce's digits, then the kind and name of the account.
        return {std::string(signedPart.substr(kExpiryDigits + kNumberDigits)),
                std::string(kind == AccountKind::Administrator ? "admin:" : "member:") + std::string(account)};
    }
    return {};
}

bool DeviceCookies::administratorsHold() const
{
    // Asks the note in memory, not the cookies: it tells whether some administrator's entry should
    // still be within its time.
    return m_administratorsUntil.load() >= now();
}

bool DeviceCookies::writeKeyFile(long long administratorsUntil, std::string& failure) const
{
    // The file is replaced whole, so the key is written back along with the note, on the first
    // line, where open() looks for it.
    const std::string text = hex(reinterpret_cast<const unsigned char*>(m_key.data()), m_key.size()) + "\n" +
                             std::string(kAdministratorsUntil) + std::to_string(administratorsUntil) + "\n";
    if (putFile(m_keyFile, text, true))
        return true;
    failure = "the device key file " + m_keyFile + " could not be written: " + std::strerror(errno);
    return false;
}

bool DeviceCookies::writeIssued(const std::string& text, std::string& failure) const
{
    // If this fails, the file of numbers from before stays as it was, since putFile() puts the new
    // one in place only once it is fully written.
    if (putFile(issuedFile(m_keyFile), text, true))
        return true;
    failure = "the device cookies' file " + issuedFile(m_keyFile) + " could not be written: " + std::strerror(errno);
    return false;
}

} // namespace wjweb::host
