// The site's pages as a browser meets them: without a cookie, after a login ran out, at a refusal of
// the administrator's menu, behind TLS, and posted to from another site.
#include "hostfixture.h"
#include "wjdll/sitetext.h"
#include "wjdll/wjdll.h"

#include <filesystem>
#include <functional>

namespace wjweb::test {
namespace {

namespace fs = std::filesystem;

const std::string kViewport = "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
const std::string kCookieNeeded = "本页需要浏览器接受本站的 Cookie";

class PagesTest : public HostTest
{
protected:
    // A browser that refuses the cookie: curl following redirects with no cookie jar.
    HttpReply follow(const std::string& path, const std::string& hostHeader)
    {
        return request(path, {"-L", "--max-redirs", "10", "-H", "Host: " + hostHeader});
    }

    // An administrator who opened the login page first, with nothing else of the site before.
    std::string adminFromTheLoginPage()
    {
        const HttpReply form = request("/admin/login.asp", {"-H", "Host: www.example.com"});
        const std::string id = form.sessionCookie();
        const HttpReply in = request(
            "/admin/login.asp", {"-b", "wjsid=" + id, "-H", "Host: www.example.com", "-d", "name=admin", "-d",
                                 std::string("password=") + AdminPassword, "-d", "token=" + token(form)});
        return in.status == 302 ? in.sessionCookie() : std::string();
    }

