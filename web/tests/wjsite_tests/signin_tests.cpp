// Signing in while others flood the site: sessions pushed out, the signed-in room full, password
// checks queued, and visitors behind a reverse proxy, over real sockets on 127.0.0.1.
#include "hostfixture.h"

#include "wjsite/sessionturns.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace wjweb::test {
namespace {

bool ipv6LoopbackAvailable()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// Requests on one kept connection, each without a cookie: every one makes a new session.
void cookielessFlood(int port, int requests)
{
    RawConnection c(port);
    for (int n = 0; n < requests; ++n) {
        ASSERT_TRUE(c.send("GET /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
        ASSERT_EQ(c.readReply(AnswerMs).status, 200);
    }
}

TEST_F(HostTest, AdministratorsSignInDuringFloodsAndBesideAFullRoomOfMembers)
{
    start("[session]\nmax_sessions = 20\nmax_visitors = 20\nmax_signed_in = 2\n");
    // The administrator opens the form, then floods push his session out of both tiers.
    const std::string id = visit();
    const std::string t = token(get("/admin/login.asp", id));
    ASSERT_FALSE(t.empty());
    cookielessFlood(port(), 100);
    for (int n = 0; n < 30; ++n)
        get("/default.asp", visit());
    const HttpReply in = request("/admin/login.asp", {"-b", "wjsid=" + id, "-d", "name=admin", "-d",
                                                      std::string("password=") + AdminPassword, "-d", "token=" + t});
    EXPECT_EQ(in.status, 302) << in.body;
    EXPECT_NE(get("/admin/default.asp", in.sessionCookie()).body.find("网站管理"), std::string::npos);

    // Members fill their room: the next member's sign-in ends the least recently used of theirs, and
    // the administrator's room is not theirs.
    const std::string first = login("/member/login.asp", "member", MemberPassword);
    const std::string second = login("/member/login.asp", "member", MemberPassword);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_FALSE(login("/member/login.asp", "member", MemberPassword).empty());
    EXPECT_EQ(get("/default.asp", first, "www.example.com").body.find("欢迎您，member。"), std::string::npos);
    EXPECT_NE(get("/default.asp", second, "www.example.com").body.find("欢迎您，member。"), std::string::npos);
    const std::string admin = login("/admin/login.asp", "admin", AdminPassword);
    ASSERT_FALSE(admin.empty());
    EXPECT_NE(get("/admin/default.asp", admin).body.find("网站管理"), std::string::npos);

    // A form fetched by another site and posted from there signs nobody in.
    const std::string victim = visit();
    const HttpReply forged =
        request("/admin/login.asp", {"-b", "wjsid=" + victim, "-H", "Origin: http://evil.example.org", "-d",
                                     "name=admin", "-d", std::string("password=") + AdminPassword, "-d",
                                     "token=" + token(get("/admin/login.asp", victim))});
    EXPECT_EQ(forged.status, 403);
    EXPECT_EQ(forged.sessionCookie(), "");
}

TEST_F(HostTest, PasswordChecksLeavePageThreadsForOtherVisitors)
{
    // Their checks are held, so that the other visitor's page never races them.
    const std::string hold = folder.file("hold-checks");
    writeFile(hold, "wrong");
    startHolding(hold, "[limits]\nworker_threads = 4\nlogin_attempts_per_minute = 1000\n"
                       "max_connections_per_address = 200\ncheck_wait = 600\n");
    // Many logins at once, each on a session of its own (a session's requests run one at a time).
    std::vector<std::unique_ptr<RawConnection>> logins;
    std::vector<std::string> forms;
    for (int n = 0; n < 48; ++n) {
        const std::string id = visit();
        const std::string form = "name=member&password=wrong&token=" + token(get("/member/login.asp", id));
        forms.push_back("POST /member/login.asp HTTP/1.1\r\nHost: www.example.com\r\nCookie: wjsid=" + id +
                        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(form.size()) + "\r\n\r\n" + form);
    }
    // Each from an address of its own: one address has one check at a time. Their network runs one
    // and has sixteen waiting.
    for (size_t n = 0; n < forms.size(); ++n) {
        logins.push_back(std::make_unique<RawConnection>(port(), "127.0.0." + std::to_string(10 + n)));
        ASSERT_TRUE(logins.back()->send(forms[n]));
    }
    awaitChecks(1, 16);
    RawConnection other(port());
    ASSERT_TRUE(other.send("GET /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
    EXPECT_EQ(other.readReply(AnswerMs).status, 200) << "a page waited behind the password checks";
    // The administrator's sign-in has a check of its own.
    RawConnection admin(port(), "127.0.0.200");
    ASSERT_TRUE(admin.send(browserLoginPost("/admin/login.asp", "admin", AdminPassword)));
    EXPECT_EQ(admin.readReply(AnswerMs).status, 302);

    std::filesystem::remove(hold);
    int busy = 0;
    for (auto& c : logins) {
        const HttpReply r = c->readReply(AnswerMs);
        if (r.status == 503) {
            ++busy;
            EXPECT_EQ(r.header("retry-after"), "5");
            EXPECT_NE(r.body.find("服务器繁忙"), std::string::npos);
        } else {
            EXPECT_NE(r.body.find("用户名或密码错误"), std::string::npos) << r.status;
        }
    }
    EXPECT_GT(busy, 0);
}

TEST_F(HostTest, TrustedProxiesForwardTheVisitorsAddress)
{
    start("[host]\ntrusted_proxies = 127.0.0.1\n[limits]\nlogin_attempts_per_minute = 2\n"
          "max_connections_per_address = 2\n");
    auto attempt = [&](const std::string& forwarded, const std::string& password, const std::string& from = {}) {
        const std::string id = visit();
        std::vector<std::string> args = {"-b", "wjsid=" + id, "-H", "X-Forwarded-For: " + forwarded, "-d",
                                         "name=member", "-d", "password=" + password, "-d",
                                         "token=" + token(get("/member/login.asp", id))};
        if (!from.empty())
            args.insert(args.end(), {"--interface", from});
        return request("/member/login.asp", args).status;
    };
    // Through the proxy each visitor has his own attempts.
    EXPECT_EQ(attempt("198.51.100.1, 203.0.113.7", "wrong"), 200);
    EXPECT_EQ(attempt("203.0.113.7", "wrong"), 200);
    EXPECT_EQ(attempt("203.0.113.7", MemberPassword), 429);
    EXPECT_EQ(attempt("203.0.113.8", MemberPassword), 302) << "locked out by another visitor of the proxy";
    EXPECT_NE(readFile(requestLog()).find(" 203.0.113.8 \"POST /member/login.asp\" 302"), std::string::npos);

    // Any other peer's forwarded address is its own claim, and ignored.
    EXPECT_EQ(attempt("203.0.113.9", "wrong", "127.0.0.2"), 200);
    EXPECT_EQ(attempt("203.0.113.10", "wrong", "127.0.0.2"), 200);
    EXPECT_EQ(attempt("203.0.113.11", MemberPassword, "127.0.0.2"), 429);

    // A browser behind the proxy on another port than 80: the proxy passes on the Host the browser
    // asked for, port and all, which its Origin names too.
    auto browser = [&](const std::string& hostField, const std::string& origin, const std::string& forwarded) {
        const std::string id = get("/", {}, hostField).sessionCookie();
        return request("/admin/login.asp",
                       {"-b", "wjsid=" + id, "-H", "Host: " + hostField, "-H", "Origin: " + origin, "-H",
                        "X-Forwarded-For: " + forwarded, "-d", "name=admin", "-d",
                        std::string("password=") + AdminPassword, "-d",
                        "token=" + token(get("/admin/login.asp", id, hostField))})
            .status;
    };
    EXPECT_EQ(browser("www.example.com:8443", "https://www.example.com:8443", "203.0.113.20"), 302);
    EXPECT_EQ(browser("www.example.com", "https://www.example.com", "203.0.113.21"), 302);
    EXPECT_EQ(browser("www.example.com:8443", "https://www.example.com:9443", "203.0.113.22"), 403)
        << "a login posted from another port of the host";

    // The proxy's connections are not held to one address's share.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int n = 0; n < 4; ++n) {
        held.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(held.back()->send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
        EXPECT_EQ(held.back()->readReply(AnswerMs).status, 200) << n;
    }
}

TEST_F(HostTest, OneAddressCannotTakeEveryPasswordCheck)
{
    const std::string hold = folder.file("hold-checks");
    startHolding(hold, "[limits]\nworker_threads = 4\naddress_login_attempts_per_minute = 1000\ncheck_wait = 600\n");
    const std::string t = token(get("/member/login.asp"));
    ASSERT_FALSE(t.empty());
    auto post = [&](const std::string& page, const std::string& name, const std::string& password) {
        return loginPost(page, name, password, t);
    };
    // One address posts wrong passwords under ever new names, twelve at once, their checks held: one
    // is checked, four wait their turn, the rest are asked to come back. The administrator signs in
    // from elsewhere meanwhile.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        writeFile(hold, "wrong");
        const CheckCounts before = checkCounts();
        std::vector<std::unique_ptr<RawConnection>> flood;
        for (int n = 0; n < 12; ++n) {
            flood.push_back(std::make_unique<RawConnection>(port(), "127.0.0.2"));
            ASSERT_TRUE(flood.back()->send(
                post("/member/login.asp", "nobody-" + std::to_string(round) + "-" + std::to_string(n), "wrong")));
        }
        awaitChecks(1, 4, before);
        // From a network of its own: once he holds a device cookie, his sign-in without it takes a
        // common check, of which the flood's network runs its share.
        RawConnection admin(port(), "127.0.1.3");
        ASSERT_TRUE(admin.send(browserLoginPost("/admin/login.asp", "admin", AdminPassword)));
        const HttpReply in = admin.readReply(AnswerMs);
        EXPECT_EQ(in.status, 302) << in.body;
        std::filesystem::remove(hold);
        int checked = 0;
        for (auto& c : flood) {
            const HttpReply r = c->readReply(AnswerMs);
            if (r.status == 200) {
                ++checked;
                EXPECT_NE(r.body.find("用户名或密码错误"), std::string::npos);
            } else {
                EXPECT_EQ(r.status, 503) << "answered otherwise than checked or asked to come back";
                EXPECT_NE(r.body.find("服务器繁忙"), std::string::npos);
                // Asked again and again, the address is asked to wait longer.
                EXPECT_GE(std::atoi(r.header("retry-after").c_str()), 5);
            }
        }
        EXPECT_EQ(checked, 5) << "one address's checks were not one running and four waiting";
        EXPECT_EQ(checkCounts().held, before.held + 1) << "the address ran two checks at once";
    }
    host.reset();

    // Wrong passwords over all accounts count for the address: three new names use its attempts up,
    // its own member's password included, and nobody else's. The forms are opened first, so that
    // the posts come well within the allowance's refill on a loaded machine too.
    start("[limits]\naddress_login_attempts_per_minute = 3\n");
    std::vector<std::pair<std::string, std::string>> forms;
    for (int n = 0; n < 6; ++n) {
        const std::string id = visit();
        forms.emplace_back(id, token(get("/member/login.asp", id)));
    }
    auto attempt = [&](const std::string& name, const std::string& password, const std::string& from) {
        const auto [id, formToken] = forms.back();
        forms.pop_back();
        return request("/member/login.asp", {"--interface", from, "-b", "wjsid=" + id, "-d", "name=" + name, "-d",
                                             "password=" + password, "-d", "token=" + formToken})
            .status;
    };
    for (const char* name : {"ann", "bob", "cid"})
        EXPECT_EQ(attempt(name, "wrong", "127.0.0.2"), 200) << name;
    EXPECT_EQ(attempt("dan", "wrong", "127.0.0.2"), 429);
    EXPECT_EQ(attempt("member", MemberPassword, "127.0.0.2"), 429);
    EXPECT_EQ(attempt("member", MemberPassword, "127.0.0.3"), 302) << "locked out by another address";
}

TEST_F(HostTest, RightPasswordsFromOneAddressAtOnceAreAllSignedIn)
{
    // An office behind one address: four sign in at the same moment, on sessions of their own. Each
    // waits for those before it, however long the machine takes for them.
    start("[limits]\ncheck_wait = 600\n");
    std::vector<std::string> posts;
    for (int n = 0; n < 4; ++n) {
        const std::string id = visit();
        const bool admin = n % 2 == 0;
        const std::string page = admin ? "/admin/login.asp" : "/member/login.asp";
        posts.push_back(loginPost(page, admin ? "admin" : "member", admin ? AdminPassword : MemberPassword,
                                  token(get(page, id)), "Cookie: wjsid=" + id + "\r\n"));
    }
    std::vector<std::unique_ptr<RawConnection>> office;
    for (const std::string& p : posts) {
        office.push_back(std::make_unique<RawConnection>(port(), "127.0.0.2"));
        ASSERT_TRUE(office.back()->send(p));
    }
    for (auto& c : office) {
        const HttpReply r = c->readReply(AnswerMs);
        EXPECT_EQ(r.status, 302) << r.body;
        EXPECT_NE(r.sessionCookie(), "");
    }
}

TEST_F(HostTest, ALoginWaitingForItsCheckLeavesItsSessionFree)
{
    // The test holds every running check until it has seen the session's page answered.
    const std::string hold = folder.file("hold-checks");
    writeFile(hold, "");
    startHolding(hold, "[limits]\naddress_login_attempts_per_minute = 1000\ncheck_wait = 600\n");
    const std::string t = token(get("/member/login.asp"));
    // Wrong passwords from two addresses of networks of their own take both checks.
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int n = 0; n < 2; ++n) {
        flood.push_back(std::make_unique<RawConnection>(port(), "127.0." + std::to_string(1 + n) + ".10"));
        ASSERT_TRUE(flood.back()->send(loginPost("/member/login.asp", "nobody" + std::to_string(n), "wrong", t)));
    }
    awaitChecks(2);
    ASSERT_EQ(checkCounts().held, 2u) << readFile(hostLog());
    // A member's login waits behind them; his session's other pages do not wait for it.
    const std::string id = visit();
    RawConnection login(port(), "127.0.0.3");
    ASSERT_TRUE(login.send(loginPost("/member/login.asp", "member", MemberPassword, token(get("/member/login.asp", id)),
                                     "Cookie: wjsid=" + id + "\r\n")));
    RawConnection page(port(), "127.0.0.3");
    ASSERT_TRUE(page.send("GET /default.asp HTTP/1.1\r\nHost: www.example.com\r\nCookie: wjsid=" + id + "\r\n\r\n"));
    EXPECT_EQ(page.readReply(AnswerMs).status, 200);
    EXPECT_FALSE(login.readable()) << "the login was answered while every check was held";
    std::filesystem::remove(hold);
    const HttpReply in = login.readReply(AnswerMs);
    EXPECT_EQ(in.status, 302) << in.body;
    for (auto& c : flood)
        EXPECT_EQ(c->readReply(AnswerMs).status, 200);
}

// Two addresses each post 32 wrong sign-ins at once on one session of their own, every check held:
// each session runs one, a few of its requests wait for it without a page thread and the rest are
// asked at once to come back, while another visitor's pages are answered.
TEST_F(HostTest, ASessionsRequestsWaitingForItHoldNoPageThread)
{
    const std::string hold = folder.file("hold-checks");
    writeFile(hold, "");
    startHolding(hold, "[limits]\ncheck_wait = 600\n");
    const std::string visitor = visit();
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (const std::string from : {"127.0.1.1", "127.0.2.1"}) {
        const std::string id = visit();
        const std::string t = token(get("/member/login.asp", id));
        for (int n = 0; n < 32; ++n) {
            flood.push_back(std::make_unique<RawConnection>(port(), from));
            ASSERT_TRUE(flood.back()->send(loginPost("/member/login.asp", "nobody-" + std::to_string(n), "wrong", t,
                                                     "Cookie: wjsid=" + id + "\r\n")));
        }
    }
    awaitChecks(2);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        RawConnection page(port(), "127.0.3.1");
        ASSERT_TRUE(page.send("GET /default.asp HTTP/1.1\r\nHost: www.example.com\r\nCookie: wjsid=" + visitor +
                              "\r\n\r\n"));
        const HttpReply r = page.readReply(AnswerMs);
        ASSERT_EQ(r.status, 200) << "another visitor's page waited behind the sessions' requests";
        EXPECT_NE(r.body.find("维尔诺演示网站"), std::string::npos);
    }

    // Past the one running and the places of those waiting, each session's posts are answered now.
    const size_t admitted = 1 + host::SessionTurns::Places;
    const size_t refused = flood.size() - 2 * admitted;
    auto answered = [&] {
        return static_cast<size_t>(
            std::count_if(flood.begin(), flood.end(), [](const auto& c) { return c->readable(); }));
    };
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(AnswerMs);
         answered() < refused && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(answered(), refused) << readFile(hostLog());
    EXPECT_EQ(checkCounts().held, 2u) << "a session ran two checks at once";
    std::vector<std::unique_ptr<RawConnection>> waiting;
    for (auto& c : flood) {
        if (!c->readable()) {
            waiting.push_back(std::move(c));
            continue;
        }
        const HttpReply r = c->readReply(AnswerMs);
        EXPECT_EQ(r.status, 503);
        EXPECT_GE(std::atoi(r.header("retry-after").c_str()), 5);
        EXPECT_NE(r.body.find("<h1>会员登录</h1><p>服务器繁忙，请稍后再试。</p><p>请在 " + r.header("retry-after") +
                              " 秒后再试。</p>"),
                  std::string::npos)
            << r.body;
        EXPECT_NE(r.body.find("<a href=\"/member/login.asp\">返回会员登录</a>"), std::string::npos);
    }
    // Let go, every post that waited is checked in turn.
    std::filesystem::remove(hold);
    for (auto& c : waiting) {
        const HttpReply r = c->readReply(AnswerMs);
        EXPECT_EQ(r.status, 200);
        EXPECT_NE(r.body.find("用户名或密码错误"), std::string::npos) << r.body;
    }
}

// 64 /64s of one /56, one home subscriber's delegation, behind the proxy: they share a part of the
// checks, and a visitor from elsewhere is checked beside them.
TEST_F(HostTest, OneIPv6SubscriberCannotTakeEveryCheck)
{
    start("[host]\ntrusted_proxies = 127.0.0.1\n[limits]\naddress_login_attempts_per_minute = 1000\n"
          "max_connections_per_address = 200\n");
    const std::string t = token(get("/member/login.asp"));
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int n = 0; n < 64; ++n) {
        char forwarded[64];
        std::snprintf(forwarded, sizeof forwarded, "X-Forwarded-For: 2001:db8:1:2%02x::1\r\n", n);
        flood.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(flood.back()->send(loginPost("/member/login.asp", "member", "wrong", t, forwarded)));
    }
    RawConnection member(port());
    ASSERT_TRUE(member.send(browserLoginPost("/member/login.asp", "member", MemberPassword,
                                             "X-Forwarded-For: 2001:db8:9::1\r\n")));
    const HttpReply in = member.readReply(AnswerMs);
    EXPECT_EQ(in.status, 302) << in.body;
    int busy = 0;
    for (auto& c : flood) {
        const HttpReply r = c->readReply(AnswerMs);
        if (r.status == 503)
            ++busy;
        else
            EXPECT_EQ(r.status, 200);
    }
    EXPECT_GT(busy, 0) << "the subscriber's /64s were not held to one share";
}

// A holder of an IPv6 /64 has all of its addresses: behind a proxy on ::1, addresses forwarded from
// one /64 share one address's attempts.
TEST_F(HostTest, IPv6VisitorsAreCountedByTheirPrefix)
{
    if (!ipv6LoopbackAvailable())
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    start("[host]\nlisten = ::1\ntrusted_proxies = ::1\n[limits]\nlogin_attempts_per_minute = 2\n");
    auto attempt = [&](const std::string& forwarded, const std::string& password) {
        const std::string id = visit();
        return request("/member/login.asp", {"-b", "wjsid=" + id, "-H", "X-Forwarded-For: " + forwarded, "-d",
                                             "name=member", "-d", "password=" + password, "-d",
                                             "token=" + token(get("/member/login.asp", id))})
            .status;
    };
    EXPECT_EQ(attempt("2001:db8:1:2::a", "wrong"), 200);
    EXPECT_EQ(attempt("2001:db8:1:2::b", "wrong"), 200);
    EXPECT_EQ(attempt("2001:db8:1:2:ffff:ffff:ffff:ffff", MemberPassword), 429);
    EXPECT_EQ(attempt("2001:db8:1:3::a", MemberPassword), 302) << "locked out by the next /64";
    // The log names the address itself.
    EXPECT_NE(readFile(requestLog()).find(" 2001:db8:1:2:ffff:ffff:ffff:ffff \"POST /member/login.asp\" 429"),
              std::string::npos);
    host.reset();

    // A dual-stack listener sees IPv4 peers as IPv4-mapped addresses: they are their IPv4 ones, so the
    // proxy named by its IPv4 address is trusted.
    start("[host]\nlisten = ::ffff:127.0.0.1\ntrusted_proxies = 127.0.0.1\n");
    RawConnection proxied(port());
    ASSERT_TRUE(
        proxied.send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\nX-Forwarded-For: 203.0.113.5\r\n\r\n"));
    EXPECT_EQ(proxied.readReply(AnswerMs).status, 200);
    RawConnection direct(port(), "127.0.0.2");
    ASSERT_TRUE(
        direct.send("GET /about.html HTTP/1.1\r\nHost: www.example.com\r\nX-Forwarded-For: 203.0.113.6\r\n\r\n"));
    EXPECT_EQ(direct.readReply(AnswerMs).status, 200);
    const std::string log = readFile(requestLog());
    EXPECT_NE(log.find(" 203.0.113.5 \"GET /robots.txt\" 200"), std::string::npos) << log;
    EXPECT_NE(log.find(" 127.0.0.2 \"GET /about.html\" 200"), std::string::npos) << log;
}

} // namespace
} // namespace wjweb::test
