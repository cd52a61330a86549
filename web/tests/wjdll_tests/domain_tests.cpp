/*
 * Tests how a page finds its site from the Host header, logs a visitor out, lets an administrator
 * through and writes its alert scripts. A test hands `page` a function that calls wjdll, often
 * with a second one that fills in the request, and gets back the body, redirect, status and error
 * of that run. What the run leaves behind is read from the fixture: `session` for stored values,
 * `last` for the page object's properties, the log for messages. These outlive a run, so loops
 * that check them for one row reset them first.
 */
#include "pagefixture.h"

namespace wjweb::test {
namespace {

using DomainTest = PageTest;

// Compared as a whole, so a changed quote or semicolon fails the cases that use it. The address
// begins with http because those requests set no HTTPS variable.
const std::string kNotOpened = "<SCRIPT language=JavaScript>alert('此二级域名尚未开通！');"
                               "javascript:location='http://www.example.com';</SCRIPT>";

// Three outcomes are told apart: a redirect to default.asp, the not-opened script, and a redirect
// to the main site for a host that does not fit the pattern. The site number can't separate the
// last two, since both leave 1.
TEST_F(DomainTest, EryDispatchesTheHostToItsSettingsRow)
{
    // Open rows whose names only a host breaking the pattern could reach: looking one up would send
    // the visitor to default.asp.
    sql("INSERT INTO config (id, sh, ej) VALUES (20, 1, 'a''b'), (21, 1, 'a b'), (22, 1, '<x>'), "
        "(23, 1, '" + std::string(64, 'q') + "'), (24, 1, 'abc-2')");
    struct Case
    {
        std::string host;
        std::string body;
        std::string location; // "" for the not-opened script
        // The id the session must hold after the run; it is 1 also where the host led to no open
        // row.
        long long sysyz;
        // Tells a name turned away before the query from one the query did not find.
        bool lookedUp;
    };
    const std::string www = "http://www.example.com";
    const Case cases[] = {
        {"abc.example.com", "abc---example------com", "default.asp", 7, true},
        {"ABC.example.com:8080", "ABC---example------com", "default.asp", 7, true},
        {"http://abc-2.example.com", "abc-2---example------com", "default.asp", 24, true},
        {"abc.shop.example.com", "abc---shop------example", "default.asp", 7, true},
        {"xyz.example.com", "xyz---example------com" + kNotOpened, "", 1, true},
        {"nothing.example.com", "nothing---example------com" + kNotOpened, "", 1, true},
        {"www.example.com", "www---example------com", "default.asp", 1, false},
        {"WWW.example.com", "WWW---example------com", "default.asp", 1, false},
        {"example.com", "", "default.asp", 1, false},
        {"example.com:80", "", "default.asp", 1, false},
        {"a'b.example.com", "", www, 1, false},
        {"a b.example.com", "", www, 1, false},
        {"<x>.example.com", "", www, 1, false},
        {std::string(64, 'q') + ".example.com", "", www, 1, false},
        {"\"abc\".example.com", "", www, 1, false},
        {"abc.example.com.", "", www, 1, false},
        {"localhost", "", www, 1, false},
        {"", "", www, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Host: " + c.host);
        // Without a new session, the "sysyz" of the row before could pass for this one's.
        session = Session();
        const PageResult r =
            page([](PageContext&, wjdll& w) { w.ery(); },
                 [&c](Request& request) { request.setServerVariable("HTTP_HOST", c.host); });
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.location, c.location);
        EXPECT_EQ(r.status, c.location.empty() ? 200 : 302);
        EXPECT_TRUE(r.ended);
        // Starts at 0, which no case expects, so a value that was not stored can't match by
        // chance.
        long long sysyz = 0;
        EXPECT_TRUE(session.get("sysyz").toInteger(sysyz));
        EXPECT_EQ(sysyz, c.sysyz);
        // The page object's `sql` stays empty when no query was prepared, which makes it the sign
        // of a lookup.
        EXPECT_EQ(!last->sql.isEmpty(), c.lookedUp);
        EXPECT_EQ(r.error, 0);
    }
}

TEST_F(DomainTest, EryLeadsToTheMainSiteInTheVisitorsScheme)
{
    // One host for each way to the main site: xyz gets the script in the body, a'b gets the
    // redirect.
    for (const char* host : {"xyz.example.com", "a'b.example.com"}) {
        SCOPED_TRACE(host);
        const PageResult r = page([](PageContext&, wjdll& w) { w.ery(); },
                                  [host](Request& request) {
                                      request.setServerVariable("HTTP_HOST", host);
                                      request.setServerVariable("HTTPS", "on");
                                  });
        EXPECT_EQ(r.body.find("http://"), std::string::npos) << r.body;
        EXPECT_EQ(r.location.find("http://"), std::string::npos) << r.location;
        EXPECT_TRUE(r.body.find("javascript:location='https://www.example.com';") != std::string::npos ||
                    r.location == "https://www.example.com")
            << r.body << r.location;
    }
}

// What a page without the session's "sysyz" finds for its host, as ery would, while it answers on.
TEST_F(DomainTest, SiteOfHostFindsWhatEryWouldWithoutAnswering)
{
    // An empty Variant means that no site was found. It covers both a well-formed name without an
    // open row and a host that breaks the pattern, which ery answers in different ways.
    const std::pair<std::string, Variant> cases[] = {
        {"www.example.com", Variant(1LL)},
        {"example.com:8080", Variant(1LL)},
        {"abc.example.com", Variant(7LL)},
        {"ABC.example.com", Variant(7LL)},
        {"xyz.example.com", Variant()},
        {"nothing.example.com", Variant()},
        {"a'b.example.com", Variant()},
        {"localhost", Variant()},
        {"", Variant()},
    };
    for (const auto& [host, site] : cases) {
        SCOPED_TRACE("Host: " + host);
        session = Session();
        Variant found;
        const PageResult r =
            page([&found](PageContext&, wjdll& w) { found = w.SiteOfHost(); },
                 [&host](Request& request) { request.setServerVariable("HTTP_HOST", host); });
        EXPECT_EQ(found, site);
        EXPECT_TRUE(r.ranToTheEnd);
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(r.error, 0);
        // The number is handed to the caller and not stored, so a later page does not take the
        // visitor as dispatched.
        EXPECT_FALSE(session.contains("sysyz"));
    }
}

TEST_F(DomainTest, ErySetsTheNotOpenedTextAndActionOnItsProperties)
{
    page([](PageContext&, wjdll& w) { w.ery(); },
         [](Request& request) { request.setServerVariable("HTTP_HOST", "xyz.example.com"); });
    EXPECT_EQ(last->info.toText(), "此二级域名尚未开通！");
    EXPECT_EQ(last->Action.toText(), "location='http://www.example.com'");
    // The host's name goes in as a bound value and is not part of the text. Lower-casing both
    // sides is what lets ABC.example.com reach the row named abc.
    EXPECT_EQ(last->sql.toText(), "SELECT id FROM config WHERE sh <> 0 AND lower(ej) = lower(?)");
}

TEST_F(DomainTest, LoginoutLogsOutOnlyForExactlyTrue)
{
    for (const char* value : {"True", "true", "TRUE", "1", ""}) {
        SCOPED_TRACE(std::string("Logout=") + value);
        session = Session();
        session.set("Velnor_MemberID", Variant(3));
        session.set("Velnor_MemberName", Variant("张三"));
        // The last value gives an empty query string, so that round tests a request with no Logout
        // item at all.
        const std::string query = *value ? std::string("Logout=") + value : std::string();
        const PageResult r = page([](PageContext&, wjdll& w) { w.loginout(); },
                                  [&query](Request& request) { request.setQueryString(query); });
        // The comparison minds case: "true" and "TRUE" leave the visitor logged in, as does "1".
        const bool out = std::string(value) == "True";
        EXPECT_EQ(session.abandoned(), out);
        EXPECT_EQ(r.ranToTheEnd, !out);
        EXPECT_EQ(r.location, out ? "Default.asp" : "");
        EXPECT_EQ(session.get("Velnor_MemberName").toText(), out ? "" : "张三");
        EXPECT_EQ(session.get("Velnor_MemberID").toText(), out ? "" : "3");
    }
    // The form is asked when the query string has no such item.
    const PageResult posted = page([](PageContext&, wjdll& w) { w.loginout(); },
                                   [](Request& request) { request.setForm("Logout=True"); });
    EXPECT_EQ(posted.location, "Default.asp");
}

TEST_F(DomainTest, HtLetsOnlyAnAdministratorOfTheTablePass)
{
    struct Case
    {
        const char* name;
        Variant id;
        bool passes;
    };
    // "1 or 1=1" begins with a valid id, so it would pass if the text were read just up to its
    // first non-digit or pasted into the query. The plain text "1" must pass like the number.
    const Case cases[] = {
        {"no id", Variant(), false},
        {"empty", Variant(""), false},
        {"no such administrator", Variant(99), false},
        {"an injection", Variant("1 or 1=1"), false},
        {"the administrator", Variant(1), true},
        {"the administrator as text", Variant("1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session = Session();
        // Variant() stands for a session without the item, so that round sets nothing.
        if (!c.id.isEmpty())
            session.set("Velnor_AdminUID", c.id);
        Variant name;
        const PageResult r = page([&name](PageContext& ctx, wjdll& w) {
            // Read before ht, because a refusal ends the page there and `name` would keep its
            // initial value for the wrong reason.
            name = w.AdminName();
            w.ht();
            // Reached only when ht returns, so this line in the body proves that the page went on.
            ctx.response.Write("the page's own line");
        });
        EXPECT_EQ(r.ranToTheEnd, c.passes);
        EXPECT_EQ(name, c.passes ? Variant("admin") : Variant());
        // Refused, the browser is given a page to run: the alert, then the script's navigation.
        EXPECT_EQ(r.body,
                  c.passes ? std::string("the page's own line") : std::string(wjdll::LoginFirstScript));
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.location, "");
    }
}

TEST_F(DomainTest, ShowMsgBoxWritesOneWellFormedScriptWhateverTheText)
{
    const PageResult r = page([](PageContext&, wjdll& w) {
        w.ShowMsgBox(Variant("it's \"q\" </script><b> a\\b & c\r\nnext\u2028"), Variant("history.back()"));
    });
    EXPECT_EQ(r.body, "<SCRIPT language=JavaScript>alert('it\\u0027s \\u0022q\\u0022 \\u003C/script\\u003E"
                      "\\u003Cb\\u003E a\\u005Cb \\u0026 c\\r\\nnext\\u2028');javascript:history.back();</SCRIPT>");
    EXPECT_TRUE(r.ended);
    EXPECT_FALSE(r.ranToTheEnd);
}

TEST_F(DomainTest, ShowMsgBoxRunsOnlyTheAllowedActions)
{
    struct Case
    {
        std::string action;
        std::string written; // "" when the action is left out
    };
    const Case cases[] = {
        {"window.close()", "javascript:window.close();if(!window.closed&&document.referrer)history.back();"},
        {"history.back()", "javascript:history.back();"},
        {"location='default.asp'", "javascript:location='default.asp';"},
        {"location='/admin/default.asp?a=1&b=2'", "javascript:location='/admin/default.asp?a=1\\u0026b=2';"},
        {"location='http://abc.example.com:8080/x.asp'",
         "javascript:location='http://abc.example.com:8080/x.asp';"},
        {"location='HTTPS://www.example.com'", "javascript:location='HTTPS://www.example.com';"},
        {"location='javascript:alert(1)'", ""},
        {"location='JavaScript:alert(1)'", ""},
        {"location='//evil.example.org/'", ""},
        {"location='http://a b.example.com'", ""},
        {"location='http://user@evil.example.org'", ""},
        {"location='a.asp';alert(document.cookie);'", ""},
        {"location='x.asp</script><script>alert(1)</script>'", ""},
        {"alert(document.cookie)", ""},
        {"window.close();alert(1)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // Cleared for each row, or the first action left out would satisfy the log check of the
        // rows after it.
        log.clear();
        const PageResult r = page([&c](PageContext&, wjdll& w) { w.ShowMsgBox(Variant("hi"), Variant(c.action)); });
        // The alert is written even when its action is dropped, so the visitor still gets the
        // message.
        EXPECT_EQ(r.body, "<SCRIPT language=JavaScript>alert('hi');" + c.written + "</SCRIPT>");
        EXPECT_EQ(logHas("left out"), c.written.empty());
    }
}

TEST_F(DomainTest, ErrInfoReportsAFailureWithTheSitesAddressAndClearsIt)
{
    session.set("Email", Variant("webmaster@example.com"));
    const PageResult r = page([](PageContext&, wjdll& w) {
        // closedb on a page that opened no database leaves an error behind, and that is the
        // failure ErrInfo reports.
        w.closedb();
        w.ErrInfo();
    });
    EXPECT_EQ(r.body, "<SCRIPT language=JavaScript>alert('对不起\\n系统现在无法完成操作,请稍候再试\\n"
                      "谢谢您使用本系统,如有任何疑问请联系webmaster@example.com');"
                      "javascript:window.close();if(!window.closed&&document.referrer)history.back();</SCRIPT>");
    EXPECT_TRUE(r.ended);
    // ErrInfo clears the error once it is reported, so the run ends with 0 although closedb
    // failed.
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(last->Action.toText(), "window.close()");

    // IsObjInstalled clears what an earlier call left: ErrInfo then has nothing to say.
    const PageResult quiet = page([](PageContext&, wjdll& w) {
        w.closedb();
        w.IsObjInstalled(Variant("No.Such"));
        w.ErrInfo();
    });
    EXPECT_EQ(quiet.body, "");
    EXPECT_TRUE(quiet.ranToTheEnd);
}

} // namespace
} // namespace wjweb::test
