/*
 * Escapes, converts and checks text for pages, scripts and mail headers. UTF-8 is the working
 * form: nextCodePoint() walks it for the script, length, mail and conversion code and moves on by
 * at least one byte, so broken input cannot stall a loop. Conversions to and from CP936 go through
 * iconv, with a converter kept for each thread and direction. The host and address checks look at
 * the text alone and ask no network.
 */
#include "sitetext.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <sodium.h>
#include <unordered_set>

namespace wjweb::text {

namespace {

// Length of the UTF-8 sequence at the start of `s` and its code point; 1 and -1 for a byte that
// starts no valid sequence.
std::pair<size_t, long> nextCodePoint(std::string_view s)
{
    // Needs a non-empty s; the callers ask only while bytes are left.
    const auto b0 = static_cast<unsigned char>(s[0]);
    if (b0 < 0x80)
        return {1, b0};
    size_t len = 0;
    long cp = 0;
    // The smallest code point a sequence of this length may carry. C0 80 would decode to 0, which
    // is below 0x80, so this overlong form is refused.
    long min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return {1, -1};
    }
    if (s.size() < len)
        return {1, -1};
    for (size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80)
            return {1, -1};
        // Each further byte adds six bits: E4 B8 AD gives 4, then 0x138, then 0x4E2D.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogates belong to UTF-16 and Unicode ends at 10FFFF, so these count as broken even when
    // their bits are well formed.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {1, -1};
    return {len, cp};
}

// Owns one iconv descriptor. It cannot be copied, since two copies would close it twice, and it
// must not serve two threads at once, because the descriptor carries conversion state.
class Converter
{
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as -1, not as null; convert() then returns an empty text.
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; an unconvertible or broken sequence becomes "?" and the converter
    // skips it (one UTF-8 character, or one byte of anything else), adding it to `replaced`.
    std::string convert(std::string_view in, bool inputIsUtf8, std::vector<std::string>* replaced = nullptr)
    {
        std::string out;
        if (!valid())
            return out;
        // Back to the initial state, so nothing left by an earlier call affects this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 3 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        while (srcLeft > 0) {
            if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
                break;
            // The output is full, the input is not at fault. resize() may move the buffer, so dst
            // is worked out anew from the bytes used; src stands where iconv stopped, and the loop
            // goes on from there.
            if (errno == E2BIG) {
                const size_t used = out.size() - dstLeft;
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
                continue;
            }
            // iconv may have filled the buffer exactly before it met the bad sequence, so room for
            // the "?" is made first.
            if (dstLeft == 0) {
                const size_t used = out.size();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = out.size() - used;
            }
            *dst++ = '?';
            --dstLeft;
            size_t skip = 1;
            if (inputIsUtf8) {
                // A four-byte emoji gives one "?" instead of four; a stray byte has length 1 and
                // gives one as well.
                skip = nextCodePoint(std::string_view(src, srcLeft)).first;
            } else if (errno == EILSEQ && srcLeft >= 2 && static_cast<unsigned char>(src[0]) >= 0x81) {
                skip = 2; // a lead byte with a trail that names no character: one "?" for the pair
            }
            if (replaced)
                replaced->emplace_back(src, skip);
            src += skip;
            srcLeft -= skip;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

// Kept until the thread ends, so displayLength() can convert one character at a time without
// opening iconv for each.
Converter& toCp936Converter()
{
    thread_local Converter converter("CP936", "UTF-8");
    return converter;
}

// Serves both sides of the "@", so a "+" or a byte of a UTF-8 character makes an address invalid.
bool isAddressChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

} // namespace

// Changes A to Z alone, whatever the locale, so the bytes of UTF-8 characters pass untouched.
std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Both quotes are escaped, so the result fits element text and attributes quoted either way. Going
// byte by byte works because no byte of a longer UTF-8 character equals one of these five.
std::string htmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string jsString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    auto unicode = [&out](unsigned cp) {
        // Holds six characters and the NUL: the code points sent here do not go above FFFF, so
        // four digits are enough.
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04X", cp);
        out += buf;
    };
    for (size_t i = 0; i < text.size();) {
        const auto [len, cp] = nextCodePoint(text.substr(i));
        if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\\' || cp == '\'' || cp == '"' || cp == '<' || cp == '>' || cp == '&' ||
                   (cp >= 0 && cp < 0x20) || cp == 0x7F || cp == 0x2028 || cp == 0x2029) {
            unicode(static_cast<unsigned>(cp));
        } else if (cp < 0) {
            // A broken byte becomes the replacement character, so the output is valid UTF-8
            // whatever came in.
            unicode(0xFFFD);
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

// labels counts the dots passed, so at least one is needed: "localhost" fails, "a.b" passes. A dot
// at the end leaves length at 0 and fails, and a port fails by its colon.
bool isHostName(std::string_view host)
{
    size_t labels = 0;
    size_t length = 0;
    for (const char c : host) {
        if (c == '.') {
            if (length == 0)
                return false;
            ++labels;
            length = 0;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
            if (++length > 63)
                return false;
        } else {
            return false;
        }
    }
    return length > 0 && labels >= 1;
}

// The name is compared as written and never looked up. Brackets, as in "[::1]", are taken off
// before the address is parsed.
bool isLoopbackHost(std::string_view host)
{
    if (host == "localhost")
        return true;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string h(host);
    in_addr v4{};
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, h.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool isValidEmail(std::string_view address)
{
    const size_t at = address.find('@');
    if (at == std::string_view::npos || address.find('@', at + 1) != std::string_view::npos)
        return false;
    const std::string_view parts[] = {address.substr(0, at), address.substr(at + 1)};
    for (const std::string_view part : parts) {
        if (part.empty() || part.front() == '.' || part.back() == '.')
            return false;
        for (const char c : part) {
            if (!isAddressChar(c))
                return false;
        }
    }
    const std::string_view domain = parts[1];
    const size_t dot = domain.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    // The last label must have 2 or 3 characters: "b.com" gives 5 - 1 - 1 = 3 and passes, "b.info"
    // gives 4 and is refused.
    const size_t last = domain.size() - dot - 1;
    if (last != 2 && last != 3)
        return false;
    return address.find("..") == std::string_view::npos;
}

std::string toCp936(std::string_view utf8)
{
    return toCp936Converter().convert(utf8, true);
}

// Runs the conversion of toCp936() for its list of replaced characters and drops the text. Each is
// listed once, in order of first appearance; broken bytes are listed too.
std::vector<std::string> outsideCp936(std::string_view utf8)
{
    std::vector<std::string> replaced;
    toCp936Converter().convert(utf8, true, &replaced);
    std::vector<std::string> once;
    std::unordered_set<std::string> seen;
    for (std::string& c : replaced)
        if (seen.insert(c).second)
            once.push_back(std::move(c));
    return once;
}

std::string fromCp936(std::string_view bytes)
{
    thread_local Converter converter("UTF-8", "CP936");
    return converter.convert(bytes, false);
}

// Counts UTF-16 units, plus one for a character that takes two bytes in CP936: "a中" gives 1 + 2 =
// 3. A character CP936 lacks converts to a single "?" and adds nothing, so an emoji above FFFF
// counts 2.
long long displayLength(std::string_view utf8)
{
    long long length = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto [len, cp] = nextCodePoint(utf8.substr(i));
        length += cp > 0xFFFF ? 2 : 1;
        if (cp >= 0x80 && toCp936Converter().convert(utf8.substr(i, len), true).size() == 2)
            ++length;
        i += len;
    }
    return length;
}

bool sodiumReady()
{
    // Initialized once even if several threads arrive together. sodium_init() returns 1 when the
    // library was ready already, so 0 and 1 both mean success.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string base64(std::string_view bytes)
{
    if (!sodiumReady())
        return {};
    // The length includes the NUL: 3 bytes make 4 characters, so 5 are allocated and cut to 4
    // below.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

// Cuts between characters, never inside one, so each word decodes on its own: fifteen characters
// of three bytes fill a word, and a sixteenth starts the next.
std::string encodedWords(std::string_view utf8)
{
    // 45 bytes of UTF-8 make 60 characters of base64: each word stays within the 75 a line allows.
    constexpr size_t chunk = 45;
    std::string out;
    size_t start = 0;
    // out.empty() lets an empty text through once, giving one word with nothing in it.
    while (start < utf8.size() || out.empty()) {
        size_t end = start;
        while (end < utf8.size()) {
            const size_t len = nextCodePoint(utf8.substr(end)).first;
            if (end + len - start > chunk)
                break;
            end += len;
        }
        // The space after the line break marks the header as continued; mail readers drop both
        // between two encoded words.
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + base64(utf8.substr(start, end - start)) + "?=";
        start = end;
        if (start >= utf8.size())
            break;
    }
    return out;
}

} // namespace wjweb::text
