#pragma once

#include "export.h"
#include "variant.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace wjweb {

// One prepared statement of a site database connection; values are always bound.
class WJDLL_EXPORT Statement
{
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, long long value);
    Statement& bind(int index, std::string_view text);
    // true with a row to read, false when done; a failure is false with error() set.
    bool step();
    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

    int columnCount() const;
    std::string columnName(int i) const;
    // INTEGER and REAL as numbers, TEXT as text, NULL as Empty.
    Variant value(int i) const;
    std::string text(int i) const;
    long long integer(int i) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    std::string m_error;
};

// A connection to the site database (SQLite), owned by one request.
class WJDLL_EXPORT SiteDatabase
{
public:
    ~SiteDatabase();
    SiteDatabase(const SiteDatabase&) = delete;
    SiteDatabase& operator=(const SiteDatabase&) = delete;

    // Opens an existing database file (never creates one) and makes sure it is one; nullptr and
    // the reason in `error` otherwise.
    static std::unique_ptr<SiteDatabase> open(const std::string& path, std::string& error);

    // nullopt and lastError() set when the text does not compile.
    std::optional<Statement> prepare(std::string_view sql);
    bool exec(std::string_view sql);
    const std::string& lastError() const { return m_error; }
    const std::string& path() const { return m_path; }

private:
    SiteDatabase(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}
    sqlite3* m_db;
    std::string m_path;
    std::string m_error;
};

struct SitePasswords
{
    std::string admin;    // for the administrator "admin"
    std::string member;   // for the member "member"
    std::string download; // the download password of every demo site row
};

// Creates a new site database with its tables and the demo rows. Refuses an existing file.
WJDLL_EXPORT bool createSiteDatabase(const std::string& path, const SitePasswords& passwords,
                                     std::string& error);

// Password hashes (libsodium's Argon2id string form).
WJDLL_EXPORT std::optional<std::string> hashPassword(std::string_view password);
WJDLL_EXPORT bool verifyPassword(std::string_view hash, std::string_view password);

} // namespace wjweb
