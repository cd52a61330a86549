#pragma once

#include "export.h"

#include <string>
#include <string_view>
#include <vector>

// Texts that go somewhere with rules of its own: HTML, a script string, a mail header, the ANSI code page.
namespace wjweb::text {

WJDLL_EXPORT std::string htmlEscape(std::string_view text);
WJDLL_EXPORT std::string lowerAscii(std::string_view text);

// The text as the inside of a JavaScript string literal in either quote, safe inside a <script>
// block: backslash, both quotes, "<", ">", "&", the other control characters, U+2028 and U+2029 as
// \uXXXX; a line feed as \n and a carriage return as \r, so a message with line breaks reads as before.
WJDLL_EXPORT std::string jsString(std::string_view text);

// One or more dot-separated labels of 1 to 63 letters, digits or hyphens, at least two labels.
WJDLL_EXPORT bool isHostName(std::string_view host);

// 127.0.0.0/8, ::1 (bracketed or not) and "localhost".
WJDLL_EXPORT bool isLoopbackHost(std::string_view host);

// The site's address rule: one "@"; each part non-empty, of letters, digits, "_", "-" and "." only,
// not beginning or ending with "."; a domain with a "." and 2 or 3 characters after its last one;
// no "..".
WJDLL_EXPORT bool isValidEmail(std::string_view address);

// UTF-8 to the Chinese ANSI code page (CP936); a character it has no code for, or a byte that is
// no UTF-8, becomes "?".
WJDLL_EXPORT std::string toCp936(std::string_view utf8);
// What toCp936 turns into "?": each character CP936 has no code for (and each byte that is no
// UTF-8) once, in the order they come.
WJDLL_EXPORT std::vector<std::string> outsideCp936(std::string_view utf8);
WJDLL_EXPORT std::string fromCp936(std::string_view bytes);

// Display length: UTF-16 units, plus one for each character that takes two bytes in CP936.
WJDLL_EXPORT long long displayLength(std::string_view utf8);

// libsodium set up once for the process; false when it cannot be (nothing random can be had).
WJDLL_EXPORT bool sodiumReady();

WJDLL_EXPORT std::string base64(std::string_view bytes);
// A header value as RFC 2047 encoded words (UTF-8, base64), folded between words.
WJDLL_EXPORT std::string encodedWords(std::string_view utf8);

} // namespace wjweb::text
