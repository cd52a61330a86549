#pragma once

#include "export.h"

#include <string>

namespace wjweb {

// The error numbers the component raises, in the numbering the pages' script language uses.
namespace errors {
inline constexpr long TypeMismatch = 13;      // "sysyz" is not a whole number
inline constexpr long ObjectNotSet = 91;      // closedb without a connection
inline constexpr long PathRefused = 75;       // a file path outside the files folder or its rules
inline constexpr long FileFailed = 76;        // the file system refused a write or delete
inline constexpr long DatabaseFailed = 3001;  // a statement of the site database failed
inline constexpr long MailRefused = 8001;     // a header or address that cannot go into a mail
inline constexpr long MailFailed = 8002;      // the mail server did not take the mail
inline constexpr long MailNotConfigured = 8003;
} // namespace errors

// The last error a method of the component raised on this thread and nobody cleared since: a method
// that fails leaves it set for the page, which reads it after the call (ErrInfo reports it).
struct WJDLL_EXPORT ErrorState
{
    long number = 0;
    std::string description;

    void raise(long n, std::string text)
    {
        number = n;
        description = std::move(text);
    }
    void clear()
    {
        number = 0;
        description.clear();
    }
    explicit operator bool() const { return number != 0; }
};

// This thread's error state.
WJDLL_EXPORT ErrorState& Err();

} // namespace wjweb
