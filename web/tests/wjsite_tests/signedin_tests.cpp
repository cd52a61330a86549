// What a signed-in session holds on to: its sign-in only while its account's password, as the site
// database holds it now, is the one it signed in with; and one sign-in at a time.
#include "hostfixture.h"

#include "wjdll/wjdll.h"

#include <filesystem>
#include <functional>

namespace wjweb::test {
namespace {

namespace fs = std::filesystem;

const std::string kEnded = "您的登录已结束：账号的密码已更改（或账号已不存在），请重新登录。";
const std::string kAdminGreeting = "欢迎您，管理员 admin。";
const std::string kMemberGreeting = "欢迎您，member。";
const std::string kGuest = "您好，游客。";
const std::string kSignedOut = "您已退出登录。";

// The Set-Cookie line the answer gives the cookie `name`; "" when it gives none.
std::string setCookie(const HttpReply& r, const std::string& name)
{
    const auto [from, to] = r.headers.equal_range("set-cookie");
    for (auto it = from; it != to; ++it) {
        if (it->second.rfind(name + "=", 0) == 0)
            return it->second;
    }
    return {};
}

// The path a sign-out's redirect leads to, from logout.asp at the site's root.
std::string landingOf(const HttpReply& out)
{
    const std::string location = out.header("location");
    return location.rfind('/', 0) == 0 ? location : "/" + location;
}

class SignedInTest : public HostTest
{
protected:
    // The account's password as another program sets it in the site database.
    void setPassword(const std::string& table, const std::string& name, const std::string& password)
    {
        sql("UPDATE " + table + " SET password = '" + hashPassword(password).value() + "' WHERE name = '" +
            name + "'");
    }

    // A fresh copy of the site database put in its place, the administrator's password `admin` when set.
    void replaceDatabase(const std::string& admin = {})
    {
        const std::string fresh = folder.file("data/fresh.db");
        copySiteDatabase(fresh);
        if (!admin.empty()) {
            std::string error;
            auto db = SiteDatabase::open(fresh, error);
            ASSERT_TRUE(db) << error;
            ASSERT_TRUE(db->exec("UPDATE admin SET password = '" + hashPassword(admin).value() + "'"))
                << db->lastError();
        }
        fs::rename(fresh, database());
    }

    // A form of the administrator's menu posted from the site's own page.
    HttpReply postMenuForm(const std::string& page, const std::string& id, const std::string& formToken,
                           const std::vector<std::string>& fields)
    {
        std::vector<std::string> args = {
            "-b", "wjsid=" + id,       "-H", "Host: www.example.com", "-H", "Origin: http://www.example.com",
            "-d", "token=" + formToken};
        for (const std::string& f : fields)
            args.insert(args.end(), {"--data-urlencode", f});
        return request(page, args);
    }

