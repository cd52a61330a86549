/*
 * Runs SQL against one SQLite file and can create that file with its demo rows. prepare() hands
 * out a Statement, taken from the connection's shelf of idle compiled statements or compiled anew;
 * the caller binds, steps and reads columns, and the destructor shelves the statement again or
 * finalizes it. Connection and statements share the shelf through a shared_ptr, so a statement may
 * outlive its connection. Failures are recorded on the object that met them and on the shelf,
 * where reusable() looks for them.
 */
#include "sitedatabase.h"

#include "sitetext.h"

#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace wjweb {

namespace {

// Enough for every statement of a page; texts built with values in them would otherwise pile up.
constexpr std::size_t kShelfSize = 16;

// The connection's last failure on its shelf: its statements are not kept, and a lock another
// connection held past the wait is told apart from a fault of the database.
void noteFailure(sqlite3* db, StatementShelf& shelf)
{
    // Nothing in this code sets the flags back, so one failure marks the connection for good, even
    // if later statements succeed.
    shelf.failed = true;
    // The primary code sits in the low byte of an extended one: SQLITE_BUSY_SNAPSHOT, 517, gives
    // 517 & 0xff = 5, which is SQLITE_BUSY.
    const int code = sqlite3_errcode(db) & 0xff;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        shelf.locked = true;
}

} // namespace

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db)
    , m_stmt(other.m_stmt)
    , m_shelf(std::move(other.m_shelf))
    , m_error(std::move(other.m_error))
{
    // The destructor takes a null m_stmt as nothing to release, so the compiled statement keeps
    // one owner and is not shelved or finalized twice.
    other.m_stmt = nullptr;
}

Statement::~Statement()
{
    if (!m_stmt)
        return;
    // A failed statement is not trusted again.
    if (m_shelf && m_shelf->open && m_error.empty() && sqlite3_reset(m_stmt) == SQLITE_OK &&
        sqlite3_clear_bindings(m_stmt) == SQLITE_OK) {
        // Reset and cleared by now, so the next user starts before the first row and finds no
        // values of the last one.
        auto& idle = m_shelf->idle;
        // Returning statements go to the back, so the front is the one shelved longest ago; a
        // seventeenth arrival pushes it out.
        if (idle.size() >= kShelfSize) {
            sqlite3_finalize(idle.front());
            idle.erase(idle.begin());
        }
        idle.push_back(m_stmt);
        return;
    }
    // Reached when the statement failed, has no shelf or has outlived its connection. In the last
    // case finalizing it also lets SQLite free the connection that sqlite3_close_v2 kept waiting.
    sqlite3_finalize(m_stmt);
}

void Statement::fail()
{
    // Copied at once: the text belongs to the connection, and the next SQLite call on it may
    // replace it.
    m_error = sqlite3_errmsg(m_db);
    if (m_shelf)
        noteFailure(m_db, *m_shelf);
}

// Parameters count from 1. A failure is kept in m_error instead of returned, so binds can be
// chained and checked once after step().
Statement& Statement::bind(int index, long long value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        fail();
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may go away before
    // step(). The length is passed because a string_view need not end in NUL.
    if (sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        fail();
    return *this;
}

bool Statement::step()
{
    // After a failed bind the statement would run without the value it was meant to have, so it is
    // not run at all.
    if (failed())
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

std::string Statement::columnName(int i) const
{
    // SQLite gives null for an index out of range, and a std::string must not be built from a null
    // pointer.
    const char* name = sqlite3_column_name(m_stmt, i);
    return name ? name : "";
}

Variant Statement::value(int i) const
{
    // This is the type of the value in this row, not the declared type of the column, so one
    // column may give different kinds from row to row. It is asked before text(), since a
    // conversion makes SQLite's answer undefined.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return Variant(static_cast<long long>(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return Variant(sqlite3_column_double(m_stmt, i));
    case SQLITE_NULL:
        return Variant();
    default:
        return Variant(text(i));
    }
}

std::string Statement::text(int i) const
{
    // The pointer is fetched before the byte count, because fetching it may convert the value and
    // the count must be that of the converted text. Using the count keeps NUL bytes inside the
    // text; NULL gives an empty string.
    const auto* p = sqlite3_column_text(m_stmt, i);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(m_stmt, i)))
             : std::string();
}

long long Statement::integer(int i) const
{
    // SQLite converts on the way: NULL, and text that does not start with a number, read as 0.
    return sqlite3_column_int64(m_stmt, i);
}