    // A form of the administrator's menu, its fields sent as they are.
    HttpReply post(const std::string& page, const std::string& id, const std::vector<std::string>& fields,
                   std::vector<std::string> extra = {})
    {
        std::vector<std::string> args = {"-b", "wjsid=" + id, "-H", "Host: www.example.com"};
        for (const std::string& f : fields)
            args.insert(args.end(), {"--form-string", f});
        args.insert(args.end(), extra.begin(), extra.end());
        return request(page, args);
    }
};

TEST_F(PagesTest, AVisitorWithoutACookieGetsPagesNotARedirectCycle)
{
    start();
    struct Case
    {
        const char* path;
        const char* host;
        std::string shows;
    };
    const Case cases[] = {
        {"/", "www.example.com", "<h1>维尔诺演示网站</h1>"},
        {"/default.asp", "www.example.com", "<h1>维尔诺演示网站</h1>"},
        {"/", "abc.example.com", "<h1>ABC 分站</h1>"},
        {"/Default.asp", "abc.example.com", "<h1>ABC 分站</h1>"},
        {"/default.asp", "xyz.example.com", "alert('此二级域名尚未开通！')"},
        {"/download.asp", "www.example.com", "下载密码"},
        {"/download.asp", "abc.example.com", "下载密码"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + c.path);
        const HttpReply r = follow(c.path, c.host);
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_NE(r.body.find(c.shows), std::string::npos) << r.body;
    }

    // A form's token is the session's: a post that came without the cookie is told why it failed.
    const HttpReply download = request("/download.asp", {"-H", "Host: www.example.com", "-d",
                                                         std::string("downpass=") + DownloadPassword, "-d",
                                                         "token=" + token(get("/download.asp", visit()))});
    EXPECT_EQ(download.status, 403);
    EXPECT_NE(download.body.find(kCookieNeeded), std::string::npos);
}

TEST_F(PagesTest, TheCookieNoteShowsOnlyWhenTheBrowserDidNotSendTheCookieBack)
{
    start();
    const std::string fromTheSite = "Referer: http://www.example.com/default.asp";
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        bool shown;
    };
    const Case cases[] = {
        {"a first visit, which has had no cookie to send", {}, false},
        {"from a page of the site, without the cookie", {"-H", fromTheSite}, true},
        {"a fetch the browser marks as the site's own", {"-H", "Sec-Fetch-Site: same-origin"}, true},
        {"from another site", {"-H", "Referer: http://evil.example.org/", "-H", "Sec-Fetch-Site: cross-site"}, false},
        {"from a page of the site, with the cookie", {"-H", fromTheSite, "-b", "wjsid=" + visit()}, false},
    };
    for (const char* page : {"/member/login.asp", "/admin/login.asp", "/download.asp"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(page) + ", " + c.name);
            std::vector<std::string> args = {"-H", "Host: www.example.com"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const HttpReply r = request(page, args);
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(r.body.find(kCookieNeeded) != std::string::npos, c.shown) << r.body;
        }
    }
}

TEST_F(PagesTest, TheGuardsAlertIsAPageAndALoginThatRanOutKeepsWhatWasTyped)
{
    start();
    const std::string visitor = visit();
    const HttpReply guarded = get("/admin/makefile.asp", visitor);
    EXPECT_EQ(guarded.status, 200);
    EXPECT_EQ(guarded.header("location"), "");
    EXPECT_EQ(guarded.body.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(guarded.body.find(kViewport), std::string::npos);
    EXPECT_EQ(guarded.body.substr(guarded.body.size() - wjdll::LoginFirstScript.size()),
              wjdll::LoginFirstScript);
    // Its "Default.asp" is the administrator's own, which offers the login rather than guarding again.
    const HttpReply menu = get("/admin/Default.asp", visitor);
    EXPECT_EQ(menu.status, 302);
    EXPECT_EQ(menu.header("location"), "/admin/login.asp");

    // The administrator's session ran out while he typed: his post, from this site's own form.
    const std::string typed = "价格 '¥' \"x\" </script><b>\n第二行";
    const std::string expired(32, 'e');
    const HttpReply kept =
        post("/admin/makefile.asp", expired, {"FileName=news.html", "FileInfo=" + typed, "token=x"},
             {"-H", "Origin: http://www.example.com"});
    EXPECT_EQ(kept.status, 200);
    const size_t draft =
        kept.body.find("sessionStorage.setItem('wjdraft:/admin/makefile.asp',JSON.stringify({"
                       "\"FileName\":\"news.html\",\"FileInfo\":\"" +
                       text::jsString(typed) + "\"}))");
    EXPECT_NE(draft, std::string::npos) << kept.body;
    EXPECT_GT(kept.body.find(wjdll::LoginFirstScript), draft)
        << "the draft is kept before the guard leads away";
    EXPECT_EQ(kept.body.find("</script><b>"), std::string::npos);
    EXPECT_FALSE(fs::exists(www() + "/files/news.html"));

    // A post from another site keeps nothing: no other site fills the menu's forms.
    const HttpReply foreign = post("/admin/makefile.asp", expired, {"FileName=evil.html", "FileInfo=evil"},
                                   {"-H", "Origin: http://evil.example.org"});
    EXPECT_EQ(foreign.status, 200);
    EXPECT_EQ(foreign.body.find("sessionStorage"), std::string::npos);
    EXPECT_NE(foreign.body.find(wjdll::LoginFirstScript), std::string::npos);

    // After the login the menu takes the draft back; a token gone stale keeps it as well.
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    EXPECT_NE(get("/admin/default.asp", admin).body.find("sessionStorage.getItem(key)"), std::string::npos);
    const HttpReply stale =
        post("/admin/deletefile.asp", admin, {"FileName=about.html", "token=" + std::string(32, '0')},
             {"-H", "Origin: http://www.example.com"});
    EXPECT_EQ(stale.status, 403);
    EXPECT_NE(stale.body.find("wjdraft:/admin/deletefile.asp"), std::string::npos);
    EXPECT_NE(stale.body.find("href=\"/admin/default.asp\""), std::string::npos);
}

TEST_F(PagesTest, RefusalsOfTheMenuNameTheirReasonAndLeadBackToIt)
{
    SmtpListener smtp("site@example.com", "smtp-pass-2718");
    start("[smtp]\nurl = " + smtp.url() +
          "\nuser = site@example.com\npassword = smtp-pass-2718\n"
          "sender = site@example.com\n");
    const std::string admin = adminFromTheLoginPage();
    ASSERT_FALSE(admin.empty());
    const std::string t = "token=" + token(get("/admin/default.asp", admin));
    const std::string contact = "如有任何疑问请联系webmaster@example.com";
    const std::vector<std::string> refused = {"Mailto=nobody@refused.example.com", "MailSubject=hi",
                                              "Mailbody=x", t};
    auto withKind = [&](const std::string& kind) {
        std::vector<std::string> fields = refused;
        fields.push_back("kind=" + kind);
        return fields;
    };
    struct Case
    {
        const char* name;
        const char* page;
        std::vector<std::string> fields;
        std::string says;
    };
    const Case cases[] = {
        {"an extension not allowed",
         "/admin/makefile.asp",
         {"FileName=x.php", "FileInfo=x", t},
         "对不起，文件没有生成：只能使用以下扩展名的文件：.htm、.html、.txt。"},
        {"the example's folder missing",
         "/admin/makefile.asp",
         {"FileName=news/today.html", "FileInfo=x", t},
         "对不起，文件没有生成：文件夹“news”不存在。"},
        {"a name outside the files folder",
         "/admin/deletefile.asp",
         {"FileName=../about.html", t},
         "对不起，文件没有删除：文件名指向文件目录之外。"},
        {"a recipient the server refuses", "/admin/sendmail.asp", withKind("SendMail"),
         "对不起，邮件没有发出：邮件服务器拒绝了收件人地址。"},
        {"SendMail1 to that recipient", "/admin/sendmail.asp", withKind("SendMail1"),
         "邮件服务器拒绝了收件人地址 Send wrong"},
    };
    // Posted from the menu in a browser, which names the site as the form's origin.
    const std::vector<std::string> fromTheMenu = {"-H", "Origin: http://www.example.com"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply r = post(c.page, admin, c.fields, fromTheMenu);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body.rfind("<!DOCTYPE html>", 0), 0u) << "a page of its own, not a bare script";
        // What was typed goes back into the menu's form, before the message leads there.
        const size_t draft = r.body.find("sessionStorage.setItem('wjdraft:" + std::string(c.page) + "'");
        EXPECT_NE(draft, std::string::npos) << r.body;
        EXPECT_NE(r.body.find(text::jsString(c.fields[0].substr(c.fields[0].find('=') + 1))), std::string::npos);
        EXPECT_LT(draft, r.body.find("javascript:location="));
        EXPECT_NE(r.body.find(kViewport), std::string::npos);
        EXPECT_NE(r.body.find(c.says), std::string::npos) << r.body;
        EXPECT_NE(r.body.find(contact), std::string::npos)
            << "the site's address, though the visit began at the login";
        EXPECT_NE(r.body.find("javascript:location='/admin/default.asp';</SCRIPT>"), std::string::npos);
        EXPECT_EQ(r.body.find("window.close"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(www() + "/about.html"));
    EXPECT_TRUE(fs::is_empty(www() + "/files"));
    EXPECT_TRUE(smtp.messages().empty());

    // Deleting a name that is not there says so and deletes nothing.
    writeFile(www() + "/files/kept.html", "kept");
    const HttpReply missing = post("/admin/deletefile.asp", admin, {"FileName=kept.htm", t}, fromTheMenu);
    EXPECT_NE(missing.body.find("文件不存在：kept.htm"), std::string::npos) << missing.body;
    EXPECT_NE(missing.body.find("\"FileName\":\"kept.htm\""), std::string::npos) << "the name typed is kept";
    EXPECT_EQ(missing.body.find("文件已删除"), std::string::npos);
    EXPECT_EQ(readFile(www() + "/files/kept.html"), "kept");

    // The menu's example, with characters the Chinese code page has no code for.
    fs::create_directories(www() + "/files/news");
    const HttpReply made =
        post("/admin/makefile.asp", admin, {"FileName=news/today.html", "FileInfo=价格：¥100 © 元", t}, fromTheMenu);
    EXPECT_NE(made.body.find("文件已生成！"), std::string::npos) << made.body;
    EXPECT_EQ(made.body.find("sessionStorage.setItem"), std::string::npos) << "a draft kept of what was done";
    EXPECT_NE(made.body.find("以下字符不在 GBK 字符集中，已替换为“?”：¥ ©"), std::string::npos) << made.body;
    EXPECT_EQ(text::fromCp936(readFile(www() + "/files/news/today.html")), "价格：?100 ? 元");
    const HttpReply plain =
        post("/admin/makefile.asp", admin, {"FileName=news/today.html", "FileInfo=今日新闻", t});
    EXPECT_EQ(plain.body.find("已替换"), std::string::npos);
    const HttpReply deleted = post("/admin/deletefile.asp", admin, {"FileName=news/today.html", t});
    EXPECT_NE(deleted.body.find("文件已删除！"), std::string::npos);
    EXPECT_FALSE(fs::exists(www() + "/files/news/today.html"));
    const HttpReply sent =
        post("/admin/sendmail.asp", admin,
             {"kind=SendMail1", "Mailto=boss@example.com", "MailSubject=hi", "Mailbody=x", t});
    EXPECT_NE(sent.body.find("邮件已发出！"), std::string::npos) << sent.body;
    EXPECT_EQ(smtp.messages(1).size(), 1u);
    host.reset();

    start();
    const std::string again = adminFromTheLoginPage();
    const HttpReply unconfigured = post("/admin/sendmail.asp", again,
                                        {"kind=SendMail", "Mailto=boss@example.com", "MailSubject=hi",
                                         "Mailbody=x", "token=" + token(get("/admin/default.asp", again))});
    EXPECT_NE(unconfigured.body.find("对不起，邮件没有发出：网站没有设置邮件账户。"), std::string::npos)
        << unconfigured.body;
}

TEST_F(PagesTest, EveryRefusalSaysWhyInWordsAndLeadsBack)
{
    const std::string hold = folder.file("hold-checks");
    // The checks it holds and queues are answered once let go, however long the machine takes.
    startHolding(hold, "[limits]\nlogin_attempts_per_minute = 1\ncheck_wait = 600\n");
    const std::string www = "Host: www.example.com";
    const std::string admin = adminFromTheLoginPage();
    ASSERT_FALSE(admin.empty());
    auto member = [&](const std::string& from, const std::string& password) {
        const std::string id = visit();
        return request("/member/login.asp", {"--interface", from, "-b", "wjsid=" + id, "-H", www, "-d",
                                             "name=member", "-d", "password=" + password, "-d",
                                             "token=" + token(get("/member/login.asp", id))});
    };
    EXPECT_EQ(member("127.0.0.3", MemberPassword).status, 302);

    struct Case
    {
        const char* name;
        std::function<HttpReply()> ask;
        int status;
        std::string says;
        std::string back; // the link back to the form or home
        std::string retryAfter;
    };
    std::vector<Case> cases = {
        {"a login form gone stale",
         [&] {
             const std::string id = visit();
             return request("/admin/login.asp", {"-b", "wjsid=" + id, "-H", www, "-d", "name=admin", "-d",
                                                 "password=x", "-d", "token=" + std::string(32, '0')});
         },
         403, "表单已失效，请重新打开页面后再提交。", "/admin/login.asp", ""},
        {"the download's form after its session ran out",
         [&] {
             return request("/download.asp", {"-b", "wjsid=" + std::string(32, 'e'), "-H", www, "-d", "downpass=x",
                                              "-d", "token=" + std::string(32, 'e')});
         },
         403, "<h1>下载中心</h1><p>表单已失效", "/download.asp", ""},
        {"too many wrong passwords",
         [&] {
             EXPECT_EQ(member("127.0.0.2", "wrong").status, 200);
             return member("127.0.0.2", MemberPassword);
         },
         429,
         "尝试次数过多，请稍后再试。</p><p>请在 60 秒后再试。", "/member/login.asp", "60"},
        {"an action of the menu opened by its address", [&] { return get("/admin/makefile.asp", admin); }, 405,
         "此页面只接受表单提交", "/admin/default.asp", ""},
        {"the error page opened first",
         [&] { return request("/error.asp", {"-H", www}); }, 200,
         "系统现在无法完成操作,请稍候再试<br>谢谢您使用本系统,如有任何疑问请联系webmaster@example.com",
         "/default.asp", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply r = c.ask();
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.body.find(kViewport), std::string::npos) << r.body;
        EXPECT_NE(r.body.find(c.says), std::string::npos) << r.body;
        EXPECT_NE(r.body.find("<a href=\"" + c.back + "\">"), std::string::npos) << r.body;
        EXPECT_EQ(r.header("retry-after"), c.retryAfter);
    }

    // Every check held and the queue full: one more is asked to come back in so many seconds.
    writeFile(hold, "");
    const CheckCounts before = checkCounts();
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int n = 0; n < 34; ++n) {
        flood.push_back(std::make_unique<RawConnection>(port(), "127.0." + std::to_string(10 + n) + ".1"));
        ASSERT_TRUE(flood.back()->send(browserLoginPost("/member/login.asp", "member", "wrong")));
    }
    awaitChecks(2, 32, before);
    RawConnection busy(port(), "127.0.0.5");
    ASSERT_TRUE(busy.send(browserLoginPost("/member/login.asp", "member", MemberPassword)));
    const HttpReply full = busy.readReply(AnswerMs);
    EXPECT_EQ(full.status, 503);
    EXPECT_EQ(full.header("retry-after"), "5");
    EXPECT_NE(full.body.find("服务器繁忙，请稍后再试。</p><p>请在 5 秒后再试。"), std::string::npos) << full.body;
    EXPECT_NE(full.body.find("<a href=\"/member/login.asp\">"), std::string::npos);
    std::filesystem::remove(hold);
    for (auto& c : flood)
        EXPECT_EQ(c->readReply(AnswerMs).status, 200);

    // Without its database the site cannot be reached, which is what it says, not a wrong password.
    fs::rename(database(), database() + ".away");
    const HttpReply form = request("/admin/login.asp", {"-H", www});
    const HttpReply in = request("/admin/login.asp", {"-b", "wjsid=" + form.sessionCookie(), "-H", www, "-d",
                                                      "name=admin", "-d", std::string("password=") + AdminPassword,
                                                      "-d", "token=" + token(form)});
    for (const HttpReply& r : {in, request("/default.asp", {"-H", www})}) {
        EXPECT_EQ(r.status, 503);
        EXPECT_NE(r.body.find(kViewport), std::string::npos) << r.body;
        EXPECT_NE(r.body.find("网站暂时无法访问，请稍后再试。"), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find("用户名或密码错误"), std::string::npos);
        EXPECT_EQ(r.header("retry-after"), "60");
    }
    EXPECT_NE(in.body.find("<a href=\"/admin/login.asp\">"), std::string::npos);
    EXPECT_NE(readFile(hostLog()).find("the site database could not be opened"), std::string::npos);
}

// While another program holds the site database's lock, a page that cannot read it says the site
// cannot be reached, as when the database is away: never the component's alert on a page of its own,
// nor a wrong password. The page thread's kept connection, which opens without reading, meets the
// lock only at the page's first read. A signed-in visitor is offered 退出, which needs no database.
TEST_F(PagesTest, APageMeetingTheSiteDatabaseLockedSaysTheSiteCannotBeReached)
{
    writeFile(folder.file("data/demo.zip"), "zip bytes");
    // One page thread: its connection kept from the pages before is the one that meets the lock.
    start("[limits]\nworker_threads = 1\n");
    const std::string www = "Host: www.example.com";
    const std::string admin = adminFromTheLoginPage();
    ASSERT_FALSE(admin.empty());
    const std::string visitor = visit();
    const std::string downloadToken = token(get("/download.asp", visitor));
    ASSERT_FALSE(downloadToken.empty());
    ASSERT_EQ(request("/default.asp", {"-H", www}).status, 200);

    std::string error;
    auto other = SiteDatabase::open(database(), error);
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->exec("BEGIN EXCLUSIVE")) << other->lastError();
    struct Case
    {
        const char* name;
        std::function<HttpReply()> ask;
        std::string back;
        bool signedIn;
    };
    const Case cases[] = {
        {"a first visit", [&] { return request("/default.asp", {"-H", www}); }, "/default.asp", false},
        {"the right download password",
         [&] {
             return request("/download.asp", {"-b", "wjsid=" + visitor, "-H", www, "-d",
                                              std::string("downpass=") + DownloadPassword, "-d",
                                              "token=" + downloadToken});
         },
         "/download.asp", false},
        {"the administrator's menu", [&] { return get("/admin/default.asp", admin, "www.example.com"); },
         "/admin/default.asp", true},
    };
    HttpReply menu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply r = c.ask();
        if (c.signedIn)
            menu = r;
        EXPECT_EQ(r.status, 503) << r.body;
        EXPECT_EQ(r.header("retry-after"), "60");
        EXPECT_NE(r.body.find("网站暂时无法访问，请稍后再试。"), std::string::npos) << r.body;
        EXPECT_NE(r.body.find("<a href=\"" + c.back + "\">"), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find("<SCRIPT"), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find("不正确"), std::string::npos) << r.body;
        EXPECT_EQ(signOutLink(r).empty(), !c.signedIn) << r.body;
    }
    // The administrator signs out while the lock is held.
    const HttpReply out = request(signOutLink(menu), {"-b", "wjsid=" + admin, "-H", www});
    EXPECT_EQ(out.status, 302) << out.body;
    EXPECT_EQ(out.header("location"), "/logout.asp");

