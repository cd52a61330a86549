#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace wj {

// What went wrong, in terms a caller can act on.
enum class ErrorKind
{
    Database,        // a statement failed; detail holds the driver's text
    NoRow,           // a query that should answer one row answered none
    UniqueViolation, // a row with the same key exists
    Busy,            // locked by someone else; worth retrying
    RowConflict,     // a row written back by key was changed or removed meanwhile
    Invalid,         // the request itself is wrong (a bad name, a bad value)
    Io,              // a file or folder could not be read or written
    Refused,         // a rule of the module says no
    Cancelled,       // the operator stopped it
    Other,
};

// A failure that keeps its reason: message is what the module says (may be
// empty when the caller supplies its own), detail what the driver or system said.
struct Error
{
    ErrorKind kind = ErrorKind::Other;
    QString message;
    QString detail;

    static Error database(QString detail, QString message = {})
    {
        return {ErrorKind::Database, std::move(message), std::move(detail)};
    }
    static Error noRow(QString message = {}) { return {ErrorKind::NoRow, std::move(message), {}}; }
    static Error invalid(QString message, QString detail = {})
    {
        return {ErrorKind::Invalid, std::move(message), std::move(detail)};
    }

    // The same failure told by a caller in its own words; the detail stays.
    Error withMessage(QString text) const { return {kind, std::move(text), detail}; }
    // "message: detail", or whichever of the two there is.
    QString text() const
    {
        if (message.isEmpty())
            return detail;
        if (detail.isEmpty())
            return message;
        return message + u": " + detail;
    }
};

// A value or the Error that kept it from being made. There is deliberately no
// conversion to bool: Result<bool> would read as its value, so callers say
// ok() or value() and mean it.
template<typename T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    {}
    Result(Error error)
        : m_error(std::move(error))
    {}

    bool ok() const { return m_value.has_value(); }
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    const T& operator*() const& { return *m_value; }
    const T* operator->() const { return &*m_value; }
    // The value, or fallback when there is none (the error is then dropped on purpose).
    T valueOr(T fallback = T{}) const& { return m_value ? *m_value : std::move(fallback); }
    // Empty on success.
    const Error& error() const { return m_error; }
    bool is(ErrorKind kind) const { return !ok() && m_error.kind == kind; }

private:
    std::optional<T> m_value;
    Error m_error;
};

template<> class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error)
        : m_failed(true)
        , m_error(std::move(error))
    {}

    bool ok() const { return !m_failed; }
    const Error& error() const { return m_error; }
    bool is(ErrorKind kind) const { return m_failed && m_error.kind == kind; }

private:
    bool m_failed = false;
    Error m_error;
};

using Status = Result<void>;

} // namespace wj
