#include "pagefixture.h"

#include <filesystem>

namespace wjweb::test {
namespace {

namespace fs = std::filesystem;

using ConnectionTest = PageTest;

constexpr const char* kMainSite = "维尔诺演示网站";

// A copy of the demo database in which the main site has another name.
std::string renamedCopy(const TempFolder& folder, const std::string& file, const std::string& name)
{
    const std::string path = folder.file(file);
    copySiteDatabase(path);
    std::string error;
    auto db = SiteDatabase::open(path, error);
    EXPECT_TRUE(db) << error;
    auto st = db->prepare("UPDATE config SET name = ? WHERE id = 1");
    EXPECT_TRUE(st);
    st->bind(1, name);
    st->step();
    EXPECT_FALSE(st->failed()) << st->error();
    return path;
}

TEST_F(ConnectionTest, TheNextPageSeesTheSiteDatabaseAsItIsOnDiskNow)
{
    session.set("sysyz", Variant(1));
    const auto siteName = [this] {
        const PageResult r = page([](PageContext&, wjdll& w) { w.qzbl(); });
        EXPECT_EQ(r.error, 0);
        return session.get("SiteName").toText();
    };
    const std::string path = settings.siteDatabase;
    struct Change
    {
        const char* what;
        std::function<void()> make;
        const char* name; // what the next page shows
    };
    const Change changes[] = {
        {"a row changed through another connection",
         [&] { sql("UPDATE config SET name = '改过的名称' WHERE id = 1"); }, "改过的名称"},
        {"another file renamed into its place",
         [&] { fs::rename(renamedCopy(folder, "other.db", "换过的文件"), path); }, "换过的文件"},
        {"written over in place, as a copy over it does",
         [&] { writeFile(path, readFile(renamedCopy(folder, "third.db", "覆盖的文件")), 0600); }, "覆盖的文件"},
        {"the demo database again",
         [&] {
             fs::remove(path);
             copySiteDatabase(path);
         },
         kMainSite},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The page before the change has the connection the thread keeps.
        siteName();
        change.make();
        EXPECT_EQ(siteName(), change.name);
        EXPECT_EQ(siteName(), change.name) << "and the page after it";
    }

    // Gone: the page says so as it did with no database at all; back: the next page reads it.
    siteName();
    fs::remove(path);
    const PageResult gone = page([](PageContext&, wjdll& w) { w.qzbl(); });
    EXPECT_EQ(gone.body, "数据库连接不正确!");
    EXPECT_TRUE(logHas("the site database could not be opened"));
    fs::rename(renamedCopy(folder, "back.db", "回来的文件"), path);
    EXPECT_EQ(siteName(), "回来的文件");
}

TEST_F(ConnectionTest, APageHandsNoTransactionOrUnfinishedWorkToAnother)
{
    // The first page leaves a write uncommitted.
    page([](PageContext& ctx, wjdll& w) {
        w.Conndb();
        ASSERT_TRUE(ctx.database()->exec("BEGIN"));
        ASSERT_TRUE(ctx.database()->exec("UPDATE config SET name = 'uncommitted' WHERE id = 1"));
    });
    // Nobody holds the write lock now: another writer gets it at once (else it waits 5 s and fails).
    sql("UPDATE config SET tel = '999' WHERE id = 1");
    session.set("sysyz", Variant(1));
    page([](PageContext&, wjdll& w) { w.qzbl(); });
    EXPECT_EQ(session.get("SiteName").toText(), kMainSite);
    EXPECT_EQ(session.get("tel").toText(), "999");

    // Two pages at once on one thread: the second does not share the first one's transaction.
    Session other;
    PageContext first(settings, session, application);
    PageContext second(settings, other, application);
    std::string error;
    ASSERT_TRUE(first.openDatabase(error)) << error;
    ASSERT_TRUE(first.database()->exec("BEGIN"));
    ASSERT_TRUE(first.database()->exec("UPDATE config SET name = 'first only' WHERE id = 1"));
    ASSERT_TRUE(second.openDatabase(error)) << error;
    ASSERT_NE(second.database(), first.database());
    auto st = second.database()->prepare("SELECT name FROM config WHERE id = 1");
    ASSERT_TRUE(st && st->step());
    EXPECT_EQ(st->text(0), kMainSite);
}

// Another program holds the site database's lock: the page's kept connection opens without reading
// and meets the lock at its first read, which tells the page the database is unavailable to it. The
// page has no connection from then on and opens none, even once the lock is gone; the next page
// reads the database as it is.
TEST_F(ConnectionTest, APageThatMeetsTheDatabaseLockedHasItNoMore)
{
    session.set("sysyz", Variant(1));
    page([](PageContext&, wjdll& w) { w.qzbl(); });
    std::string error;
    auto other = SiteDatabase::open(settings.siteDatabase, error);
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE")) << other->lastError();
    const PageResult locked = page([&](PageContext& ctx, wjdll& w) {
        ASSERT_TRUE(ctx.openDatabase(error)) << error;
        EXPECT_FALSE(ctx.databaseUnavailable());
        w.qzbl();
        EXPECT_EQ(Err().number, errors::DatabaseFailed);
        EXPECT_TRUE(ctx.databaseUnavailable());
        EXPECT_EQ(ctx.database(), nullptr);
        ASSERT_TRUE(other->exec("ROLLBACK")) << other->lastError();
        EXPECT_FALSE(ctx.openDatabase(error));
        EXPECT_TRUE(ctx.databaseUnavailable());
    });
    EXPECT_TRUE(locked.ranToTheEnd);
    EXPECT_TRUE(logHas("reading the site settings failed: database is locked"));
    sql("UPDATE config SET name = '锁后' WHERE id = 1");
    const PageResult after = page([](PageContext& ctx, wjdll& w) {
        w.qzbl();
        EXPECT_FALSE(ctx.databaseUnavailable());
    });
    EXPECT_EQ(after.error, 0);
    EXPECT_EQ(session.get("SiteName").toText(), "锁后");
}

TEST(SiteDatabaseTest, OnlyAConnectionLeftAsNewIsFitForTheNextPage)
{
    TempFolder folder;
    const std::string path = folder.file("site.db");
    copySiteDatabase(path);
    struct Case
    {
        const char* what;
        std::function<void(SiteDatabase&, std::optional<Statement>&)> use;
        bool reusable;
    };
    const Case cases[] = {
        {"opened only", [](SiteDatabase&, std::optional<Statement>&) {}, true},
        {"a statement read to its end",
         [](SiteDatabase& db, std::optional<Statement>&) {
             auto st = db.prepare("SELECT id FROM config");
             while (st->step()) {
             }
         },
         true},
        {"a statement dropped half read",
         [](SiteDatabase& db, std::optional<Statement>&) {
             auto st = db.prepare("SELECT id FROM config");
             st->step();
         },
         true},
        {"a statement still held",
         [](SiteDatabase& db, std::optional<Statement>& held) { held.emplace(std::move(*db.prepare("SELECT id FROM config"))); },
         false},
        {"a transaction left open", [](SiteDatabase& db, std::optional<Statement>&) { db.exec("BEGIN"); }, false},
        {"a committed transaction",
         [](SiteDatabase& db, std::optional<Statement>&) {
             db.exec("BEGIN");
             db.exec("UPDATE config SET tel = '1'");
             db.exec("COMMIT");
         },
         true},
        {"a command that failed",
         [](SiteDatabase& db, std::optional<Statement>&) { db.exec("UPDATE nowhere SET x = 1"); }, false},
        {"a statement that failed",
         [](SiteDatabase& db, std::optional<Statement>&) {
             auto st = db.prepare("INSERT INTO admin (id, name, password) VALUES (1, 'again', 'x')");
             st->step();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto db = SiteDatabase::open(path, error);
        ASSERT_TRUE(db) << error;
        std::optional<Statement> held;
        c.use(*db, held);
        EXPECT_EQ(db->reusable(), c.reusable);
        held.reset();
        db->exec("ROLLBACK");
    }
}

TEST(SiteDatabaseTest, AStatementAskedForAgainStartsAfreshWithNoValuesBound)
{
    TempFolder folder;
    const std::string path = folder.file("site.db");
    copySiteDatabase(path);
    std::string error;
    auto db = SiteDatabase::open(path, error);
    ASSERT_TRUE(db) << error;
    const std::string text = "SELECT id FROM config WHERE id >= ? ORDER BY id";
    const auto ids = [&](std::optional<long long> from, int most) {
        auto st = db->prepare(text);
        EXPECT_TRUE(st);
        if (from)
            st->bind(1, *from);
        std::vector<long long> out;
        while (static_cast<int>(out.size()) < most && st->step())
            out.push_back(st->integer(0));
        return out;
    };
    EXPECT_EQ(ids(1, 1), std::vector<long long>({1}));
    EXPECT_EQ(ids(7, 5), std::vector<long long>({7, 8})) << "not where the last one stopped";
    EXPECT_EQ(ids(std::nullopt, 5), std::vector<long long>()) << "nothing bound is NULL, not the last value";

    // Two of one text at once are two statements; a statement may outlive its connection.
    auto a = db->prepare(text);
    auto b = db->prepare(text);
    ASSERT_TRUE(a && b);
    a->bind(1, 7);
    b->bind(1, 8);
    ASSERT_TRUE(a->step() && b->step());
    EXPECT_EQ(a->integer(0), 7);
    EXPECT_EQ(b->integer(0), 8);
    db.reset();
    ASSERT_TRUE(a->step());
    EXPECT_EQ(a->integer(0), 8);
}

} // namespace
} // namespace wjweb::test
