#pragma once

#include "export.h"
#include "variant.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace wjweb {

// A connection's compiled statements not in use: a page asking again for the same text gets one of
// them back instead of compiling it anew. Shared with the statements, which may outlive the connection.
struct StatementShelf
{
    std::vector<sqlite3_stmt*> idle;
    bool open = true;    // false once the connection is gone: a statement coming back is finalized
    bool failed = false; // a statement or command failed: the connection is not kept for another page
    bool locked = false; // ... because another connection held the database's lock past the wait
};

// One prepared statement of a site database connection; values are always bound.
class WJDLL_EXPORT Statement
{
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt, std::shared_ptr<StatementShelf> shelf = {})
        : m_db(db)
        , m_stmt(stmt)
        , m_shelf(std::move(shelf))
    {
    }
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
    void fail();

    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    std::shared_ptr<StatementShelf> m_shelf;
    std::string m_error;
};

// A connection to the site database (SQLite), used by one thread at a time.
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
    // Holds no transaction and no statement of its caller's, and nothing on it failed: the next page
    // may have it as if it were new.
    bool reusable() const;
    // A statement or command on it found the database locked by another connection (another program
    // writing it) for longer than it waits.
    bool metLock() const { return m_shelf->locked; }

private:
    SiteDatabase(sqlite3* db, std::string path) : m_db(db), m_path(std::move(path)) {}
    void fail(const std::string& why);

    sqlite3* m_db;
    std::string m_path;
    std::string m_error;
    std::shared_ptr<StatementShelf> m_shelf = std::make_shared<StatementShelf>();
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
