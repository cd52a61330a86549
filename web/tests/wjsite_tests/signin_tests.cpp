// Signing in while others flood the site: sessions pushed out, the signed-in room full, password
// checks queued, and visitors behind a reverse proxy, over real sockets on 127.0.0.1.
#include "hostfixture.h"

#include <thread>

namespace wjweb::test {
namespace {

// Requests on one kept connection, each without a cookie: every one makes a new session.
void cookielessFlood(int port, int requests)
{
    RawConnection c(port);
    for (int n = 0; n < requests; ++n) {
        ASSERT_TRUE(c.send("GET /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
        ASSERT_EQ(c.readReply(5000).status, 200);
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

    // Members fill their room; the next member waits, the administrator does not.
    EXPECT_FALSE(login("/member/login.asp", "member", MemberPassword).empty());
    EXPECT_FALSE(login("/member/login.asp", "member", MemberPassword).empty());
    const std::string third = visit();
    const HttpReply full =
        request("/member/login.asp", {"-b", "wjsid=" + third, "-d", "name=member", "-d",
                                      std::string("password=") + MemberPassword, "-d",
                                      "token=" + token(get("/member/login.asp", third))});
    EXPECT_EQ(full.status, 503);
    EXPECT_NE(full.body.find("登录人数已满"), std::string::npos);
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
    start("[limits]\nworker_threads = 4\nlogin_attempts_per_minute = 1000\nmax_connections_per_address = 200\n");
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
    for (const std::string& f : forms) {
        logins.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(logins.back()->send(f));
    }
    RawConnection other(port());
    ASSERT_TRUE(other.send("GET /tools/email.asp HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
    EXPECT_EQ(other.readReply(3000).status, 200) << "a page waited behind the password checks";

    int busy = 0;
    for (auto& c : logins) {
        const HttpReply r = c->readReply(60000);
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

    // The proxy's connections are not held to one address's share.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int n = 0; n < 4; ++n) {
        held.push_back(std::make_unique<RawConnection>(port()));
        ASSERT_TRUE(held.back()->send("GET /robots.txt HTTP/1.1\r\nHost: www.example.com\r\n\r\n"));
        EXPECT_EQ(held.back()->readReply(5000).status, 200) << n;
    }
}

} // namespace
} // namespace wjweb::test
