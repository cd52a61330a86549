/*
 * Checks how a page gets its database and site settings: creating the component, mapping paths,
 * finding properties by name, opening and closing the connection, and loading a config row. Conndb
 * opens the connection and stores the current time expression in the session; qzbl uses "sysyz"
 * from the session to choose the row it copies there. The session and settings outlive a page
 * within one test, but the connection belongs to a single PageContext, so each page has to open
 * its own.
 */
#include "pagefixture.h"

#include <algorithm>
#include <unistd.h>

namespace wjweb::test {
namespace {

using SettingsTest = PageTest;

// The session keys qzbl fills from the config row. "zwzurl" is not among them and is checked
// apart.
constexpr const char* kSettingsKeys[] = {"SiteName", "esitename", "url",  "zz",    "ezz",
                                         "Email",    "email1",    "tel",  "icq",   "fax",
                                         "msn",      "code",      "gsdz", "egsdz", "isgg"};

TEST_F(SettingsTest, FactoryCreatesTheComponentByItsProgIdAndGivesItThePage)
{
    PageContext ctx(settings, session, application);
    // The factory makes no object for this name and returns null, although IsObjInstalled answers
    // True for it.
    EXPECT_EQ(ctx.server.CreateObject("ADODB.Connection"), nullptr);
    auto w = std::dynamic_pointer_cast<wjdll>(ctx.server.CreateObject("WJ.WJDLL"));
    ASSERT_TRUE(w);
    // The object works on the page it was created for without being handed it again.
    w->Conndb();
    EXPECT_EQ(session.get("sqlnow"), Variant(wjdll::SqlNow));
    EXPECT_NE(ctx.database(), nullptr);

    // A method called on an object that has no page says so through the error state.
    wjdll loose;
    // Built directly instead of by CreateObject, so it has no page to work on.
    loose.closedb();
    EXPECT_EQ(Err().number, errors::ObjectNotSet);
}

TEST_F(SettingsTest, MapPathMapsVirtualPathsUnderTheirRootOnly)
{
    PageContext ctx(settings, session, application);
    ctx.server.addRoot("/", "/srv/www");
    ctx.server.addRoot("/Files/", "/srv/files");
    // The more specific root wins, without regard to case and only at a whole segment, so /filesx
    // stays under "/". Any ".." is refused, even in "/a/..", which would not leave the root. The
    // explicit length 4 keeps the NUL, where the string would otherwise end.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"/admin/edit/admin_user.asa", "/srv/www/admin/edit/admin_user.asa"},
        {"images/logo.svg", "/srv/www/images/logo.svg"},
        {"/", "/srv/www"},
        {"/files/a.html", "/srv/files/a.html"},
        {"/FILES", "/srv/files"},
        {"/filesx/a.html", "/srv/www/filesx/a.html"},
        {"\\files\\a.html", "/srv/files/a.html"},
        {"/../etc/passwd", std::nullopt},
        {"/files/../../etc/passwd", std::nullopt},
        {"/a/..", std::nullopt},
        {std::string("/a\0b", 4), std::nullopt},
    };
    for (const auto& [path, mapped] : cases)
        EXPECT_EQ(ctx.server.MapPath(path), mapped) << path;

    // Without any root there is nothing to map to, so even a plain path gives no result.
    PageContext bare(settings, session, application);
    EXPECT_EQ(bare.server.MapPath("/x.html"), std::nullopt);
}

TEST_F(SettingsTest, PropertiesAreFoundByNameInTheirOrderAndHoldAnyValue)
{
    wjdll w;
    ASSERT_EQ(wjdll::PropertyNames.front(), "SiteName");
    ASSERT_EQ(wjdll::PropertyNames.back(), "ErrLogin");
    std::vector<Variant*> seen;
    for (const auto name : wjdll::PropertyNames) {
        Variant* p = w.property(name);
        ASSERT_NE(p, nullptr) << name;
        seen.push_back(p);
    }
    // Sorting puts equal addresses side by side, so adjacent_find reveals two names that lead to
    // the same member.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "two names share one property";
    EXPECT_EQ(w.property("sitename"), &w.SiteName);
    EXPECT_EQ(w.property("MAILTO"), &w.Mailto);
    EXPECT_EQ(w.property("fout"), &w.Fout);
    EXPECT_EQ(w.property("downpass"), nullptr);

    *w.property("copy") = Variant(true);
    *w.property("i") = Variant(3);
    *w.property("rs1") = Variant::nothing();
    // property() returns a pointer into the object, so the values written by name above must show
    // in the members.
    EXPECT_EQ(w.copy.toText(), "True");
    EXPECT_EQ(w.i.toText(), "3");
    EXPECT_TRUE(w.rs1.isNothing());
}

TEST_F(SettingsTest, ConndbOpensTheRequestsConnectionAndSetsTheCurrentTimeExpression)
{
    Err().raise(errors::DatabaseFailed, "left over");
    const PageResult r = page([](PageContext& ctx, wjdll& w) {
        w.Conndb();
        // A failed ASSERT leaves only this lambda; page() would still set ranToTheEnd.
        ASSERT_NE(ctx.database(), nullptr);
        // The expression is one the site database understands.
        auto st = ctx.database()->prepare("SELECT " + ctx.session.get("sqlnow").toText());
        ASSERT_TRUE(st);
        ASSERT_TRUE(st->step());
        // A date and time such as 2000-01-31 12:00:00 has 10 + 1 + 8 = 19 characters.
        EXPECT_EQ(st->text(0).size(), 19u) << st->text(0);
    });
    EXPECT_TRUE(r.ranToTheEnd);
    EXPECT_EQ(r.error, 0) << "Conndb clears the error state";
    // Read with another case than it was written in: session keys ignore case.
    EXPECT_EQ(session.get("SQLNOW").toText(), "datetime('now','localtime')");
    EXPECT_FALSE(session.contains("db"));
    EXPECT_FALSE(session.contains("db1"));
}

TEST_F(SettingsTest, ConndbWithoutADatabaseWritesTheMessageAndEndsThePage)
{
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing file" : "not a database");
        if (missing)
            settings.siteDatabase = folder.file("gone.db");
        else
            writeFile(settings.siteDatabase = folder.file("text.db"), "this is no database at all, just text\n");
        const PageResult r = page([](PageContext&, wjdll& w) { w.Conndb(); });
        EXPECT_EQ(r.body, "数据库连接不正确!");
        EXPECT_TRUE(r.ended);
        EXPECT_FALSE(r.ranToTheEnd);
        // The expression is stored even though opening failed; the first pass starts with a new
        // session, so it can only come from this Conndb.
        EXPECT_EQ(session.get("sqlnow").toText(), "datetime('now','localtime')");
        EXPECT_TRUE(logHas("the site database could not be opened"));
    }
}