SiteDatabase::~SiteDatabase()
{
    for (sqlite3_stmt* stmt : m_shelf->idle)
        sqlite3_finalize(stmt);
    m_shelf->idle.clear();
    // A Statement destroyed later sees this and finalizes its own handle instead of shelving it
    // where nobody would collect it.
    m_shelf->open = false;
    // Statements still held elsewhere keep the connection until they go.
    sqlite3_close_v2(m_db);
}

void SiteDatabase::fail(const std::string& why)
{
    m_error = why;
    noteFailure(m_db, *m_shelf);
}

bool SiteDatabase::reusable() const
{
    // Autocommit is off between BEGIN and COMMIT or ROLLBACK, so a transaction left open rules the
    // connection out.
    if (m_shelf->failed || !sqlite3_get_autocommit(m_db))
        return false;
    // Compares all statements the connection still has with the idle ones. With 3 compiled and 2
    // on the shelf, a caller still holds one, and the answer is no.
    std::size_t statements = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(m_db, nullptr); s; s = sqlite3_next_stmt(m_db, s))
        ++statements;
    return statements == m_shelf->idle.size();
}

std::unique_ptr<SiteDatabase> SiteDatabase::open(const std::string& path, std::string& error)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error. SQLITE_OPEN_NOMUTEX leaves out
    // SQLite's own locking of the connection, so two threads must not use it at once.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still gives a handle, which carries the message and has to be
        // closed.
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    // The object owns the handle from here, so the early return below closes it through the
    // destructor.
    std::unique_ptr<SiteDatabase> site(new SiteDatabase(db, path));
    // Opening is lazy: reading the schema is what tells a database from any other file.
    if (!site->exec("PRAGMA schema_version")) {
        error = site->lastError();
        return nullptr;
    }
    return site;
}