    ASSERT_TRUE(other->exec("ROLLBACK")) << other->lastError();
    EXPECT_NE(request("/default.asp", {"-H", www}).body.find("维尔诺演示网站"), std::string::npos);
    const HttpReply right = request("/download.asp", {"-b", "wjsid=" + visitor, "-H", www, "-d",
                                                      std::string("downpass=") + DownloadPassword, "-d",
                                                      "token=" + downloadToken});
    EXPECT_EQ(right.body, "zip bytes");
    EXPECT_EQ(get("/admin/default.asp", admin).header("location"), "/admin/login.asp");
}

// A browser that refuses the cookie, or lost it between the form and the post: its right password
// signs nobody in, takes no place in a full room, and the page says so; with the answer's cookie a
// browser that only lost the old one signs in.
TEST_F(PagesTest, ASignInWhoseBrowserSentNoCookieBackIsToldItWasNotSignedInAndTakesNoPlace)
{
    start("[session]\nmax_signed_in = 1\nmax_signed_in_admins = 1\n");
    for (const char* page : {"/member/login.asp", "/admin/login.asp"}) {
        SCOPED_TRACE(page);
        const bool admin = std::string(page) == "/admin/login.asp";
        const std::string name = admin ? "admin" : "member";
        const std::string password = admin ? AdminPassword : MemberPassword;
        const std::string signedInPage = admin ? "/admin/default.asp" : "/default.asp";
        const std::string signedInShows = admin ? "<h1>网站管理</h1>" : "欢迎您，member";
        const std::string kept = login(page, name, password);
        ASSERT_FALSE(kept.empty());
        HttpReply in;
        for (int n = 0; n < 3; ++n) {
            in = request(page, {"-H", "Host: www.example.com", "-d", "name=" + name, "-d", "password=" + password,
                                "-d", "token=" + token(get(page))});
            EXPECT_EQ(in.status, 200);
            EXPECT_NE(in.body.find("您的用户名和密码正确，但浏览器没有送回本站的 Cookie，本站无法保持您的登录，所以这次没有登录。"),
                      std::string::npos)
                << in.body;
            EXPECT_NE(in.body.find(std::string("<a href=\"") + page + "\">重新登录</a>"), std::string::npos);
            EXPECT_EQ(in.header("set-cookie").find("wjdev"), std::string::npos) << "no device cookie";
        }
        EXPECT_EQ(get(signedInPage, in.sessionCookie(), "www.example.com").body.find(signedInShows), std::string::npos)
            << "the answer's cookie signs nobody in";
        EXPECT_NE(get(signedInPage, kept, "www.example.com").body.find(signedInShows), std::string::npos)
            << "a sign-in that could not be kept pushed a kept one out of the full room";
        // A browser that had only lost its cookie keeps the new one and signs in with it.
        const std::string again = in.sessionCookie();
        const HttpReply second = request(page, {"-b", "wjsid=" + again, "-d", "name=" + name, "-d",
                                                "password=" + password, "-d", "token=" + token(get(page, again))});
        EXPECT_EQ(second.status, 302) << second.body;
        EXPECT_NE(get(signedInPage, second.sessionCookie(), "www.example.com").body.find(signedInShows),
                  std::string::npos);
    }
}

