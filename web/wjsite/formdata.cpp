/*
 * Reads what a browser posts as multipart/form-data and decodes request paths. The host first asks
 * isMediaType whether a post is multipart, then parseMultipart takes the boundary from the
 * Content-Type and cuts the body at it, copying each part's name and content out. The header
 * helpers serve both the request's Content-Type and the parts' Content-Disposition lines. Nothing
 * is shared between calls, so page threads can parse at the same time.
 */
#include "formdata.h"

#include "wjdll/pagecontext.h"

namespace wjweb::host {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The result is a view into the argument's bytes and lives no longer than they do.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The parameters after the first ";" of a header value: name → value, quotes taken off.
std::vector<std::pair<std::string, std::string>> parameters(std::string_view value)
{
    std::vector<std::pair<std::string, std::string>> out;
    size_t at = value.find(';');
    // At the top of each round `at` stands on a ";", or is npos once the last value was read.
    while (at != std::string_view::npos && at < value.size()) {
        ++at;
        const size_t eq = value.find('=', at);
        if (eq == std::string_view::npos)
            break;
        std::string name(trimmed(value.substr(at, eq - at)));
        // Lower-cased so that callers can compare names with plain ==.
        for (char& c : name)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        size_t pos = eq + 1;
        while (pos < value.size() && value[pos] == ' ')
            ++pos;
        std::string v;
        if (pos < value.size() && value[pos] == '"') {
            for (++pos; pos < value.size() && value[pos] != '"'; ++pos) {
                // A backslash stands for the character after it, so a\"b inside the quotes gives
                // a"b and does not end the value.
                if (value[pos] == '\\' && pos + 1 < value.size())
                    ++pos;
                v += value[pos];
            }
            // Searched from the closing quote on: a ";" inside the quotes, as in name="a;b", stays
            // part of the value.
            at = value.find(';', pos);
        } else {
            const size_t end = value.find(';', pos);
            v = std::string(trimmed(value.substr(pos, end == std::string_view::npos ? end : end - pos)));
            at = end;
        }
        out.emplace_back(std::move(name), std::move(v));
    }
    return out;
}

} // namespace

bool isMediaType(std::string_view headerValue, std::string_view type)
{
    const std::string_view head = trimmed(headerValue.substr(0, headerValue.find(';')));
    return equalsNoCase(head, type);
}

bool parseMultipart(std::string_view contentType, std::string_view body, std::vector<FormPart>& parts)
{
    // On false `parts` may still hold the parts read before the fault, so callers must go by the
    // result.
    parts.clear();
    if (!isMediaType(contentType, "multipart/form-data"))
        return false;
    std::string boundary;
    for (const auto& [name, value] : parameters(contentType)) {
        if (name == "boundary")
            boundary = value;
    }
    if (boundary.empty() || boundary.size() > 200)
        return false;
    const std::string delimiter = "--" + boundary;
    const std::string next = "\r\n" + delimiter;
    size_t pos = 0;
    if (body.substr(0, delimiter.size()) != delimiter) {
        // A preamble ends with the line break before the first delimiter.
        pos = body.find(next);
        if (pos == std::string_view::npos)
            return false;
        // Skips only the line break, so that both cases stand on the delimiter itself here.
        pos += 2;
    }
    pos += delimiter.size();
    for (;;) {
        // "--" right after a delimiter closes the body; whatever follows it is ignored.
        if (body.substr(pos, 2) == "--")
            return true;
        if (body.substr(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string_view::npos)
            return false;
        std::string_view head = body.substr(pos, headEnd - pos);
        pos = headEnd + 4;
        // The line break before a delimiter belongs to the delimiter: with boundary b, "x\r\n--b"
        // gives the content "x".
        const size_t end = body.find(next, pos);
        if (end == std::string_view::npos)
            return false;
        FormPart part;
        part.content = std::string(body.substr(pos, end - pos));
        bool formData = false;
        while (!head.empty()) {
            // The last header line has no line break left in `head`, so both the end and the step
            // past it are clipped to its size.
            const size_t eol = std::min(head.find("\r\n"), head.size());
            const std::string_view line = head.substr(0, eol);
            head.remove_prefix(std::min(eol + 2, head.size()));
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos || !equalsNoCase(trimmed(line.substr(0, colon)), "Content-Disposition"))
                continue;
            const std::string_view value = line.substr(colon + 1);
            formData = isMediaType(value, "form-data");
            for (const auto& [name, v] : parameters(value)) {
                if (name == "name")
                    part.name = v;
                else if (name == "filename" || name == "filename*")
                    part.isFile = true;
            }
        }
        // One part without a form-data disposition fails the whole body.
        if (!formData)
            return false;
        parts.push_back(std::move(part));
        pos = end + next.size();
    }
}

std::string decodePath(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        // An incomplete or non-hex escape, such as "%4" at the end or "%zz", is kept as it stands.
        if (path[i] == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 && hexValue(path[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            // Decoded once only: "%2541" becomes "%41", not "A".
            i += 2;
        } else {
            out += path[i];
        }
    }
    return out;
}

} // namespace wjweb::host
