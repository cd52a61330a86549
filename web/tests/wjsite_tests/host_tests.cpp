/*
 * Runs the site's program as a child process and checks its answers over HTTP, along with the
 * files, database rows and logs it leaves behind. A test works on its own copy of the demo site,
 * changes files or rows there, then calls start, which writes the configuration, launches the host
 * and sets the base address that later requests go to. Sessions are passed along by hand: a visit
 * or login yields an id, a page fetched with that id yields the form token, and a post needs both.
 * Resetting the host stops it, which must come before a second start and before the logs are read
 * as finished.
 */
#include "hostfixture.h"

#include "wjdll/sitetext.h"

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wjweb::test {
namespace {

namespace fs = std::filesystem;

// The program is run directly because start would fail the test when no address is printed. A
// refusal means exit code 1, nothing on standard output, and an error that names both the
// configuration file and the reason.
TEST_F(HostTest, RefusesAConfigurationItCannotTrust)
{
    // The extra text lands after the base file's [log] section, so it has to open its own section.
    // The database case repeats [site] and its key, and so relies on the later value being the one
    // that is judged.
    struct Case
    {
        const char* name;
        std::string extra;
        unsigned mode;
        std::string says;
    };
    // The first two cases add no settings, so the file mode alone must cause the refusal. The last
    // two sit on either side of a simpler rule: with body_bytes at 2000000 the least accepted room
    // is 8000000, so 1000000 fails, and 7999999 still fails by one although three whole bodies
    // would fit.
    const Case cases[] = {
        {"readable by others", "", 0644, "must be mode 0600"},
        {"readable by the group", "", 0640, "must be mode 0600"},
        {"database in the document root", "[site]\ndatabase = www/site.db\n", 0600, "outside the document root"},
        {"half a mail account", "[smtp]\nurl = smtp://127.0.0.1:25\n", 0600, "go together"},
        {"mail in clear to another scheme", "[smtp]\nurl = http://x\nuser = u\npassword = p\nsender = a@b.com\n",
         0600, "smtp://"},
        {"a key it does not know", "[host]\nlisten_on = 0.0.0.0\n", 0600, "unknown key host.listen_on"},
        {"a proxy that is no address", "[host]\ntrusted_proxies = 127.0.0.1, proxy.example.com\n", 0600,
         "the value of host.trusted_proxies is not valid"},
        {"every IPv6 visitor one address", "[limits]\nipv6_prefix = 0\n", 0600,
         "the value of limits.ipv6_prefix is not valid"},
        {"every IPv6 visitor in one group", "[limits]\nipv6_group_prefix = 8\n", 0600,
         "the value of limits.ipv6_group_prefix is not valid"},
        {"every IPv4 visitor in one network", "[limits]\nipv4_network_prefix = 0\n", 0600,
         "the value of limits.ipv4_network_prefix is not valid"},
        {"every IPv6 visitor in one network", "[limits]\nipv6_network_prefix = 8\n", 0600,
         "the value of limits.ipv6_network_prefix is not valid"},
        {"less room for bodies than one body", "[limits]\nbody_bytes = 2000000\nbody_bytes_in_flight = 1000000\n",
         0600, "body_bytes_in_flight must be at least four times limits.body_bytes"},
        {"room for bodies one address cannot fill with one",
         "[limits]\nbody_bytes = 2000000\nbody_bytes_in_flight = 7999999\n", 0600,
         "body_bytes_in_flight must be at least four times limits.body_bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(c.extra, c.mode);
        // Port 0 lets the system pick a free port, so a configuration that was wrongly accepted
        // would show up as a running host and not as a port conflict.
        const RunResult r = runProgram({WJSITE_PROGRAM, "--config", configPath(), "--port", "0"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(configPath()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// Standard input must hold three lines, in the order administrator, member and download password.
// Too few lines give exit code 2 and a blank line gives 1, and in both cases no database file may
// be left behind.
TEST_F(HostTest, InitDbTakesThePasswordsFromStandardInputOnly)
{
    const std::string made = folder.file("new.db");
    const RunResult two = runProgram({WJSITE_PROGRAM, "--init-db", made}, "a-pass\nm-pass\n");
    EXPECT_EQ(two.exitCode, 2);
    EXPECT_FALSE(fs::exists(made));
    const RunResult empty = runProgram({WJSITE_PROGRAM, "--init-db", made}, "a-pass\n\nd-pass\n");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_FALSE(fs::exists(made));

    // The first line ends in CR LF on purpose. The check against "a-pass" below passes only if the
    // carriage return was dropped before the password was hashed.
    const RunResult ok = runProgram({WJSITE_PROGRAM, "--init-db", made}, "a-pass\r\nm-pass\nd-pass\n");
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    // The mask keeps the group and other bits alone, so the test demands that nobody but the owner
    // has access and says nothing about the owner's own bits.
    EXPECT_EQ(fs::status(made).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    std::string error;
    auto db = SiteDatabase::open(made, error);
    ASSERT_TRUE(db) << error;
    // The three tables are joined without a link between them. That gives a single row only
    // because each condition picks one row, and its columns follow the order of the input lines.
    auto st = db->prepare("SELECT a.password, m.password, c.downpass FROM admin a, member m, config c "
                          "WHERE a.name = 'admin' AND m.name = 'member' AND c.id = 1");
    ASSERT_TRUE(st && st->step());
    EXPECT_TRUE(verifyPassword(st->text(0), "a-pass"));
    EXPECT_TRUE(verifyPassword(st->text(1), "m-pass"));
    EXPECT_TRUE(verifyPassword(st->text(2), "d-pass"));
    // A password from another line must fail, which shows that the check tells passwords apart and
    // that the lines were not mixed up.
    EXPECT_FALSE(verifyPassword(st->text(0), "m-pass"));

    // An existing file is never overwritten.
    const RunResult again = runProgram({WJSITE_PROGRAM, "--init-db", made}, "x\ny\nz\n");
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("exists"), std::string::npos);
}

TEST_F(HostTest, ListensOnLoopbackUnlessConfiguredOtherwise)
{
    start();
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the address begins with this text.
    EXPECT_EQ(base.rfind("http://127.0.0.1:", 0), 0u) << base;
    EXPECT_EQ(get("/robots.txt").status, 200);
    // start launches the new child before the old pointer is released, so without this reset two
    // hosts would briefly share one database and one log.
    host.reset();

    start("[host]\nlisten = 127.0.0.2\n");
    EXPECT_EQ(base.rfind("http://127.0.0.2:", 0), 0u) << base;
    EXPECT_EQ(get("/robots.txt").status, 200);
}

// What decides is where a path ends up after decoding and following links, together with the kind
// of file. All files are laid out before the host starts.
TEST_F(HostTest, ServesTheDocumentRootsFilesAndNothingElse)
{
    writeFile(folder.file("secret.txt"), "outside the root");
    writeFile(www() + "/.hidden.txt", "dot-file");
    fs::create_directories(www() + "/.git");
    writeFile(www() + "/.git/config", "dot-folder");
    fs::create_directories(www() + "/sub");
    writeFile(www() + "/sub/inner.txt", "inner");
    writeFile(www() + "/site.ini", "[x]");
    writeFile(www() + "/global.asa", "asa");
    writeFile(www() + "/page.asp", "<% source %>");
    writeFile(www() + "/copy.db", "db");
    // Link targets are relative to the folder of the link. The first two lead out of the document
    // root and must be refused, while the third stays inside and must be served, so being a link
    // is not in itself a reason to refuse.
    fs::create_symlink("../secret.txt", www() + "/out.txt");
    fs::create_symlink("../data/site.db", www() + "/db.txt");
    fs::create_symlink("sub/inner.txt", www() + "/in.txt");
    start();

    // The odd spellings must reach the same file as the plain one: a doubled slash counts as one,
    // and %73 decodes to "s", which makes /%73ub the folder /sub.
    const std::pair<std::string, std::string> served[] = {
        {"/robots.txt", readFile(www() + "/robots.txt")},
        {"/about.html", readFile(www() + "/about.html")},
        {"/sub/inner.txt", "inner"},
        {"/sub//inner.txt", "inner"},
        {"/in.txt", "inner"},
        {"/%73ub/inner.txt", "inner"},
    };
    for (const auto& [path, content] : served) {
        const HttpReply r = get(path);
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.body, content) << path;
    }
    EXPECT_EQ(get("/site.css").header("content-type"), "text/css");
    // A HEAD request carries no body, so the length it announces is compared with the size of the
    // file on disk.
    const HttpReply head = request("/about.html", {"-I"});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), std::to_string(fs::file_size(www() + "/about.html")));

    // The encoded entries hide a dot (%2e), a slash (%2f) or a zero byte (%00). The dotted paths
    // reach the host unchanged because request passes --path-as-is; curl would otherwise fold them
    // first. Everything gets 404, so the status does not tell a forbidden file from a missing one.
    const char* refused[] = {
        "/secret.txt", "/../secret.txt", "/%2e%2e/secret.txt", "/sub/../../secret.txt", "/out.txt",
        "/db.txt", "/../data/site.db", "/%2E%2E/data/site.db", "/.hidden.txt", "/.git/config",
        "/%2egit/config", "/site.ini", "/global.asa", "/page.asp", "/copy.db", "/sub/", "/sub",
        "/nothing.html", "/robots.txt%00.html", "/sub%2f..%2f..%2fsecret.txt",
    };
    for (const char* path : refused) {
        const HttpReply r = get(path);
        EXPECT_EQ(r.status, 404) << path;
        // The status alone is not enough: a 404 whose body still held the file's text would be a
        // leak.
        EXPECT_EQ(r.body.find("outside the root"), std::string::npos) << path;
    }
    EXPECT_EQ(request("/robots.txt", {"-X", "POST", "-d", "a=1"}).status, 404);
}

TEST_F(HostTest, SessionCookiesAreHttpOnlyLaxAndNeverAdoptedFromTheVisitor)
{
    start();
    const HttpReply first = get("/", {}, "www.example.com");
    const std::string cookie = first.header("set-cookie");
    const std::string id = first.sessionCookie();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << cookie;
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("; SameSite=Lax"), std::string::npos);
    EXPECT_NE(cookie.find("; Path=/"), std::string::npos);
    // Secure must be absent over plain HTTP, since a browser would not send such a cookie back
    // there. It appears once behind_tls is set, as the second start checks.
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);

    // The session carries on: the settings page finds the site the dispatch chose, with no new cookie.
    const HttpReply home = get("/default.asp", id);
    EXPECT_EQ(home.status, 200);
    EXPECT_NE(home.body.find("维尔诺演示网站"), std::string::npos);
    EXPECT_EQ(home.header("set-cookie"), "");

    // An id the host never gave out gets a fresh, empty session under a new id.
    const std::string forged(32, 'a');
    // Thirty-two times "a" has the right length and uses hex digits only, so it is refused for
    // being unknown and not for its form. The 302 to "/" shows that the new session has no site
    // chosen yet.
    const HttpReply unknown = get("/default.asp", forged);
    EXPECT_EQ(unknown.status, 302);
    EXPECT_EQ(unknown.header("location"), "/");
    EXPECT_FALSE(unknown.sessionCookie().empty());
    EXPECT_NE(unknown.sessionCookie(), forged);
    host.reset();

    start("[session]\nbehind_tls = true\n");
    EXPECT_NE(get("/", {}, "www.example.com").header("set-cookie").find("; Secure"), std::string::npos);
}

TEST_F(HostTest, AHostThatIsNoHostNameIsNeverLookedUp)
{
    // Open rows under names only such a host could reach.
    sql("INSERT INTO config (id, sh, ej) VALUES (30, 1, 'a''b'), (31, 1, 'a b')");
    start();
    for (const char* bad : {"a'b.example.com", "a b.example.com"}) {
        const HttpReply r = get("/", {}, bad);
        EXPECT_EQ(r.status, 302) << bad;
        EXPECT_EQ(r.header("location"), "http://www.example.com") << bad;
        EXPECT_EQ(r.body, "");
    }
    // A well-formed subdomain is looked up, and the choice is kept in the session. The next
    // request sends no such host name, so it can show the ABC site only through the session id it
    // carries.
    const HttpReply sub = get("/index.asp", {}, "abc.example.com");
    EXPECT_EQ(sub.header("location"), "default.asp");
    EXPECT_EQ(sub.body, "abc---example------com");
    const HttpReply home = get("/Default.ASP", sub.sessionCookie());
    EXPECT_NE(home.body.find("ABC 分站"), std::string::npos);

    // A valid name whose site is not open gets a page with a script and status 200, unlike the
    // malformed names above, which get a bare redirect.
    const HttpReply closed = get("/", {}, "xyz.example.com");
    EXPECT_EQ(closed.status, 200);
    EXPECT_NE(closed.body.find("alert('此二级域名尚未开通！');javascript:location='http://www.example.com';"),
              std::string::npos);
}

TEST_F(HostTest, AdministratorPagesNeedALoginAndTheSessionsToken)
{
    start();
    const std::string target = www() + "/files/news.html";
    // Everything but the session and the extra fields stays the same, so a difference between two
    // calls comes from the id or the token. The -F options send a multipart form.
    auto makeFile = [&](const std::string& id, std::vector<std::string> extra) {
        std::vector<std::string> args = {"-b", "wjsid=" + id, "-F", "FileName=news.html", "-F", "FileInfo=新闻"};
        args.insert(args.end(), extra.begin(), extra.end());
        return request("/admin/makefile.asp", args);
    };

    // Nobody logged in: the menu offers the login, its actions answer the guard's script and no
    // line of their own.
    const std::string visitor = visit();
    for (const char* page : {"/admin/default.asp", "/ADMIN/Default.Asp"}) {
        const HttpReply menu = get(page, visitor);
        EXPECT_EQ(menu.status, 302) << page;
        EXPECT_EQ(menu.header("location"), "/admin/login.asp");
        EXPECT_EQ(menu.body, "");
    }
    // The visitor gets a token that is valid for his own session, so the refusal that follows can
    // come only from the missing login.
    const std::string visitorToken = token(get("/admin/login.asp", visitor));
    const HttpReply guarded = makeFile(visitor, {"-F", "token=" + visitorToken});
    EXPECT_EQ(guarded.status, 200);
    EXPECT_NE(guarded.body.find("<SCRIPT language=JavaScript>alert('对不起,请先登陆本系统再进行操作！');"
                                "this.location.href='Default.asp';</SCRIPT>"),
              std::string::npos);
    EXPECT_EQ(guarded.body.find("文件已生成"), std::string::npos);
    EXPECT_FALSE(fs::exists(target));

    // A login without the form's token, or with a wrong password, changes nothing.
    EXPECT_EQ(request("/admin/login.asp", {"-b", "wjsid=" + visitor, "-d", "name=admin", "-d",
                                           std::string("password=") + AdminPassword})
                  .status,
              403);
    EXPECT_EQ(login("/admin/login.asp", "admin", "wrong"), "");
    EXPECT_EQ(login("/admin/login.asp", "member", MemberPassword), "") << "a member is no administrator";

    // This login is spelled out and does not use the helper, because the id and token from before
    // it are needed for comparison afterwards.
    const std::string before = visit();
    const std::string t = token(get("/admin/login.asp", before));
    const HttpReply in = request("/admin/login.asp", {"-b", "wjsid=" + before, "-d", "name=admin", "-d",
                                                      std::string("password=") + AdminPassword, "-d", "token=" + t});
    ASSERT_EQ(in.status, 302);
    EXPECT_EQ(in.header("location"), "/admin/default.asp");
    const std::string admin = in.sessionCookie();
    ASSERT_FALSE(admin.empty());
    EXPECT_NE(admin, before) << "a login gives the session a new id";
    EXPECT_EQ(get("/admin/default.asp", before).status, 302) << "the old id is no administrator's";

    const HttpReply menu = get("/admin/default.asp", admin);
    EXPECT_EQ(menu.status, 200);
    EXPECT_NE(menu.body.find("网站管理"), std::string::npos);
    const std::string adminToken = token(menu);
    ASSERT_FALSE(adminToken.empty());
    EXPECT_NE(adminToken, t) << "the token is renewed with the id";

    // Three ways to get the token wrong: none at all, one from another session, and the right one
    // short of its first character (31 of 32 digits). A GET is turned away for its method with
    // 405, and after all four the file must still not exist.
    EXPECT_EQ(makeFile(admin, {}).status, 403);
    EXPECT_EQ(makeFile(admin, {"-F", "token=" + visitorToken}).status, 403);
    EXPECT_EQ(makeFile(admin, {"-F", "token=" + adminToken.substr(1)}).status, 403);
    EXPECT_EQ(get("/admin/makefile.asp?FileName=news.html&FileInfo=x", admin).status, 405);
    EXPECT_FALSE(fs::exists(target));

    const HttpReply made = makeFile(admin, {"-F", "token=" + adminToken});
    EXPECT_EQ(made.status, 200);
    EXPECT_NE(made.body.find("文件已生成"), std::string::npos);
    // The page writes the file in code page 936, so its bytes have to be converted before they can
    // be compared with the UTF-8 text here.
    EXPECT_EQ(text::fromCp936(readFile(target)), "新闻");
    EXPECT_EQ(get("/files/news.html").status, 200);

    // Seen from www/files the name ../x.html means www/x.html, which is the place checked for a
    // stray file. The token is valid, so the name alone causes the refusal.
    const HttpReply refused = request("/admin/makefile.asp", {"-b", "wjsid=" + admin, "-F", "FileName=../x.html", "-F",
                                                              "FileInfo=x", "-F", "token=" + adminToken});
    EXPECT_NE(refused.body.find("文件名指向文件目录之外"), std::string::npos);
    EXPECT_FALSE(fs::exists(www() + "/x.html"));

    EXPECT_EQ(request("/admin/deletefile.asp", {"-b", "wjsid=" + admin, "-d", "FileName=news.html"}).status, 403);
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(request("/admin/deletefile.asp",
                      {"-b", "wjsid=" + admin, "-d", "FileName=news.html", "-d", "token=" + adminToken})
                  .status,
              200);
    EXPECT_FALSE(fs::exists(target));

    // Even with his own valid token the visitor must get the guard's script, and none of the mail
    // page's own text may follow it.
    const HttpReply mail =
        request("/admin/sendmail.asp", {"-b", "wjsid=" + visitor, "-d", "token=" + visitorToken});
    EXPECT_NE(mail.body.find("请先登陆本系统"), std::string::npos);
    EXPECT_EQ(mail.body.find("邮件"), std::string::npos);
}

TEST_F(HostTest, WhatAnAdministratorChangesInTheSiteDatabaseEveryPageThreadSeesNext)
{
    // Both limits are raised to 24 because the test later holds that many sessions of the one
    // administrator account at the same time.
    start("[session]\nmax_signed_in_admins = 24\nmax_signed_in_per_account = 24\n");
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    const std::string visitor = visit();
    // Enough requests that each of the page threads has served some, and keeps its connection.
    const auto everyAnswer = [&](const std::string& path, const std::string& id, int status, const std::string& part) {
        for (int n = 0; n < 24; ++n) {
            const HttpReply r = get(path, id);
            ASSERT_EQ(r.status, status) << path << " #" << n;
            ASSERT_NE(r.body.find(part), std::string::npos) << path << " #" << n << "\n" << r.body;
        }
    };
    everyAnswer("/default.asp", visitor, 200, "<h1>维尔诺演示网站</h1>");
    everyAnswer("/admin/default.asp", admin, 200, "网站管理");

    // The change is made through a connection of the test's own while the host is running, so the
    // host's open connections have to notice a write that came from outside.
    sql("UPDATE config SET name = '改名的网站' WHERE id = 1");
    everyAnswer("/default.asp", visitor, 200, "<h1>改名的网站</h1>");
    // The administrator removed: each session he signed in before ends on its next page, whichever
    // page thread serves it.
    std::vector<std::string> signedIn = {admin};
    while (signedIn.size() < 24)
        signedIn.push_back(login("/admin/login.asp", "admin", AdminPassword));
    sql("DELETE FROM admin");
    // The first request on an ended session redirects to the login. After that the session belongs
    // to no administrator, so further requests with the same id get the guard's script with status
    // 200, as the check after this loop expects.
    for (const std::string& id : signedIn) {
        const HttpReply r = get("/admin/makefile.asp", id);
        ASSERT_EQ(r.status, 302) << r.body;
        ASSERT_EQ(r.header("location"), "/admin/login.asp");
    }
    everyAnswer("/admin/makefile.asp", admin, 200, "请先登陆本系统");

    // A fresh copy put in its place: the administrator and the old name are back.
    copySiteDatabase(folder.file("data/fresh.db"));
    // Renaming within a folder swaps the file in one step, so the path is never missing.
    // Connections already open still refer to the replaced file, so the host must notice the swap
    // and open the new one to show the old name again.
    fs::rename(folder.file("data/fresh.db"), database());
    everyAnswer("/default.asp", visitor, 200, "<h1>维尔诺演示网站</h1>");
    // The ended sessions do not come back with the administrator's row, so a new login is needed.
    const std::string again = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(again.empty());
    everyAnswer("/admin/default.asp", again, 200, "网站管理");
}

TEST_F(HostTest, MembersLogInAndOutAndTheDownloadAsksItsPassword)
{
    // This is the path that the base configuration gives as download_file. It lies outside the
    // document root, so the password page is the way to it.
    writeFile(folder.file("data/demo.zip"), "zip bytes");
    start();
    const std::string member = login("/member/login.asp", "member", MemberPassword);
    ASSERT_FALSE(member.empty());
    EXPECT_NE(get("/default.asp", member).body.find("欢迎您，member"), std::string::npos);

    // One token serves both the wrong and the right attempt, so using it does not use it up.
    // Without a token even the correct password gets 403.
    const std::string t = token(get("/download.asp", member));
    const HttpReply wrong = request("/download.asp", {"-b", "wjsid=" + member, "-d", "downpass=nope", "-d", "token=" + t});
    EXPECT_NE(wrong.body.find("下载密码不正确"), std::string::npos);
    const HttpReply right = request("/download.asp", {"-b", "wjsid=" + member, "-d",
                                                      std::string("downpass=") + DownloadPassword, "-d", "token=" + t});
    EXPECT_EQ(right.body, "zip bytes");
    EXPECT_EQ(right.header("content-disposition"), "attachment; filename=\"demo.zip\"");
    EXPECT_EQ(request("/download.asp", {"-b", "wjsid=" + member, "-d", std::string("downpass=") + DownloadPassword})
                  .status,
              403);

    // Without the token the sign-out address only answers a page and the member stays logged in.
    // The link taken from that page carries the token and really ends the session: Max-Age=0 makes
    // the browser drop the cookie, and the old id is worth nothing afterwards.
    EXPECT_EQ(get("/logout.asp?Logout=true", member).status, 200);
    EXPECT_NE(get("/default.asp", member).body.find("欢迎您"), std::string::npos);
    const HttpReply out = get(signOutLink(get("/logout.asp", member)), member);
    EXPECT_EQ(out.status, 302);
    EXPECT_EQ(out.header("location"), "/logout.asp");
    EXPECT_NE(out.header("set-cookie").find("Max-Age=0"), std::string::npos);
    EXPECT_NE(get("/logout.asp", member).body.find("您已退出登录。"), std::string::npos);
    EXPECT_EQ(get("/default.asp", member).status, 302) << "the session is gone";
}

TEST_F(HostTest, RequestsOverTheLimitsAreRefusedBeforeAnyPageRuns)
{
    start("[limits]\nbody_bytes = 4096\n");
    const std::string id = visit();
    const std::string t = token(get("/member/login.asp", id));
    // A valid login, padded past the limit: a page that ran would answer with a new session id.
    const HttpReply big = request("/member/login.asp",
                                  {"-b", "wjsid=" + id, "-d", "name=member", "-d",
                                   std::string("password=") + MemberPassword, "-d", "token=" + t, "-d",
                                   "pad=" + std::string(5000, 'x')});
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.header("set-cookie"), "");
    EXPECT_EQ(get("/default.asp", id).body.find("欢迎您"), std::string::npos);

    // Both texts are 9000 characters long. The statuses tell apart what was too long: 414 stands
    // for the address and 431 for a header.
    EXPECT_EQ(get("/" + std::string(9000, 'a') + ".html").status, 414);
    EXPECT_EQ(request("/default.asp", {"-H", "X-Long: " + std::string(9000, 'b')}).status, 431);

    // Malformed requests on a raw connection: each gets an answer or a closed socket, never a crash.
    const std::string port = base.substr(base.rfind(':') + 1);
    const char* malformed[] = {"GARBAGE\r\n\r\n", "GET\r\n\r\n", "GET / HTTP/9.9\r\n\r\n",
                               "POST /default.asp HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
                               "GET / HTTP/1.1\r\nHost: \x01\x02\r\n\r\n", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03"};
    // Plain sockets are used because curl would not send such requests. Closing the sending side
    // tells the host that no more will come, and MSG_NOSIGNAL keeps the test alive if the host has
    // already closed the connection.
    for (const char* raw : malformed) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::send(s, raw, std::strlen(raw), MSG_NOSIGNAL);
        ::shutdown(s, SHUT_WR);
        char buf[512];
        // Reads until the host closes or the connection fails, so an answer and a silent close are
        // both accepted. What counts is that the next connect and the final request still succeed.
        while (::recv(s, buf, sizeof buf, 0) > 0) {
        }
        ::close(s);
    }
    EXPECT_EQ(get("/robots.txt").status, 200);
}

TEST_F(HostTest, NoCredentialReachesAnAnswerOrTheLog)
{
    // The listener expects this password while the configuration holds another one, so the mail
    // login fails and the error path runs with a real secret at hand.
    constexpr const char* smtpPassword = "smtp-host-pass-31337";
    SmtpListener smtp("site@example.com", smtpPassword);
    writeFile(folder.file("data/demo.zip"), "zip bytes");
    start("[smtp]\nurl = " + smtp.url() + "\nuser = site@example.com\npassword = wrong-smtp-pass-4242\n"
          "sender = site@example.com\n");

    std::vector<std::string> ids;
    std::string bodies;
    // Gathers what a visitor could read from a reply. Set-Cookie is left out because it has to
    // carry the session id, which would otherwise count as a leak. The reply is handed back so
    // that calls can be nested.
    auto keep = [&](const HttpReply& r) {
        bodies += r.body;
        for (const auto& [name, value] : r.headers) {
            if (name != "set-cookie")
                bodies += value;
        }
        return r;
    };
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    const std::string member = login("/member/login.asp", "member", MemberPassword);
    ASSERT_FALSE(admin.empty());
    ASSERT_FALSE(member.empty());
    ids = {admin, member};
    // The login helper does not pass its replies to keep, so this mistyped password is looked for
    // in what the host logs about it.
    login("/member/login.asp", "member", "typed-wrong-secret");
    const std::string t = token(keep(get("/admin/default.asp", admin)));
    keep(get("/default.asp", member));
    keep(request("/download.asp", {"-b", "wjsid=" + member, "-d", std::string("downpass=") + DownloadPassword, "-d",
                                   "token=" + token(get("/download.asp", member))}));
    const HttpReply mail1 = keep(request("/admin/sendmail.asp",
                                         {"-b", "wjsid=" + admin, "-F", "kind=SendMail1", "-F",
                                          "Mailto=boss@example.com", "-F", "MailSubject=hi", "-F", "Mailbody=x",
                                          "-F", "token=" + t}));
    EXPECT_NE(mail1.body.find("邮件服务器拒绝了网站邮件账户的登录 Send wrong"), std::string::npos);
    keep(request("/admin/sendmail.asp", {"-b", "wjsid=" + admin, "-F", "MailFrom=v@example.org", "-F",
                                         "Mailto=boss@example.com", "-F", "MailSubject=hi", "-F", "Mailbody=x",
                                         "-F", "token=" + t}));
    keep(get("/error.asp", admin));
    keep(get("/tools/email.asp?Email=" + std::string(AdminPassword), admin));
    host.reset(); // the logs are complete

    std::string hash;
    {
        std::string error;
        auto db = SiteDatabase::open(database(), error);
        auto st = db->prepare("SELECT downpass FROM config WHERE id = 1");
        ASSERT_TRUE(st && st->step());
        hash = st->text(0);
    }
    const std::string logs = readFile(hostLog()) + readFile(requestLog());
    // These two lines prove that the logs really recorded the login and the failed mail. Without
    // them the searches below would also pass on empty files.
    EXPECT_NE(readFile(requestLog()).find("\"POST /admin/login.asp\" 302"), std::string::npos);
    EXPECT_NE(readFile(hostLog()).find("could not be sent"), std::string::npos);
    // A piece from the middle of the stored hash is searched for as well, which catches a hash
    // that was printed cut short. The session ids are added because knowing one is enough to act
    // in that session.
    std::vector<std::string> secrets = {MemberPassword,          DownloadPassword, "wrong-smtp-pass-4242",
                                        "typed-wrong-secret",    hash,             hash.substr(30, 20)};
    secrets.insert(secrets.end(), ids.begin(), ids.end());
    for (const std::string& secret : secrets) {
        EXPECT_EQ(logs.find(secret), std::string::npos) << secret;
        EXPECT_EQ(bodies.find(secret), std::string::npos) << secret;
    }
    // The typed admin password went into a query string above: the log holds the path without it.
    EXPECT_EQ(logs.find(AdminPassword), std::string::npos);
}

} // namespace
} // namespace wjweb::test