TEST_F(PagesTest, EveryAnswerCarriesXFrameOptionsAndThePagesFitAPhone)
{
    start("[limits]\nbody_bytes = 4096\n");
    const std::string id = visit();
    const HttpReply answers[] = {
        get("/nothing.html"),
        get("/robots.txt"),
        get("/default.asp", id),
        get("/error.asp", id),
        request("/robots.txt", {"-X", "DELETE"}),
        request("/tools/email.asp", {"-d", "Email=" + std::string(5000, 'x')}),
    };
    const int statuses[] = {404, 200, 200, 200, 405, 413};
    for (size_t n = 0; n < std::size(answers); ++n) {
        SCOPED_TRACE(statuses[n]);
        EXPECT_EQ(answers[n].status, statuses[n]);
        EXPECT_EQ(answers[n].header("x-frame-options"), "DENY");
    }
    for (const HttpReply& page : {answers[0], answers[3], get("/about.html"), get("/admin/login.asp")})
        EXPECT_NE(page.body.find(kViewport), std::string::npos) << page.body;
    // error.asp's alert is ErrInfo's; where its window stays open it goes back.
    EXPECT_NE(answers[3].body.find("javascript:window.close();if(!window.closed&&document.referrer)history.back();"),
              std::string::npos);
}

TEST_F(PagesTest, ASignedInAdministratorIsGreetedByNameWithTheWayBackToTheMenu)
{
    start();
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    const HttpReply home = get("/default.asp", admin);
    EXPECT_NE(home.body.find("欢迎您，管理员 admin。<a href=\"/admin/default.asp\">网站管理</a>"),
              std::string::npos)
        << home.body;
    EXPECT_EQ(home.body.find("游客"), std::string::npos);
    // The announcement setting reads as one.
    EXPECT_NE(home.body.find("<th>公告</th><td>开启</td>"), std::string::npos);
    EXPECT_NE(get("/default.asp", visit()).body.find("您好，游客。"), std::string::npos);
}