    // Signs in on the session `id` (a browser where someone may be signed in already); the new id.
    std::string loginOn(const std::string& id, const std::string& page, const std::string& name,
                        const std::string& password)
    {
        const HttpReply r =
            request(page, {"-b", "wjsid=" + id, "--data-urlencode", "name=" + name, "--data-urlencode",
                           "password=" + password, "-d", "token=" + token(get(page, id))});
        EXPECT_EQ(r.status, 302) << r.body;
        return r.sessionCookie();
    }
};

// Whatever changes an account's password in the site database (or removes the account), its session
// signed in before is signed out on its next page, which is the sign-in page saying why, under a new
// session id; the old id opens nothing. Another account's change ends nothing.
TEST_F(SignedInTest, ASignInEndsOnItsNextPageOnceItsPasswordChangesInTheSiteDatabase)
{
    struct Case
    {
        const char* name;
        bool admin;
        std::function<void()> change;
        bool ends;
    };
    const Case cases[] = {
        {"the administrator's password set again, the same", true,
         [&] { setPassword("admin", "admin", AdminPassword); }, true},
        {"a file put in the database's place", true, [&] { replaceDatabase("replaced"); }, true},
        {"the member's password changed", false,
         [&] { setPassword("member", "member", "new-member-password"); }, true},
        {"the member removed", false, [&] { sql("DELETE FROM member WHERE name = 'member'"); }, true},
        {"another account's password changed", true, [&] { setPassword("member", "member", "another"); },
         false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceDatabase();
        const std::string loginPage = c.admin ? "/admin/login.asp" : "/member/login.asp";
        const std::string id =
            login(loginPage, c.admin ? "admin" : "member", c.admin ? AdminPassword : MemberPassword);
        ASSERT_FALSE(id.empty());
        // Pages enough that every page thread has read the account before the change.
        for (int n = 0; n < 12; ++n)
            ASSERT_NE(get("/default.asp", id, "www.example.com")
                          .body.find(c.admin ? kAdminGreeting : kMemberGreeting),
                      std::string::npos);
        c.change();

        const HttpReply next = get("/default.asp", id, "www.example.com");
        if (!c.ends) {
            EXPECT_EQ(next.status, 200);
            EXPECT_NE(next.body.find(kAdminGreeting), std::string::npos);
            EXPECT_EQ(get("/admin/default.asp", id).status, 200);
            continue;
        }
        EXPECT_EQ(next.status, 302);
        EXPECT_EQ(next.header("location"), loginPage);
        const std::string renewed = next.sessionCookie();
        ASSERT_FALSE(renewed.empty());
        EXPECT_NE(renewed, id);
        const HttpReply form = get(loginPage, renewed);
        EXPECT_NE(form.body.find(kEnded), std::string::npos) << form.body;
        EXPECT_NE(get(loginPage, renewed).body.find(kEnded), std::string::npos) << "the browser's other tab";
        EXPECT_NE(get("/default.asp", renewed, "www.example.com").body.find(kGuest), std::string::npos);
        // The id signed in before opens nothing any more: it is a new visitor's.
        EXPECT_EQ(get("/admin/default.asp", id).header("location"), "/admin/login.asp");
        EXPECT_NE(get("/default.asp", id, "www.example.com").body.find(kGuest), std::string::npos);
    }
}

// The browser's tabs share its session: whichever of them opens a page after the sign-in ended, its
// sign-in page says why, not only the first one opened; once the browser signs in again none does.
TEST_F(SignedInTest, EveryTabIsToldWhyItsSignInEndedUntilTheBrowserSignsInAgain)
{
    start();
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    setPassword("admin", "admin", AdminPassword);
    const HttpReply ended = get("/admin/default.asp", admin);
    ASSERT_EQ(ended.header("location"), "/admin/login.asp");
    const std::string renewed = ended.sessionCookie();
    ASSERT_FALSE(renewed.empty());
    EXPECT_NE(get("/admin/login.asp", renewed).body.find(kEnded), std::string::npos) << "the first tab";
    for (const char* tab : {"a second tab", "a third tab"}) {
        SCOPED_TRACE(tab);
        // Its page of the menu leads to the sign-in page.
        EXPECT_EQ(get("/admin/default.asp", renewed).header("location"), "/admin/login.asp");
        const HttpReply form = get("/admin/login.asp", renewed);
        EXPECT_NE(form.body.find(kEnded), std::string::npos) << form.body;
    }
    EXPECT_NE(get("/member/login.asp", renewed).body.find(kEnded), std::string::npos);

    const std::string again = loginOn(renewed, "/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(again.empty());
    for (const char* page : {"/admin/login.asp", "/member/login.asp"})
        EXPECT_EQ(get(page, again).body.find(kEnded), std::string::npos) << page;
}

// Signing out reads nothing of the site database: while it cannot be read, the page a signed-in
// visitor meets offers 退出, which ends the sign-in and takes the account out of the browser's device
// cookie, and lands on a page that says it is done and leads back to the site; the database back,
// nobody is signed in.
TEST_F(SignedInTest, SigningOutEndsTheSignInWhileTheSiteDatabaseCannotBeRead)
{
    struct Case
    {
        const char* page;
        const char* name;
        const char* password;
        std::string device;
        const char* signedInPage;
        std::string shows;
    };
    const Case cases[] = {
        {"/admin/login.asp", "admin", AdminPassword, "wjdeva", "/admin/default.asp", "生成文件"},
        {"/member/login.asp", "member", MemberPassword, "wjdevm", "/default.asp", kMemberGreeting},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string visitor = visit();
        const HttpReply in =
            request(c.page, {"-b", "wjsid=" + visitor, "--data-urlencode", std::string("name=") + c.name,
                             "--data-urlencode", std::string("password=") + c.password, "-d",
                             "token=" + token(get(c.page, visitor))});
        ASSERT_EQ(in.status, 302) << in.body;
        const std::string id = in.sessionCookie();
        ASSERT_FALSE(id.empty());
        const std::string device = setCookie(in, c.device);
        ASSERT_FALSE(device.empty());
        const std::vector<std::string> browser = {"-H", "Host: www.example.com", "-b",
                                                  "wjsid=" + id + "; " + device.substr(0, device.find(';'))};
        ASSERT_NE(request(c.signedInPage, browser).body.find(c.shows), std::string::npos);

        fs::rename(database(), database() + ".away");
        const HttpReply unreachable = request(c.signedInPage, browser);
        EXPECT_EQ(unreachable.status, 503) << unreachable.body;
        const std::string link = signOutLink(unreachable);
        ASSERT_FALSE(link.empty()) << "no 退出 on the page the signed-in visitor meets: " << unreachable.body;
        const HttpReply ask = request("/logout.asp", browser);
        EXPECT_EQ(ask.status, 200) << ask.body;
        EXPECT_NE(ask.body.find("确认退出"), std::string::npos) << ask.body;
        EXPECT_EQ(signOutLink(ask), link);
        const HttpReply out = request(link, browser);
        EXPECT_EQ(out.status, 302) << out.body;
        EXPECT_EQ(setCookie(out, "wjsid").rfind("wjsid=; Path=/; Max-Age=0;", 0), 0u) << setCookie(out, "wjsid");
        EXPECT_EQ(setCookie(out, c.device).rfind(c.device + "=; Path=/; Max-Age=0;", 0), 0u)
            << "the account is taken out of the device cookie: " << setCookie(out, c.device);
        const HttpReply landing = request(landingOf(out), browser);
        EXPECT_EQ(landing.status, 200) << landing.body;
        EXPECT_NE(landing.body.find(kSignedOut), std::string::npos) << landing.body;
        for (const std::string link : {"/default.asp", c.page})
            EXPECT_NE(landing.body.find("href=\"" + link + "\""), std::string::npos) << link << landing.body;
        fs::rename(database() + ".away", database());

        EXPECT_EQ(request(c.signedInPage, browser).body.find(c.shows), std::string::npos)
            << "still signed in once the database is back";
    }
}

// The administrator's form posted after his password changed does nothing: it goes as after a
// sign-in that ran out, keeping what was typed for the menu after the sign-in, with the new password.
TEST_F(SignedInTest, TheMenusFormPostedAfterThePasswordChangedDoesNothingAndKeepsWhatWasTyped)
{
    start();
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    const std::string formToken = token(get("/admin/default.asp", admin));
    ASSERT_FALSE(formToken.empty());
    ASSERT_EQ(postMenuForm("/admin/makefile.asp", admin, formToken, {"FileName=made.html", "FileInfo=before"})
                  .status,
              200);
    ASSERT_TRUE(fs::exists(www() + "/files/made.html"));

    setPassword("admin", "admin", "changed-password");
    const HttpReply made =
        postMenuForm("/admin/makefile.asp", admin, formToken, {"FileName=after.html", "FileInfo=after"});
    EXPECT_NE(made.body.find(wjdll::LoginFirstScript), std::string::npos) << made.body;
    EXPECT_NE(made.body.find("wjdraft:/admin/makefile.asp"), std::string::npos);
    EXPECT_FALSE(fs::exists(www() + "/files/after.html"));
    const std::string renewed = made.sessionCookie();
    ASSERT_FALSE(renewed.empty());
    EXPECT_NE(postMenuForm("/admin/deletefile.asp", admin, formToken, {"FileName=made.html"})
                  .body.find(wjdll::LoginFirstScript),
              std::string::npos);
    EXPECT_TRUE(fs::exists(www() + "/files/made.html"));
    EXPECT_EQ(get("/admin/default.asp", renewed).header("location"), "/admin/login.asp");
    EXPECT_NE(get("/admin/login.asp", renewed).body.find(kEnded), std::string::npos);

    // Only the new password signs in again.
    EXPECT_EQ(login("/admin/login.asp", "admin", AdminPassword), "");
    const std::string again = login("/admin/login.asp", "admin", "changed-password");
    ASSERT_FALSE(again.empty());
    EXPECT_NE(get("/admin/default.asp", again).body.find("生成文件"), std::string::npos);
}

// A browser holds one sign-in: another account's, administrator or member, ends the one before.
TEST_F(SignedInTest, SigningInAsAnotherAccountEndsTheEarlierSignIn)
{
    start();
    // A member signs in where the administrator is: the menu closes, the home page greets the member.
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    const std::string member = loginOn(admin, "/member/login.asp", "member", MemberPassword);
    ASSERT_FALSE(member.empty());
    const HttpReply home = get("/default.asp", member, "www.example.com");
    EXPECT_NE(home.body.find(kMemberGreeting), std::string::npos) << home.body;
    EXPECT_EQ(home.body.find(kAdminGreeting), std::string::npos);
    EXPECT_EQ(get("/admin/default.asp", member).header("location"), "/admin/login.asp");
    EXPECT_NE(get("/admin/makefile.asp", member).body.find(wjdll::LoginFirstScript), std::string::npos);

    // The administrator signs in where the member is: once his own sign-in ends (his account gone),
    // the member's does not come back.
    const std::string second = login("/member/login.asp", "member", MemberPassword);
    ASSERT_FALSE(second.empty());
    const std::string again = loginOn(second, "/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(again.empty());
    EXPECT_NE(get("/default.asp", again, "www.example.com").body.find(kAdminGreeting), std::string::npos);
    sql("DELETE FROM admin");
    const HttpReply ended = get("/default.asp", again, "www.example.com");
    EXPECT_EQ(ended.header("location"), "/admin/login.asp");
    const std::string renewed = ended.sessionCookie().empty() ? again : ended.sessionCookie();
    const HttpReply after = get("/default.asp", renewed, "www.example.com");
    EXPECT_NE(after.body.find(kGuest), std::string::npos) << after.body;
    EXPECT_EQ(after.body.find(kMemberGreeting), std::string::npos);
}

// A session's requests run one at a time. One that waits its turn while the request before it ends
// the session's sign-in is answered as not signed in once that has run, whatever ended it: a sign-out,
// another sign-in of the account taking its place, its password changed. The administrator's form it
// posted makes no file.
TEST_F(SignedInTest, ARequestWaitingItsTurnWhileTheSignInEndsIsAnsweredAsNotSignedIn)
{
    struct Case
    {
        const char* name;
        std::string held; // the request before it, held in its page while the other waits
        std::function<void()> ends; // what ends the sign-in meanwhile, besides the held request
    };
    const Case cases[] = {
        {"signed out", "/logout.asp?Logout=True", [] {}},
        {"another sign-in of the account takes its place", "/admin/default.asp",
         [&] { ASSERT_FALSE(login("/admin/login.asp", "admin", AdminPassword).empty()); }},
        {"its password changed", "/admin/default.asp", [&] { setPassword("admin", "admin", AdminPassword); }},
    };
    const std::string hold = folder.file("hold-page");
    startHolding(hold, "[session]\nmax_signed_in_per_account = 1\n", "WJSITE_TEST_HOLD_PAGES");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = login("/admin/login.asp", "admin", AdminPassword);
        ASSERT_FALSE(id.empty());
        const std::string formToken = token(get("/admin/default.asp", id));
        ASSERT_FALSE(formToken.empty());
        const std::string cookie = "Cookie: wjsid=" + id + "\r\n";

        writeFile(hold, c.held.substr(0, c.held.find('?')));
        const size_t held = logged("a page is held for the test");
        const size_t waiting = logged("a request waits for its session's turn");
        RawConnection before(port());
        ASSERT_TRUE(before.send("GET " + c.held + " HTTP/1.1\r\nHost: www.example.com\r\n" + cookie +
                                "Sec-Fetch-Site: same-origin\r\n\r\n"));
        awaitLogged("a page is held for the test", held + 1);
        const std::string file = "queued" + std::to_string(++n) + ".html";
        const std::string form = "token=" + formToken + "&FileName=" + file + "&FileInfo=queued";
        RawConnection queued(port());
        ASSERT_TRUE(queued.send("POST /admin/makefile.asp HTTP/1.1\r\nHost: www.example.com\r\n" + cookie +
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(form.size()) + "\r\n\r\n" + form));
        awaitLogged("a request waits for its session's turn", waiting + 1);
        c.ends();
        fs::remove(hold);

        EXPECT_NE(before.readReply(AnswerMs).status, 0);
        const HttpReply made = queued.readReply(AnswerMs);
        EXPECT_EQ(made.status, 200);
        EXPECT_NE(made.body.find(wjdll::LoginFirstScript), std::string::npos) << made.body;
        EXPECT_FALSE(fs::exists(www() + "/files/" + file)) << "written after the sign-in ended";
        // The menu's next page agrees: nobody is signed in on that browser.
        const std::string next = made.sessionCookie().empty() ? id : made.sessionCookie();
        EXPECT_EQ(get("/admin/default.asp", next).header("location"), "/admin/login.asp");
    }
}

// 退出 signs out from the site's own pages only: a link of another site (whose visitor's browser sends
// the session's cookie with a link it follows) or an address typed asks whether to sign out, with
// the link that does. The site's links carry the session's form token, and a browser that says it
// comes from a page of the site needs none.
TEST_F(SignedInTest, SigningOutTakesTheSitesOwnLinkNotAnotherSites)
{
    enum class Token
    {
        None,
        Forged,
        Sessions, // the link of the site's pages
    };
    struct Case
    {
        const char* name;
        std::vector<std::string> headers;
        Token token;
        bool signsOut;
    };
    const Case cases[] = {
        {"a link of another site", {"Sec-Fetch-Site: cross-site", "Referer: http://other.example.org/"}, Token::None,
         false},
        {"another site's page that sends no Referer", {"Sec-Fetch-Site: cross-site"}, Token::None, false},
        // A redirect of another site keeps the Referer of the page that linked there.
        {"another site's redirect from a page of this site",
         {"Sec-Fetch-Site: cross-site", "Referer: http://www.example.com/"}, Token::None, false},
        {"an address typed", {"Sec-Fetch-Site: none"}, Token::None, false},
        {"an older browser's link of another site", {"Referer: http://other.example.org/"}, Token::None, false},
        {"a request that says nothing of whence", {}, Token::None, false},
        {"a token another site made up", {"Sec-Fetch-Site: cross-site"}, Token::Forged, false},
        {"a link of the site's page", {"Sec-Fetch-Site: same-origin"}, Token::None, true},
        {"an older browser's link of the site's page", {"Referer: http://www.example.com/default.asp"}, Token::None,
         true},
        {"the site's link followed where nothing says whence", {}, Token::Sessions, true},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = login("/member/login.asp", "member", MemberPassword);
        ASSERT_FALSE(id.empty());
        std::vector<std::string> browser = {"-b", "wjsid=" + id, "-H", "Host: www.example.com"};
        for (const std::string& h : c.headers)
            browser.insert(browser.end(), {"-H", h});
        const std::string asked = c.token == Token::Sessions ? signOutLink(get("/logout.asp", id))
                                  : c.token == Token::Forged  ? "/logout.asp?Logout=True&token=" + std::string(32, '0')
                                                              : "/logout.asp?Logout=True";
        ASSERT_NE(asked, "");
        const HttpReply out = request(asked, browser);
        const HttpReply home = get("/default.asp", id, "www.example.com");
        if (c.signsOut) {
            EXPECT_EQ(out.status, 302) << out.body;
            EXPECT_EQ(out.header("location"), "/logout.asp");
            EXPECT_EQ(home.body.find(kMemberGreeting), std::string::npos) << "still signed in";
            continue;
        }
        EXPECT_EQ(out.status, 200) << out.body;
        EXPECT_NE(out.body.find("确认退出"), std::string::npos) << out.body;
        EXPECT_EQ(signOutLink(out), signOutLink(get("/logout.asp", id))) << "the question's link signs out";
        EXPECT_EQ(setCookie(out, "wjsid"), "");
        EXPECT_EQ(setCookie(out, "wjdevm"), "");
        EXPECT_NE(home.body.find(kMemberGreeting), std::string::npos) << "signed out by " << c.name;
    }
}

// A sign-in posted before 退出 of its session, still waiting when the sign-out runs (for its password
// check's turn, or for its session's turn behind the sign-out), ends as it would have had it run
// first: signed out. It is answered with the sign-in form, and nothing it answers signs the browser
// in, an administrator's included.
TEST_F(SignedInTest, ASignInWaitingWhileItsSessionSignsOutGetsTheFormAgainAndSignsNobodyIn)
{
    struct Case
    {
        const char* name;
        bool admin;
        std::string held; // the checks' password or the page the host holds while the sign-in waits
        int checks;       // wrong sign-ins whose checks take the room the sign-in waits for
    };
    const Case cases[] = {
        {"a member waiting for the password check", false, "wrong", 2},
        {"a member waiting behind the sign-out", false, "/logout.asp", 0},
        // While no administrator holds a device cookie his sign-ins have one check of their own.
        {"the administrator waiting for the password check", true, "wrong", 1},
    };
    const std::string hold = folder.file("hold");
    holding = hold;
    start("[limits]\ncheck_wait = 600\n",
          {"/usr/bin/env", "WJSITE_TEST_HOLD_CHECKS=" + hold, "WJSITE_TEST_HOLD_PAGES=" + hold},
          WJSITE_TESTING_PROGRAM);
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = c.admin ? "/admin/login.asp" : "/member/login.asp";
        const std::string id = visit();
        const std::string cookie = "Cookie: wjsid=" + id + "\r\n";
        const std::string signIn = loginPost(page, c.admin ? "admin" : "member",
                                             c.admin ? AdminPassword : MemberPassword, token(get(page, id)), cookie);
        writeFile(hold, c.held);
        ++round;
        std::vector<std::unique_ptr<RawConnection>> wrong;
        const CheckCounts before = checkCounts();
        for (int n = 0; n < c.checks; ++n) {
            wrong.push_back(std::make_unique<RawConnection>(port(), "127." + std::to_string(round) + "." +
                                                                        std::to_string(n + 1) + ".10"));
            ASSERT_TRUE(wrong.back()->send(loginPost(page, "nobody", "wrong", token(get(page)))));
        }
        awaitChecks(c.checks, 0, before);

        RawConnection signOut(port());
        RawConnection waiting(port(), "127.0.0.3");
        const std::string signOutRequest = "GET /logout.asp?Logout=True HTTP/1.1\r\nHost: www.example.com\r\n" +
                                           cookie + "Sec-Fetch-Site: same-origin\r\n\r\n";
        if (c.checks > 0) {
            ASSERT_TRUE(waiting.send(signIn));
            awaitChecks(c.checks, 1, before);
            ASSERT_TRUE(signOut.send(signOutRequest));
        } else {
            const size_t held = logged("a page is held for the test");
            const size_t turns = logged("a request waits for its session's turn");
            ASSERT_TRUE(signOut.send(signOutRequest));
            awaitLogged("a page is held for the test", held + 1);
            ASSERT_TRUE(waiting.send(signIn));
            awaitLogged("a request waits for its session's turn", turns + 1);
        }
        if (c.checks > 0)
            EXPECT_EQ(signOut.readReply(AnswerMs).status, 302);
        std::filesystem::remove(hold);
        if (c.checks == 0)
            EXPECT_EQ(signOut.readReply(AnswerMs).status, 302);

        const HttpReply in = waiting.readReply(AnswerMs);
        EXPECT_EQ(in.status, 200) << in.body;
        EXPECT_NE(in.body.find("<form method=\"post\" class=\"login\">"), std::string::npos) << in.body;
        EXPECT_EQ(setCookie(in, c.admin ? "wjdeva" : "wjdevm"), "") << "a device cookie for a sign-in that did not stay";
        // Whatever session the answer gives the browser, nobody is signed in on it.
        const std::string after = in.sessionCookie().empty() ? id : in.sessionCookie();
        EXPECT_NE(get("/default.asp", after, "www.example.com").body.find(kGuest), std::string::npos);
        EXPECT_EQ(get("/admin/default.asp", after).header("location"), "/admin/login.asp");
        for (auto& w : wrong)
            EXPECT_EQ(w->readReply(AnswerMs).status, 200);
    }
}

} // namespace
} // namespace wjweb::test