// A statement leaves the shelf while in use, so two callers asking for the same text at once get
// two separate ones.
std::optional<Statement> SiteDatabase::prepare(std::string_view sql)
{
    auto& idle = m_shelf->idle;
    for (auto it = idle.begin(); it != idle.end(); ++it) {
        // The text the statement was compiled from, up to its end: a text asking for the same.
        const char* text = sqlite3_sql(*it);
        // The texts must match byte for byte: one more space means compiling anew.
        if (text && sql == text) {
            sqlite3_stmt* stmt = *it;
            idle.erase(it);
            return Statement(m_db, stmt, m_shelf);
        }
    }
    sqlite3_stmt* stmt = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for long. Just the first
    // statement of a text is compiled here; exec() runs them all.
    if (sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        fail(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    return Statement(m_db, stmt, m_shelf);
}

bool SiteDatabase::exec(std::string_view sql)
{
    char* message = nullptr;
    // sqlite3_exec needs a text ending in NUL, hence the copy. It runs the statements in turn and
    // stops at the first failure, so kSchema goes through in one call.
    if (sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        fail(message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        return false;
    }
    return true;
}

namespace {

// The index is on lower(ej), so a query can use it only by comparing that same expression.
constexpr std::string_view kSchema = R"(
CREATE TABLE config (
    id INTEGER PRIMARY KEY,
    sh INTEGER NOT NULL DEFAULT 0 CHECK (sh IN (0, 1)),
    ej TEXT NOT NULL DEFAULT '',
    name TEXT, ename TEXT, url TEXT, zz TEXT, Ezz TEXT, email TEXT, email1 TEXT, tel TEXT,
    icq TEXT, fax TEXT, msn TEXT, code TEXT, gsdz TEXT, egsdz TEXT,
    downpass TEXT,
    gg INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX config_ej ON config (lower(ej));
CREATE TABLE admin (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, password TEXT NOT NULL);
CREATE TABLE member (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, password TEXT NOT NULL);
)";

// The columns that differ between the demo rows; createSiteDatabase() binds the same values for
// the others in each row.
struct DemoSite
{
    long long id;
    int sh;
    const char* ej;
    const char* name;
    const char* ename;
    const char* url;
};

// The main site (row 1, reached through "www" and the bare domain), an open second-level domain and
// one that is not opened yet.
constexpr DemoSite kDemoSites[] = {
    {1, 1, "www", "维尔诺演示网站", "Velnor Demo Site", "http://www.example.com"},
    {7, 1, "abc", "ABC 分站", "ABC Branch", "http://abc.example.com"},
    {8, 0, "xyz", "XYZ 分站（未开通）", "XYZ Branch", "http://xyz.example.com"},
};

} // namespace

// The string holds the salt and the cost settings next to the hash, so verifyPassword() needs
// nothing else stored. The salt is random: the same password hashed twice gives two different
// strings.
std::optional<std::string> hashPassword(std::string_view password)
{
    if (!text::sodiumReady())
        return std::nullopt;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return std::nullopt;
    return std::string(out);
}

bool verifyPassword(std::string_view hash, std::string_view password)
{
    // crypto_pwhash_STRBYTES counts the NUL, so a hash of that size or more cannot come from
    // hashPassword().
    if (!text::sodiumReady() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const std::string h(hash);
    return crypto_pwhash_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

bool createSiteDatabase(const std::string& path, const SitePasswords& passwords, std::string& error)
{
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        error = "the file exists already: " + path;
        return false;
    }
    if (passwords.admin.empty() || passwords.member.empty() || passwords.download.empty()) {
        error = "every password must be given";
        return false;
    }
    // Hashed before the file is created, so a failure here leaves nothing on disk.
    const auto adminHash = hashPassword(passwords.admin);
    const auto memberHash = hashPassword(passwords.member);
    const auto downHash = hashPassword(passwords.download);
    if (!adminHash || !memberHash || !downHash) {
        error = "the password hash could not be computed";
        return false;
    }

    sqlite3* raw = nullptr;
    // Only the host reads the site database: nobody else on the machine needs to.
    const mode_t old = umask(077);
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The mask belongs to the whole process, so the old one is put back at once, also when opening
    // failed.
    umask(old);
    if (rc != SQLITE_OK) {
        error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        sqlite3_close_v2(raw);
        return false;
    }
    // This connection only had to create the file. SQLite takes an empty file for an empty
    // database, so SiteDatabase::open() accepts it.
    sqlite3_close_v2(raw);
    auto db = SiteDatabase::open(path, error);
    if (!db)
        return false;

    // Removes the file so that the exists check does not refuse the next attempt. The reason is
    // copied first, because it may be a reference into db, which reset() destroys.
    auto fail = [&](const std::string& why) {
        error = why;
        db.reset();
        std::filesystem::remove(path, ec);
        return false;
    };
    if (!db->exec("BEGIN") || !db->exec(kSchema))
        return fail(db->lastError());
    for (const DemoSite& site : kDemoSites) {
        // The statement goes back to the shelf at the end of each turn, so the second and third
        // rows get it without compiling.
        auto st = db->prepare("INSERT INTO config (id, sh, ej, name, ename, url, zz, Ezz, email, email1, tel, icq, "
                              "fax, msn, code, gsdz, egsdz, downpass, gg) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        if (!st)
            return fail(db->lastError());
        st->bind(1, site.id).bind(2, static_cast<long long>(site.sh)).bind(3, site.ej).bind(4, site.name);
        st->bind(5, site.ename).bind(6, site.url).bind(7, "维尔诺网络技术有限公司").bind(8, "Velnor Network Ltd.");
        st->bind(9, "webmaster@example.com").bind(10, "sales@example.com").bind(11, "010-62345678");
        st->bind(12, "").bind(13, "010-62345679").bind(14, "").bind(15, "100080");
        st->bind(16, "北京市海淀区中关村大街 1 号").bind(17, "1 Zhongguancun Street, Beijing");
        st->bind(18, *downHash).bind(19, 1LL);
        // An INSERT gives no row, so step() returns false on success too; failed() is the test,
        // and it also covers the binds above.
        st->step();
        if (st->failed())
            return fail(st->error());
    }
    // Each table gets one account named like the table itself. A table name cannot be a bound
    // parameter, so it is put into the text, and it comes from this list alone.
    const std::pair<const char*, const std::string*> people[] = {{"admin", &*adminHash}, {"member", &*memberHash}};
    for (const auto& [table, hash] : people) {
        auto st = db->prepare(std::string("INSERT INTO ") + table + " (id, name, password) VALUES (1, ?, ?)");
        if (!st)
            return fail(db->lastError());
        st->bind(1, table).bind(2, *hash);
        st->step();
        if (st->failed())
            return fail(st->error());
    }
    if (!db->exec("COMMIT"))
        return fail(db->lastError());
    return true;
}

} // namespace wjweb