// With scripts off the page of a domain not opened is still a page: it says so and links to the main
// site, the component's own words and alert kept within it.
TEST_F(PagesTest, ADomainNotOpenedSaysSoAndLeadsToTheMainSiteWithoutScripts)
{
    start();
    const HttpReply r = get("/", {}, "xyz.example.com");
    EXPECT_EQ(r.status, 200);
    for (const std::string& part : {std::string(kViewport), std::string("<p class=\"message\">此二级域名尚未开通！</p>"),
                                   std::string("<a href=\"http://www.example.com\">前往主站</a>"),
                                   std::string("xyz---example------com"),
                                   std::string("alert('此二级域名尚未开通！');javascript:location='http://www.example.com';"),
                                   std::string("</html>")})
        EXPECT_NE(r.body.find(part), std::string::npos) << part << "\n" << r.body;
    EXPECT_EQ(get("/", {}, "www.example.com").header("location"), "default.asp") << "an open site is sent on";
}

// Header lines past the host's bounds, as a browser's piled-up cookies make them: a page that says
// what to do, which needs nothing more of the site (its style sheet would be refused too).
TEST_F(PagesTest, HeadersTooLargeGetAPageThatSaysToClearTheSitesCookies)
{
    start();
    std::vector<std::string> nineLines;
    for (int n = 0; n < 9; ++n)
        nineLines.insert(nineLines.end(), {"-H", "X-Line" + std::to_string(n) + ": " + std::string(8000, 'l')});
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"a Cookie line of 9,000 bytes", {"-H", "Cookie: " + std::string("wjdevold=") + std::string(9000, 'c')}},
        {"nine lines of 8,000 bytes (past 64 KiB)", nineLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HttpReply r = request("/default.asp", c.args);
        EXPECT_EQ(r.status, 431);
        EXPECT_EQ(r.header("content-type"), "text/html; charset=UTF-8");
        for (const std::string& part : {std::string(kViewport), std::string("<h1>请求头过大</h1>"),
                                       std::string("请清除本站的 Cookie 后重新打开本站"),
                                       std::string("<a href=\"/default.asp\">返回首页</a>")})
            EXPECT_NE(r.body.find(part), std::string::npos) << part;
        EXPECT_EQ(r.body.find("site.css"), std::string::npos);
    }
}