TEST_F(SettingsTest, ClosedbClosesTheConnectionAndFailsWithoutOne)
{
    const PageResult opened = page([](PageContext& ctx, wjdll& w) {
        w.Conndb();
        w.closedb();
        EXPECT_EQ(ctx.database(), nullptr);
    });
    EXPECT_EQ(opened.error, 0);
    // A second page starts without a connection, whatever the first one did. The failure is only
    // recorded and does not end the page.
    const PageResult none = page([](PageContext&, wjdll& w) { w.closedb(); });
    EXPECT_EQ(none.error, errors::ObjectNotSet);
    EXPECT_TRUE(none.ranToTheEnd);
}

TEST_F(SettingsTest, QzblCopiesTheMatchingSettingsRowIntoTheSession)
{
    // Covers the special values: markup that must reach the session unescaped, a zero that must
    // stay a number (gg is read back as "isgg"), and a NULL that must become Empty.
    sql("UPDATE config SET name = 'Site <7>', tel = '123', gg = 0, icq = NULL WHERE id = 7");
    session.set("sysyz", Variant(7));
    const PageResult r = page([](PageContext&, wjdll& w) { w.qzbl(); });
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(session.get("SiteName").toText(), "Site <7>");
    EXPECT_EQ(session.get("esitename").toText(), "ABC Branch");
    EXPECT_EQ(session.get("url").toText(), "http://abc.example.com");
    EXPECT_EQ(session.get("ezz").toText(), "Velnor Network Ltd.");
    EXPECT_EQ(session.get("Email").toText(), "webmaster@example.com");
    EXPECT_EQ(session.get("tel").toText(), "123");
    EXPECT_TRUE(session.get("icq").isEmpty());
    EXPECT_EQ(session.get("isgg"), Variant(0));
    EXPECT_EQ(session.get("zwzurl").toText(), "example.com");
    EXPECT_FALSE(session.contains("downpass")) << "the download password's hash stays in the database";
    for (const char* key : kSettingsKeys)
        EXPECT_TRUE(session.contains(key)) << key;
    // fifteen keys, "zwzurl", "sysyz" and "sqlnow"
    EXPECT_EQ(session.size(), 18u);
    // The fixture's pointer keeps the component alive after its page, so its recordset property
    // can still be checked.
    EXPECT_TRUE(last->Rs.isNothing());
}

TEST_F(SettingsTest, QzblWithoutAMatchingRowOrWithABadSysyzTouchesNoKey)
{
    struct Case
    {
        const char* name;
        Variant sysyz;
        long error;
    };
    // An id without a row is no error, while a missing, partly numeric or fractional id is a type
    // mismatch. In both cases the session keys stay unset.
    const Case cases[] = {
        {"no such row", Variant(99), 0},
        {"a row id as text", Variant("99"), 0},
        {"missing", Variant(), errors::TypeMismatch},
        {"an injection", Variant("1 or 1=1"), errors::TypeMismatch},
        {"not whole", Variant(1.5), errors::TypeMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with a fresh session, so no key can be left from the one before.
        session = Session();
        if (!c.sysyz.isEmpty())
            session.set("sysyz", c.sysyz);
        const PageResult r = page([](PageContext&, wjdll& w) { w.qzbl(); });
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.ranToTheEnd);
        for (const char* key : kSettingsKeys)
            EXPECT_FALSE(session.contains(key)) << key;
        EXPECT_FALSE(session.contains("zwzurl"));
    }
}

TEST_F(SettingsTest, QzblTakesTheRowIdGivenAsText)
{
    // Text is accepted when the whole of it is a number, so "8" finds row 8.
    session.set("sysyz", Variant("8"));
    page([](PageContext&, wjdll& w) { w.qzbl(); });
    EXPECT_EQ(session.get("esitename").toText(), "XYZ Branch");
}

} // namespace
} // namespace wjweb::test
