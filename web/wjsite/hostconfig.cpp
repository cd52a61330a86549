/*
 * Turns the host's INI file into a HostConfig, or gives up at the first problem with a reason that
 * names the file. The file's type and mode are checked before it is opened. Each "key = value"
 * line is then looked up as "section.key" in a table of setters, which convert the text, check its
 * range and write straight into the result. Only after the last line are values that depend on
 * others derived, relative paths resolved and settings checked against each other and the file
 * system, so the order of keys in the file does not matter.
 */
#include "hostconfig.h"

#include "addresskey.h"

#include "wjdll/sitetext.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace wjweb::host {

namespace fs = std::filesystem;

namespace {

std::string trim(std::string_view s)
{
    // getline drops only the line feed, so the carriage return is blank here to let files with
    // CRLF line ends parse alike.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// Accepts text only when the whole of it is a decimal number within min and max, both included:
// "80x", "+80" and an empty value fail, as does "-1" for an unsigned T. `out` keeps its old value
// on failure. Callers with a size_t field name T, since the int literals for the range would
// otherwise deduce a different type.
template<class T>
bool number(const std::string& text, T& out, T min, T max)
{
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return false;
    out = value;
    return true;
}

// The words are matched exactly, in lower case; "True" is refused and leaves `out` as it was.
bool boolean(const std::string& text, bool& out)
{
    if (text == "true" || text == "yes" || text == "on" || text == "1")
        out = true;
    else if (text == "false" || text == "no" || text == "off" || text == "0")
        out = false;
    else
        return false;
    return true;
}

// Addresses separated by commas, each as the host sees its peers (IPv4, or IPv6 as Asio writes it;
// an IPv4-mapped one as its IPv4 address).
bool addressList(const std::string& text, std::vector<std::string>& out)
{
    // Collected apart, so that `out` is replaced only once the whole list has parsed.
    std::vector<std::string> found;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(',', start), text.size());
        const std::string a = trim(std::string_view(text).substr(start, end - start));
        boost::system::error_code ec;
        const auto parsed = boost::asio::ip::make_address(a, ec);
        if (ec)
            return false;
        found.push_back(plainAddress(parsed));
        start = end + 1;
    }
    out = std::move(found);
    return true;
}

// Compares the paths as text, without touching the disk, so callers resolve links first. Against
// /srv/www, /srv/www/a.db gives "a.db" and is inside, /srv/a.db gives "../a.db" and is not. The
// folder itself gives "." and counts as inside.
bool isInside(const fs::path& path, const fs::path& folder)
{
    const auto rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

} // namespace