TEST_F(PagesTest, BehindTlsTheMainSiteIsReachedByHttps)
{
    start("[session]\nbehind_tls = true\n");
    const HttpReply closed = get("/", {}, "xyz.example.com");
    EXPECT_NE(closed.body.find("javascript:location='https://www.example.com';"), std::string::npos)
        << closed.body;
    EXPECT_EQ(get("/", {}, "a'b.example.com").header("location"), "https://www.example.com");
}

TEST_F(PagesTest, APostFromAnotherSiteLeavesTheVisitorsSessionAlone)
{
    start();
    const std::string member = login("/member/login.asp", "member", MemberPassword);
    ASSERT_FALSE(member.empty());
    // The browser held the Lax cookie back: a cookie in the answer would replace the member's.
    for (const char* page :
         {"/download.asp", "/member/login.asp", "/admin/sendmail.asp", "/tools/email.asp"}) {
        SCOPED_TRACE(page);
        const HttpReply r = request(page, {"-H", "Host: www.example.com", "-H",
                                           "Origin: http://evil.example.org", "-d", "Email=a@example.com"});
        EXPECT_EQ(r.header("set-cookie"), "");
    }
    EXPECT_NE(get("/default.asp", member).body.find("欢迎您，member"), std::string::npos);
    // The site's own post without a cookie still begins a session.
    EXPECT_NE(request("/tools/email.asp", {"-H", "Host: www.example.com", "-H",
                                           "Origin: http://www.example.com", "-d", "Email=a@example.com"})
                  .sessionCookie(),
              "");
}

} // namespace
} // namespace wjweb::test
