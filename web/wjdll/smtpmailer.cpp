/*
 * Builds an HTML mail for one recipient and hands it to an SMTP server through libcurl. send
 * checks the account, the sender and the URL, then has compose check the message and turn it into
 * wire text; an empty text stops the sending there. What fails up to that point is Refused, what
 * fails from curl's start onwards is Failed. During the transfer curl calls readMessage for the
 * text, which stays in send's own local variables, so nothing of a mail outlives the call.
 */
#include "smtpmailer.h"

#include "sitetext.h"

#include <curl/curl.h>
#include <sodium.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace wjweb {

namespace {

// The connect limit runs inside the total one: a server that takes 8 seconds to accept leaves 22
// for the login and the message. A caller of send can be held up for the whole 30.
constexpr long kConnectTimeoutSeconds = 10;
constexpr long kTimeoutSeconds = 30;

// A CR or LF would end the header line and let the rest of the value pass as a header of its own.
// NUL is looked for separately because the literal given to find_first_of ends at its first NUL.
bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos || s.find('\0') != std::string_view::npos;
}

// The mail goes out labelled UTF-8: bytes that are no UTF-8 would have a strict server refuse it
// after the connection and the login, or reach the reader garbled.
bool isUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t length = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // The lead byte gives the length and the first bits; min is the lowest code that needs
            // that many bytes. E4 BD A0 starts with code 4, becomes 0x13D and then 0x4F60.
            length = 2, min = 0x80, code = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = c & 0x07u;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text; the test also keeps the loop below inside the
        // string.
        if (i + length > s.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto n = static_cast<unsigned char>(s[i + k]);
            if ((n & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (n & 0x3Fu);
        }
        // Refuses codes written longer than needed (C0 AF gives 0x2F, below 0x80), codes past the
        // end of Unicode, and the surrogate halves, which UTF-8 may not carry.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Day and month names come from tables because strftime would follow the process's locale, while
// mail headers need the English ones. The time is UTC, hence the fixed +0000.
std::string dateHeader()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// 32 hex digits from 16 random bytes, then the sender's domain. send has checked the sender by
// now; "localhost" serves a compose called directly with a sender that has no "@". sodiumReady
// goes first, as libsodium has to be set up before it is used.
std::string messageId(const std::string& sender)
{
    unsigned char random[16];
    text::sodiumReady();
    randombytes_buf(random, sizeof random);
    char hex[sizeof random * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    const size_t at = sender.find('@');
    return "<" + std::string(hex) + "@" + (at == std::string::npos ? "localhost" : sender.substr(at + 1)) + ">";
}

void initCurl()
{
    // Mails sent at the same time from several threads share one global setup: the later callers
    // wait here until the first has finished it.
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

struct Upload
{
    // Borrowed, not owned: the string must stay alive and unchanged until the transfer is over.
    const std::string* data;
    size_t offset = 0;
};

// Copies the next piece and moves the offset on. With a 16384-byte buffer a message of 40000 bytes
// goes out as 16384, 16384 and 7232; the 0 after that tells curl the message is complete.
size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t n = std::min(size * count, upload->data->size() - upload->offset);
    std::memcpy(buffer, upload->data->data() + upload->offset, n);
    upload->offset += n;
    return n;
}

// The scheme and host of the account's URL; false when curl cannot read it.
bool urlParts(const std::string& url, std::string& scheme, std::string& host)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return false;
    char* part = nullptr;
    if (curl_url_get(u.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK)
        return false;
    scheme = part;
    // curl_url_get hands over a string the caller must free, so each part is copied first and then
    // released.
    curl_free(part);
    if (curl_url_get(u.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK)
        return false;
    host = part;
    curl_free(part);
    return true;
}

} // namespace

// The checks run in order and the first failure decides reason and problem. A composed message is
// never empty, since it starts with the Date line, so "" can stand for failure. After success
// problem still holds Content: look at it only when the result is empty.
std::string SmtpMailer::compose(const MailMessage& message, std::string& reason,
                                MailOutcome::Problem* problem) const
{
    using Problem = MailOutcome::Problem;
    Problem ignored;
    Problem& why = problem ? *problem : ignored;
    why = Problem::Content;
    if (!text::isValidEmail(message.to)) {
        why = Problem::Recipient;
        reason = "the recipient is no valid address";
        return {};
    }
    if (!message.replyTo.empty() && !text::isValidEmail(message.replyTo)) {
        why = Problem::ReplyTo;
        reason = "the reply address is no valid address";
        return {};
    }
    if (hasLineBreak(message.subject)) {
        reason = "a line break in the subject";
        return {};
    }
    if (!isUtf8(message.subject)) {
        reason = "the subject is no UTF-8 text";
        return {};
    }
    if (!isUtf8(message.htmlBody)) {
        reason = "the body is no UTF-8 text";
        return {};
    }
    for (const auto& [name, value] : message.headers) {
        if (hasLineBreak(name) || hasLineBreak(value) || name.find(':') != std::string::npos) {
            // A name that itself has a line break is not quoted, so the reason stays on one line
            // in the log.
            reason = "a line break in the header " + (hasLineBreak(name) ? std::string("name") : name);
            return {};
        }
    }

    std::string m;
    m += "Date: " + dateHeader() + "\r\n";
    m += "From: " + m_settings.sender + "\r\n";
    m += "To: " + message.to + "\r\n";
    if (!message.replyTo.empty())
        m += "Reply-To: " + message.replyTo + "\r\n";
    m += "Subject: " + text::encodedWords(message.subject) + "\r\n";
    m += "Message-ID: " + messageId(m_settings.sender) + "\r\n";
    for (const auto& [name, value] : message.headers)
        m += name + ": " + value + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/html; charset=UTF-8\r\n";
    // The empty line ends the headers: any further header has to be added above this one.
    m += "Content-Transfer-Encoding: base64\r\n\r\n";
    const std::string body = text::base64(message.htmlBody);
    // Cuts the base64 text into lines of at most 76 characters, the limit MIME sets: 150
    // characters become lines of 76 and 74, and an empty body adds none.
    for (size_t i = 0; i < body.size(); i += 76)
        m += body.substr(i, 76) + "\r\n";
    return m;
}

MailOutcome SmtpMailer::send(const MailMessage& message) const
{
    using Problem = MailOutcome::Problem;
    if (!m_settings.configured())
        return {MailOutcome::Refused, "no mail account is configured", Problem::NoAccount};
    if (!text::isValidEmail(m_settings.sender))
        return {MailOutcome::Refused, "the configured sender is no valid address", Problem::Settings};
    std::string scheme;
    std::string host;
    if (!urlParts(m_settings.url, scheme, host) || (scheme != "smtp" && scheme != "smtps"))
        return {MailOutcome::Refused, "the SMTP URL is not smtp:// or smtps://", Problem::Settings};
    std::string reason;
    Problem problem = Problem::None;
    const std::string wire = compose(message, reason, &problem);
    if (wire.empty())
        return {MailOutcome::Refused, reason, problem};

    initCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return {MailOutcome::Failed, "curl could not start", Problem::Server};
    char errors[CURL_ERROR_SIZE] = {};
    // curl keeps pointers to this struct and to the error buffer, so both have to last through
    // curl_easy_perform.
    Upload upload{&wire};
    const std::string from = "<" + m_settings.sender + ">";
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + message.to + ">").c_str());
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, m_settings.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_USERNAME, m_settings.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, m_settings.password.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    // Keeps curl from using signals for its timeouts, which would disturb a process with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, kTimeoutSeconds);
    // Without TLS the password would cross the network in clear: only a server on this machine may
    // go without.
    if (scheme == "smtp" && !text::isLoopbackHost(host))
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    const CURLcode rc = curl_easy_perform(c);
    // curl does not copy the recipient list, so it can be freed only once the transfer is over.
    curl_slist_free_all(rcpt);
    if (rc == CURLE_OK)
        return {MailOutcome::Sent, {}, Problem::None};
    long answer = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer);
    // The buffer was zeroed, so a first byte of 0 means curl left no message and the general text
    // for the code has to do. The text must be ready here because the search for "RCPT failed"
    // below reads it.
    std::string why = errors[0] ? errors : curl_easy_strerror(rc);
    if (answer != 0)
        why += " (server answered " + std::to_string(answer) + ")";
    // libcurl names the step a server refused in its message: "RCPT failed: 550".
    if (why.find("RCPT failed") != std::string::npos)
        problem = Problem::RecipientRefused;
    else if (rc == CURLE_LOGIN_DENIED)
        problem = Problem::LoginRefused;
    else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
             rc == CURLE_OPERATION_TIMEDOUT)
        problem = Problem::Unreachable;
    else
        problem = Problem::Server;
    return {MailOutcome::Failed, why, problem};
}

} // namespace wjweb