std::optional<HostConfig> loadHostConfig(const std::string& path, std::string& error)
{
    const std::string where = "the configuration file " + path;
    struct stat st{};
    // stat follows symbolic links, so the type and the mode checked are those of the target.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = where + " cannot be read";
        return std::nullopt;
    }
    // The mask covers every group and other permission bit: 0640 leaves 040 and is refused, 0600
    // and 0400 leave 0.
    if ((st.st_mode & 077) != 0) {
        error = where + " may be read or written by others: it holds the mail password and must be mode 0600";
        return std::nullopt;
    }
    std::ifstream in(path);
    // The mode says nothing about whether this process may open the file, which may belong to
    // another user.
    if (!in) {
        error = where + " cannot be read";
        return std::nullopt;
    }
    // Relative paths in the file count from its own folder, not from the working directory. It is
    // made absolute first because a bare file name has no parent path.
    const fs::path base = fs::absolute(fs::path(path)).parent_path();
    // An empty path stays empty, since that means "not set" in the checks below; joined to the
    // base it would become the folder. An absolute path replaces the base.
    auto resolved = [&base](const std::string& p) { return p.empty() ? p : (base / p).lexically_normal().string(); };

    HostConfig c;
    std::string extensions;
    using Setter = std::function<bool(const std::string&)>;
    // The setter keeps a reference to the field, so `c` and `extensions` must outlive the table
    // and stay where they are while lines are read.
    auto text = [](std::string& field) { return Setter([&field](const std::string& v) { field = v; return true; }); };
    // The full set of accepted keys; a new setting needs an entry here. A key given twice takes
    // its last value. The ranges also keep special values apart: address_login_attempts_per_minute
    // starts at 1, so a 0 after reading can only mean that it was not set.
    const std::map<std::string, Setter> keys = {
        {"host.listen", text(c.listenAddress)},
        {"host.port", [&c](const std::string& v) { return number(v, c.port, 0, 65535); }},
        {"host.trusted_proxies", [&c](const std::string& v) { return addressList(v, c.trustedProxies); }},
        {"site.document_root", text(c.documentRoot)},
        {"site.database", text(c.site.siteDatabase)},
        {"site.files_folder", text(c.site.filesFolder)},
        {"site.file_extensions", text(extensions)},
        {"site.default_domain", text(c.site.defaultDomain)},
        {"site.download_file", text(c.downloadFile)},
        {"session.idle_minutes", [&c](const std::string& v) { return number(v, c.sessionIdleMinutes, 1, 24 * 60); }},
        {"session.max_sessions",
         [&c](const std::string& v) { return number<std::size_t>(v, c.sessionBudgets.anonymous, 1, 10'000'000); }},
        {"session.max_visitors",
         [&c](const std::string& v) { return number<std::size_t>(v, c.sessionBudgets.visitors, 1, 10'000'000); }},
        {"session.max_signed_in",
         [&c](const std::string& v) { return number<std::size_t>(v, c.sessionBudgets.signedIn, 1, 10'000'000); }},
        {"session.max_signed_in_admins",
         [&c](const std::string& v) { return number<std::size_t>(v, c.sessionBudgets.administrators, 1, 10'000); }},
        {"session.max_signed_in_per_account",
         [&c](const std::string& v) { return number<std::size_t>(v, c.sessionBudgets.perAccount, 1, 10'000); }},
        {"session.behind_tls", [&c](const std::string& v) { return boolean(v, c.behindTls); }},
        {"session.device_key", text(c.deviceKeyFile)},
        {"limits.body_bytes", [&c](const std::string& v) { return number<std::size_t>(v, c.bodyLimit, 1, 1u << 30); }},
        {"limits.header_bytes",
         [&c](const std::string& v) { return number<std::size_t>(v, c.headerBytes, 1024, 1u << 20); }},
        {"limits.header_fields",
         [&c](const std::string& v) { return number<std::size_t>(v, c.headerFields, 8, 1000); }},
        {"limits.header_timeout", [&c](const std::string& v) { return number(v, c.headerTimeoutSeconds, 1, 600); }},
        {"limits.max_connections",
         [&c](const std::string& v) { return number<std::size_t>(v, c.maxConnections, 1, 100000); }},
        {"limits.max_connections_per_address",
         [&c](const std::string& v) { return number<std::size_t>(v, c.maxConnectionsPerAddress, 1, 100000); }},
        {"limits.min_bytes_per_second",
         [&c](const std::string& v) { return number<std::size_t>(v, c.minBytesPerSecond, 1, 1u << 30); }},
        {"limits.send_buffer_bytes",
         [&c](const std::string& v) { return number<std::size_t>(v, c.sendBufferBytes, 4096, 64u << 20); }},
        {"limits.ipv6_prefix", [&c](const std::string& v) { return number(v, c.prefixes.ipv6, 16, 128); }},
        {"limits.ipv6_group_prefix",
         [&c](const std::string& v) { return number(v, c.prefixes.ipv6Group, 16, 128); }},
        {"limits.ipv6_network_prefix",
         [&c](const std::string& v) { return number(v, c.prefixes.ipv6Network, 16, 128); }},
        {"limits.ipv4_network_prefix",
         [&c](const std::string& v) { return number(v, c.prefixes.ipv4Network, 8, 32); }},
        {"limits.body_bytes_in_flight",
         [&c](const std::string& v) { return number<std::size_t>(v, c.bodyBytesInFlight, 1024, std::size_t{1} << 40); }},
        {"limits.answer_bytes_in_flight",
         [&c](const std::string& v) { return number<std::size_t>(v, c.answerBytesInFlight, 1024, std::size_t{1} << 40); }},
        {"limits.login_attempts_per_minute",
         [&c](const std::string& v) { return number(v, c.loginAttemptsPerMinute, 1, 10000); }},
        {"limits.address_login_attempts_per_minute",
         [&c](const std::string& v) { return number(v, c.addressLoginAttemptsPerMinute, 1, 10000); }},
        {"limits.check_wait", [&c](const std::string& v) { return number(v, c.checkWaitSeconds, 1, 600); }},
        {"limits.read_timeout", [&c](const std::string& v) { return number(v, c.readTimeoutSeconds, 1, 600); }},
        {"limits.write_timeout", [&c](const std::string& v) { return number(v, c.writeTimeoutSeconds, 1, 600); }},
        {"limits.keep_alive_requests",
         [&c](const std::string& v) { return number<std::size_t>(v, c.keepAliveRequests, 1, 100000); }},
        {"limits.keep_alive_timeout", [&c](const std::string& v) { return number(v, c.keepAliveSeconds, 1, 600); }},
        {"limits.worker_threads", [&c](const std::string& v) { return number(v, c.workerThreads, 1, 1024); }},
        {"smtp.url", text(c.site.mail.url)},
        {"smtp.user", text(c.site.mail.user)},
        {"smtp.password", text(c.site.mail.password)},
        {"smtp.sender", text(c.site.mail.sender)},
        {"smtp.originating_ip", [&c](const std::string& v) { return boolean(v, c.site.originatingIp); }},
        {"log.requests", text(c.requestLog)},
    };

    // Empty until the first section line, so a key above it becomes ".port", say, and is refused
    // as unknown.
    std::string section;
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const std::string t = trim(line);
        // Comments take a whole line; a # or ; later in a line belongs to the value, as a password
        // may contain one.
        if (t.empty() || t[0] == '#' || t[0] == ';')
            continue;
        const std::string at = where + ", line " + std::to_string(lineNo);
        if (t.front() == '[') {
            if (t.back() != ']') {
                error = at + ": a section name without \"]\"";
                return std::nullopt;
            }
            // The text begins with "[" and ends with "]", so it has at least two characters and
            // the subtraction cannot wrap.
            section = trim(std::string_view(t).substr(1, t.size() - 2));
            continue;
        }
        // The first "=" splits the line, so the value may contain more of them: "password = a=b"
        // gives "a=b".
        const size_t eq = t.find('=');
        if (eq == std::string::npos) {
            error = at + ": no \"=\"";
            return std::nullopt;
        }
        const std::string key = section + "." + trim(std::string_view(t).substr(0, eq));
        const auto it = keys.find(key);
        // An unknown key is an error, because a misspelt limit would otherwise silently leave the
        // default in force.
        if (it == keys.end()) {
            error = at + ": unknown key " + key;
            return std::nullopt;
        }
        // The value is not repeated: it may be the password.
        if (!it->second(trim(std::string_view(t).substr(eq + 1)))) {
            error = at + ": the value of " + key + " is not valid";
            return std::nullopt;
        }
    }

    // A group is never narrower than one address, nor a network than a group.
    c.prefixes.ipv6Group = std::min(c.prefixes.ipv6Group, c.prefixes.ipv6);
    // Needs the group as just lowered: with 48, 56 and 52 for address, group and network, the
    // group becomes 48 and then the network 48. In the other order the network would stay at 52,
    // narrower than its group.
    c.prefixes.ipv6Network = std::min(c.prefixes.ipv6Network, c.prefixes.ipv6Group);
    // Done after reading, so it follows the configured per-account limit wherever that stands in
    // the file; the default of 10 gives 30.
    if (c.addressLoginAttemptsPerMinute == 0)
        c.addressLoginAttemptsPerMinute = 3 * c.loginAttemptsPerMinute;
    c.documentRoot = resolved(c.documentRoot);
    c.site.siteDatabase = resolved(c.site.siteDatabase);
    c.site.filesFolder = resolved(c.site.filesFolder);
    c.downloadFile = resolved(c.downloadFile);
    c.requestLog = resolved(c.requestLog);
    c.deviceKeyFile = resolved(c.deviceKeyFile.empty() ? std::string("device.key") : c.deviceKeyFile);
    // A configured list replaces the default extensions instead of adding to them.
    if (!extensions.empty()) {
        c.site.fileExtensions.clear();
        for (size_t start = 0; start <= extensions.size();) {
            const size_t end = std::min(extensions.find(',', start), extensions.size());
            std::string e = trim(std::string_view(extensions).substr(start, end - start));
            // Empty items are skipped here and the dot is optional: "pdf, .zip," gives ".pdf" and
            // ".zip".
            if (!e.empty())
                c.site.fileExtensions.push_back(e.front() == '.' ? e : "." + e);
            start = end + 1;
        }
    }

    std::error_code ec;
    if (c.documentRoot.empty() || !fs::is_directory(c.documentRoot, ec)) {
        error = where + ": site.document_root must name a folder";
        return std::nullopt;
    }
    if (c.site.siteDatabase.empty()) {
        error = where + ": site.database must name the site database";
        return std::nullopt;
    }
    // Links are resolved on both sides before the comparison, else a link could hide that a file
    // lies under the root. The weak form also takes paths whose last parts do not exist yet, as
    // with a device key still to be made.
    const fs::path root = fs::weakly_canonical(c.documentRoot, ec);
    if (isInside(fs::weakly_canonical(c.site.siteDatabase, ec), root)) {
        error = where + ": the site database must lie outside the document root";
        return std::nullopt;
    }
    if (isInside(fs::weakly_canonical(c.deviceKeyFile, ec), root)) {
        error = where + ": the device key file must lie outside the document root";
        return std::nullopt;
    }
    if (!c.site.filesFolder.empty() && !fs::is_directory(c.site.filesFolder, ec)) {
        error = where + ": site.files_folder must name a folder";
        return std::nullopt;
    }
    if (!text::isHostName(c.site.defaultDomain)) {
        error = where + ": site.default_domain must be a domain name such as example.com";
        return std::nullopt;
    }
    // One address alone holds a quarter of it, and that must take one body whole.
    if (c.bodyBytesInFlight / 4 < c.bodyLimit) {
        // With the default 64 MiB in flight a quarter is 16 MiB, so a body limit of 16 MiB passes
        // and one byte more is refused.
        error = where + ": limits.body_bytes_in_flight must be at least four times limits.body_bytes";
        return std::nullopt;
    }
    const MailSettings& m = c.site.mail;
    // Counts the settings that are not empty; a key present with an empty value counts as missing.
    // None means no mail account, and the checks on it are skipped.
    const int mailKeys = !m.url.empty() + !m.user.empty() + !m.password.empty() + !m.sender.empty();
    if (mailKeys != 0 && mailKeys != 4) {
        error = where + ": smtp.url, smtp.user, smtp.password and smtp.sender go together";
        return std::nullopt;
    }
    if (mailKeys == 4) {
        // rfind from position 0 can match only at the start, which makes it a prefix test; it is
        // case-sensitive.
        if (m.url.rfind("smtp://", 0) != 0 && m.url.rfind("smtps://", 0) != 0) {
            error = where + ": smtp.url must begin with smtp:// or smtps://";
            return std::nullopt;
        }
        if (!text::isValidEmail(m.sender)) {
            error = where + ": smtp.sender is no valid address";
            return std::nullopt;
        }
    }
    return c;
}

} // namespace wjweb::host
