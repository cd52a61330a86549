// Browsers that signed in before, against floods of sign-ins from many addresses of one network or
// of many: their device cookies, the checks they keep, and what a refused post costs, over real
// sockets on 127.0.x.y (and IPv6 forwarded by a proxy on 127.0.0.1).
#include "hostfixture.h"

#include "wjsite/devicecookies.h"
#include "wjsite/siteaccounts.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <sstream>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace wjweb::test {
namespace {

namespace fs = std::filesystem;

// The device cookie an answer sets, with its attributes, or "".
std::string deviceCookieHeader(const HttpReply& r)
{
    const auto [from, to] = r.headers.equal_range("set-cookie");
    for (auto it = from; it != to; ++it) {
        if (it->second.rfind("wjdev", 0) == 0)
            return it->second;
    }
    return {};
}

// ... as a browser sends it back ("name=value").
std::string deviceCookie(const HttpReply& r)
{
    const std::string header = deviceCookieHeader(r);
    return header.substr(0, header.find(';'));
}

// Puts the calling thread (and what it starts) into a network namespace of its own, whose loopback
// is up and holds `addresses` besides ::1; "" or why it could not.
std::string enterNetworkOfItsOwn(const std::vector<std::string>& addresses)
{
    if (::unshare(CLONE_NEWNET) != 0)
        return std::string("no network namespace of the test's own could be made (") + std::strerror(errno) + ")";
    const int v4 = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int v6 = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq up{};
    std::strcpy(up.ifr_name, "lo");
    bool ok = v4 >= 0 && v6 >= 0 && ::ioctl(v4, SIOCGIFFLAGS, &up) == 0;
    up.ifr_flags = static_cast<short>(up.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(v4, SIOCSIFFLAGS, &up) == 0;
    // The kernel's in6_ifreq.
    struct
    {
        in6_addr address;
        std::uint32_t prefix;
        int index;
    } add{{}, 128, static_cast<int>(::if_nametoindex("lo"))};
    for (const std::string& a : addresses)
        ok = ok && ::inet_pton(AF_INET6, a.c_str(), &add.address) == 1 && ::ioctl(v6, SIOCSIFADDR, &add) == 0;
    const std::string why = ok ? std::string() : std::string("the test's loopback could not be set up (") +
                                                     std::strerror(errno) + ")";
    ::close(v4);
    ::close(v6);
    return why;
}

class KnownBrowserTest : public HostTest
{
protected:
    // A sign-in on a fresh session from `from`, sending `device` (a device cookie) when set.
    HttpReply signIn(const std::string& page, const std::string& name, const std::string& password,
                     const std::string& from = "127.0.0.1", const std::string& device = {})
    {
        const std::string id = visit();
        return request(page, {"--interface", from, "-b", "wjsid=" + id + (device.empty() ? "" : "; " + device), "-d",
                              "name=" + name, "-d", "password=" + password, "-d", "token=" + token(get(page, id))});
    }

    // Posts from `count` addresses, each as `from(n)` names it, whose checks the test holds (their
    // password is the one the hold file names).
    void flood(std::vector<std::unique_ptr<RawConnection>>& into, int count,
               const std::function<std::string(int)>& from, const std::string& page,
               const std::function<std::string(int)>& name, const std::function<std::string(int)>& forwarded = {})
    {
        const std::string t = token(get(page));
        for (int n = 0; n < count; ++n) {
            into.push_back(std::make_unique<RawConnection>(port(), from(n)));
            ASSERT_TRUE(into.back()->send(loginPost(page, name(n), kHeld, t, forwarded ? forwarded(n) : "")));
        }
    }

    // Lets the held checks go: every post of the flood is answered, checked or sent away.
    void release(std::vector<std::unique_ptr<RawConnection>>& flooded)
    {
        fs::remove(hold);
        for (auto& c : flooded) {
            const int status = c->readReply(AnswerMs).status;
            EXPECT_TRUE(status == 200 || status == 503) << status;
        }
        flooded.clear();
    }

    // A member signs in from `first`: his browser keeps its device cookie. Then 128 addresses
    // (`attacker(n)`) of one network post new names, their checks held: the network holds one
    // common check and a part of the queue, so a member from `elsewhere` is checked beside them, and
    // the known member, from the flood's own network (`inside`), every time.
    void knownMemberBesideAFlood(const std::string& first, const std::function<std::string(int)>& attacker,
                                 const std::string& elsewhere, const std::string& inside)
    {
        const HttpReply in = signIn("/member/login.asp", "member", MemberPassword, first);
        EXPECT_EQ(in.status, 302) << in.body;
        const std::string device = deviceCookie(in);
        EXPECT_FALSE(device.empty());
        writeFile(hold, kHeld);
        std::vector<std::unique_ptr<RawConnection>> flooded;
        flood(flooded, 128, attacker, "/member/login.asp", [](int n) { return "new-" + std::to_string(n); });
        awaitChecks(1, 16);
        EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, elsewhere).status, 302)
            << "a member from another network was kept out";
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, inside, device).status, 302)
                << "the known member, from the flood's own network, was kept out: " << n;
        }
        release(flooded);
    }

    // A login form's post from `from` with `cookies` (the session's among them, so that a right
    // password signs in), over a connection of its own.
    HttpReply post(const std::string& page, const std::string& name, const std::string& password,
                   const std::string& from, const std::string& cookies, const std::string& formToken)
    {
        RawConnection c(port(), from);
        EXPECT_TRUE(c.send(loginPost(page, name, password, formToken, "Cookie: " + cookies + "\r\n")));
        return c.readReply(AnswerMs);
    }

    static constexpr const char* kHeld = "held-wrong";
    const std::string hold = folder.file("hold-checks");
};

TEST_F(KnownBrowserTest, ABrowserWithItsDeviceCookieSignsInWhileAHundredAddressesPostTheAdministratorsName)
{
    startHolding(hold, "[limits]\nmax_connections_per_address = 200\n");
    // The administrator signed in from this browser before: it keeps a device cookie.
    const HttpReply first = signIn("/admin/login.asp", "admin", AdminPassword, "127.0.0.2");
    ASSERT_EQ(first.status, 302) << first.body;
    std::string device = deviceCookie(first);
    EXPECT_FALSE(device.empty());

    // A hundred addresses, each of a network of its own, post his name with wrong passwords: every
    // check they may take is held (those running come first), and the queue is full.
    writeFile(hold, kHeld);
    std::vector<std::unique_ptr<RawConnection>> flooded;
    flood(
        flooded, 100, [](int n) { return "127.0." + std::to_string(1 + n) + ".1"; }, "/admin/login.asp",
        [](int) { return std::string("admin"); });
    awaitChecks(1, 32);

    // Without the cookie a sign-in finds the queue full, whatever name it posts.
    const HttpReply asAdmin = signIn("/admin/login.asp", "admin", AdminPassword, "127.0.200.1");
    const HttpReply asNobody = signIn("/admin/login.asp", "nobody", "x", "127.0.201.1");
    EXPECT_EQ(asAdmin.status, 503);
    EXPECT_EQ(asNobody.status, 503);
    EXPECT_EQ(asAdmin.body, asNobody.body) << "a full queue told an administrator's name apart";
    // The browser with its device cookie gets in every time.
    for (int n = 0; n < 5; ++n) {
        const HttpReply in = signIn("/admin/login.asp", "admin", AdminPassword, "127.0.0.2", device);
        EXPECT_EQ(in.status, 302) << n << " " << in.body;
        if (!deviceCookie(in).empty())
            device = deviceCookie(in);
    }
    release(flooded);
}

TEST_F(KnownBrowserTest, AKnownMemberSignsInWhileAHundredAndTwentyEightAddressesOfOneNetworkPostNewNames)
{
    startHolding(hold, "[limits]\nmax_connections_per_address = 200\n");
    knownMemberBesideAFlood("127.0.9.1", [](int n) { return "127.0.1." + std::to_string(1 + n); }, "127.0.2.1",
                            "127.0.1.200");
}

// The /64s of four /56s of one /48, each connecting from an address of its own: the same.
TEST_F(KnownBrowserTest, AKnownMemberSignsInWhileFourSubscribersOfOneIPv6NetworkPostNewNames)
{
    auto slash64 = [](int n) {
        char address[64];
        std::snprintf(address, sizeof address, "2001:db8:1:%02x%02x::1", n % 4, n / 4);
        return std::string(address);
    };
    std::vector<std::string> addresses = {"2001:db8:9::1", "2001:db8:2::1", "2001:db8:1:3ff::1"};
    for (int n = 0; n < 128; ++n)
        addresses.push_back(slash64(n));
    std::string skipped;
    // On a thread of its own, whose network namespace the host and the clients it starts share.
    std::thread inside([&] {
        skipped = enterNetworkOfItsOwn(addresses);
        if (!skipped.empty())
            return;
        startHolding(hold, "[host]\nlisten = ::1\n[limits]\nmax_connections_per_address = 200\n");
        knownMemberBesideAFlood("2001:db8:9::1", slash64, "2001:db8:2::1", "2001:db8:1:3ff::1");
        // The host goes with the thread that started it.
        host.reset();
    });
    inside.join();
    if (!skipped.empty())
        GTEST_SKIP() << skipped << ": the IPv6 subscribers' own addresses need one";
}

TEST_F(KnownBrowserTest, OneMemberPostingHisRightPasswordFromThreeAddressesLeavesTheCommonChecksToOthers)
{
    // His posts that wait are checked once let go, however long the machine takes meanwhile.
    startHolding(hold, "[limits]\ncheck_wait = 600\n");
    const HttpReply first = signIn("/member/login.asp", "member", MemberPassword, "127.0.9.1");
    ASSERT_EQ(first.status, 302) << first.body;
    const std::string device = deviceCookie(first);
    ASSERT_FALSE(device.empty());
    // He posts his right password with his cookie from three addresses; his checks are held.
    writeFile(hold, MemberPassword);
    std::vector<std::unique_ptr<RawConnection>> his;
    for (const char* from : {"127.0.1.1", "127.0.2.1", "127.0.3.1"}) {
        const std::string id = visit();
        his.push_back(std::make_unique<RawConnection>(port(), from));
        ASSERT_TRUE(his.back()->send(loginPost("/member/login.asp", "member", MemberPassword,
                                               token(get("/member/login.asp", id)),
                                               "Cookie: wjsid=" + id + "; " + device + "\r\n")));
    }
    // One check runs for his account; the others wait for it, not for a common check.
    awaitChecks(1, 2);
    // A sign-in without a cookie and the download are checked meanwhile.
    const HttpReply signInWithout = signIn("/member/login.asp", "nobody", "wrong", "127.0.4.1");
    EXPECT_EQ(signInWithout.status, 200);
    EXPECT_NE(signInWithout.body.find("用户名或密码错误"), std::string::npos) << signInWithout.body;
    const std::string id = visit();
    const HttpReply download = request("/download.asp", {"--interface", "127.0.5.1", "-b", "wjsid=" + id,
                                                         "-d", std::string("downpass=") + DownloadPassword,
                                                         "-d", "token=" + token(get("/download.asp", id))});
    EXPECT_EQ(download.status, 200);
    EXPECT_NE(download.body.find("密码正确"), std::string::npos) << download.body;
    EXPECT_EQ(checkCounts().held, 1u) << "his account ran a second check";
    // Let go, his posts are each checked in turn.
    fs::remove(hold);
    for (auto& c : his)
        EXPECT_EQ(c->readReply(AnswerMs).status, 302);
}

TEST_F(KnownBrowserTest, ACookielessSignInRetryingBesideTwoNetworksPostingNewNamesIsAskedToWaitNeverLockedOut)
{
    // Checks wait a second for their turn here, so that the test sees waits run out.
    startHolding(hold, "[limits]\nlogin_attempts_per_minute = 3\ncheck_wait = 1\n");
    writeFile(hold, kHeld);
    std::vector<std::unique_ptr<RawConnection>> flooded;
    flood(
        flooded, 64,
        [](int n) { return "127.0." + std::to_string(1 + n % 2) + "." + std::to_string(1 + n / 2); },
        "/member/login.asp", [](int n) { return "new-" + std::to_string(n); });
    awaitChecks(2, 16);
    // A clerk's browser without a cookie asks again every half second, past the allowance of wrong
    // passwords: each post is answered in bounded time, asked to come back, never refused as a guess.
    // (Every check the clerk may take is held: an answer at all is his wait's running out.)
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const HttpReply r = signIn("/member/login.asp", "member", MemberPassword, "127.0.3.1");
        EXPECT_EQ(r.status, 503) << r.body;
        EXPECT_NE(r.body.find("服务器繁忙，请稍后再试。"), std::string::npos) << r.body;
        EXPECT_GE(std::atoi(r.header("retry-after").c_str()), 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    release(flooded);
    const HttpReply in = signIn("/member/login.asp", "member", MemberPassword, "127.0.3.1");
    EXPECT_EQ(in.status, 302) << in.body;
}

TEST_F(KnownBrowserTest, DeviceCookiesAreSignedHttpOnlyLongLivedAndKeepTheirOwnAttempts)
{
    const std::string config = "[limits]\nlogin_attempts_per_minute = 2\n";
    start(config);
    const HttpReply first = signIn("/member/login.asp", "member", MemberPassword, "127.0.0.2");
    ASSERT_EQ(first.status, 302);
    const std::string header = deviceCookieHeader(first);
    EXPECT_NE(header.find("; Path=/; Max-Age=15552000; HttpOnly; SameSite=Strict"), std::string::npos) << header;
    EXPECT_EQ(header.find("Secure"), std::string::npos);
    EXPECT_NE(first.sessionCookie(), "") << "the session's cookie as well";
    std::string device = deviceCookie(first);
    // The key that signs them is made at the first start, for nobody else to read.
    struct stat st{};
    ASSERT_EQ(::stat(folder.file("device.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Wrong passwords from the address use its attempts up for the account: its right one without
    // the cookie is refused, the browser with the cookie is not.
    EXPECT_EQ(signIn("/member/login.asp", "member", "wrong", "127.0.0.2").status, 200);
    EXPECT_EQ(signIn("/member/login.asp", "member", "wrong", "127.0.0.2").status, 200);
    EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, "127.0.0.2").status, 429);
    // What is no cookie of this account counts as none: altered, another name's, another kind's.
    std::string altered = device;
    altered.back() = altered.back() == '0' ? '1' : '0';
    const std::string otherName = "member2";
    sql("INSERT INTO member (name, password) SELECT '" + otherName + "', password FROM member WHERE name = 'member'");
    const HttpReply other = signIn("/member/login.asp", otherName, MemberPassword, "127.0.0.3");
    ASSERT_EQ(other.status, 302);
    EXPECT_EQ(deviceCookie(other).substr(0, deviceCookie(other).find('=')), device.substr(0, device.find('=')))
        << "a browser has one cookie for the members it knows";
    const std::string otherValue = deviceCookie(other).substr(deviceCookie(other).find('=') + 1);
    for (const std::string& cookie : {altered, device.substr(0, device.find('=') + 1) + otherValue}) {
        SCOPED_TRACE(cookie);
        EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, "127.0.0.2", cookie).status, 429);
    }
    HttpReply in = signIn("/member/login.asp", "member", MemberPassword, "127.0.0.2", device);
    EXPECT_EQ(in.status, 302) << in.body;

    // The cookie's own wrong passwords use up its allowance, not the account's.
    device = deviceCookie(in);
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(signIn("/member/login.asp", "member", "wrong", "127.0.0.4", device).status, 200);
    EXPECT_EQ(signIn("/member/login.asp", "member", "wrong", "127.0.0.4", device).status, 200);
    EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, "127.0.0.4", device).status, 429);
    EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, "127.0.0.4").status, 302);

    // The key outlives the host: a cookie it gave still counts after a restart.
    host.reset();
    start(config);
    EXPECT_EQ(signIn("/member/login.asp", "member", "wrong", "127.0.0.5").status, 200);
    EXPECT_EQ(signIn("/member/login.asp", "member", "wrong", "127.0.0.5").status, 200);
    EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, "127.0.0.5").status, 429);
    EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, "127.0.0.5", device).status, 302)
        << "a cookie given before the restart";
    host.reset();

    // Behind TLS the cookie goes out only over it.
    start(config + "[session]\nbehind_tls = true\n");
    EXPECT_NE(deviceCookieHeader(signIn("/member/login.asp", "member", MemberPassword, "127.0.0.6")).find("; Secure"),
              std::string::npos);
}

// After its address has used its attempts up, a browser's right password still gets in when its
// device cookie counts: not when the password was changed since (set again straight in the site
// database, to the same password even) or the key file was; when neither, it does.
TEST_F(KnownBrowserTest, CookiesGivenBeforeAPasswordChangeCountForNothingAfterIt)
{
    const std::string config = "[limits]\nlogin_attempts_per_minute = 2\n";
    struct Case
    {
        const char* name;
        std::function<void()> change;
        int status;
    };
    const Case cases[] = {
        {"the password set again in the site database",
         [&] { sql("UPDATE member SET password = '" + hashPassword(MemberPassword).value() + "' WHERE name = 'member'"); },
         429},
        {"the key file changed",
         [&] {
             host.reset();
             fs::remove(folder.file("device.key"));
             start(config);
         },
         429},
        {"neither",
         [&] {
             host.reset();
             start(config);
         },
         302},
    };
    start(config);
    int address = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string from = "127.0.0." + std::to_string(++address);
        const HttpReply in = signIn("/member/login.asp", "member", MemberPassword, from);
        ASSERT_EQ(in.status, 302);
        const std::string device = deviceCookie(in);
        c.change();
        EXPECT_EQ(signIn("/member/login.asp", "member", "wrong", from).status, 200);
        EXPECT_EQ(signIn("/member/login.asp", "member", "wrong", from).status, 200);
        EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, from).status, 429);
        EXPECT_EQ(signIn("/member/login.asp", "member", MemberPassword, from, device).status, c.status);
    }
}

// A former administrator signed in 400 times before the owner's newest browser did, and guesses
// with every cookie he kept: the account's known browsers together get one allowance, and past it a
// cookie counts as none (his address's allowance then), so his guesses are those of one browser and
// one address; the owner's newest browser gets in all the while.
TEST_F(KnownBrowserTest, FourHundredCookiesOfOneAccountGuessWhileTheOwnersNewestBrowserSignsIn)
{
    // His 400 sign-ins, as the host would have given their cookies (with its key, the account's
    // password as stored, and their numbers), without 400 password checks.
    std::vector<std::string> former;
    {
        std::string error;
        auto db = SiteDatabase::open(database(), error);
        ASSERT_TRUE(db) << error;
        const std::optional<std::string> hash = host::storedPasswordHash(*db, host::AccountKind::Administrator, "admin", error);
        ASSERT_TRUE(hash) << error;
        auto devices = host::DeviceCookies::open(folder.file("device.key"), error);
        ASSERT_TRUE(devices) << error;
        for (int n = 0; n < 400; ++n) {
            former.push_back("wjdeva=" + devices->issue(host::AccountKind::Administrator, "admin", *hash, "", error));
            ASSERT_EQ(error, "");
        }
    }
    start("[limits]\nlogin_attempts_per_minute = 1\n");
    const std::string t = token(get("/admin/login.asp"));
    // Any session id: the browser sends its cookie, so a right password signs in.
    const std::string session = "wjsid=" + std::string(32, '0');
    const HttpReply owner = post("/admin/login.asp", "admin", AdminPassword, "127.0.0.3", session, t);
    ASSERT_EQ(owner.status, 302);
    const std::string newest = deviceCookie(owner);

    int checked = 0;
    for (size_t n = 0; n < former.size(); ++n) {
        const int status = post("/admin/login.asp", "admin", "guess", "127.0.0.2", session + "; " + former[n], t).status;
        EXPECT_TRUE(status == 200 || status == 429) << status;
        checked += status == 200;
        if (n % 100 == 50) {
            EXPECT_EQ(post("/admin/login.asp", "admin", AdminPassword, "127.0.0.3", session + "; " + newest, t).status,
                      302)
                << "the owner's newest browser was kept out after " << n << " guesses";
        }
    }
    EXPECT_EQ(checked, 2) << "one guess on the account's known browsers' allowance, one on the address's";
    EXPECT_EQ(post("/admin/login.asp", "admin", AdminPassword, "127.0.0.3", session + "; " + newest, t).status, 302)
        << "the owner's newest browser was kept out once the known browsers' allowance was spent";
}

// One member signing in again and again from ten addresses holds a few signed-in sessions (its oldest
// ending): a member signed in before stays, and one signing in now gets in.
TEST_F(KnownBrowserTest, OneMemberSigningInAgainAndAgainKeepsNoOtherMemberOut)
{
    start("[session]\nmax_signed_in = 6\nmax_signed_in_per_account = 3\n");
    for (const char* name : {"member2", "member3"})
        sql(std::string("INSERT INTO member (name, password) SELECT '") + name + "', password FROM member WHERE name = 'member'");
    const std::string before = login("/member/login.asp", "member2", MemberPassword);
    ASSERT_FALSE(before.empty());
    const std::string t = token(get("/member/login.asp"));
    std::vector<std::string> flood;
    for (int n = 0; n < 60; ++n) {
        const HttpReply in = post("/member/login.asp", "member", MemberPassword, "127.0.1." + std::to_string(1 + n % 10),
                                  "wjsid=" + std::string(32, '0'), t);
        ASSERT_EQ(in.status, 302) << n;
        flood.push_back(in.sessionCookie());
    }
    const std::string now = login("/member/login.asp", "member3", MemberPassword);
    ASSERT_FALSE(now.empty()) << "refused while one member filled the room";
    auto greets = [&](const std::string& id, const std::string& name) {
        return get("/default.asp", id, "www.example.com").body.find("欢迎您，" + name + "。") != std::string::npos;
    };
    EXPECT_TRUE(greets(before, "member2"));
    EXPECT_TRUE(greets(now, "member3"));
    EXPECT_TRUE(greets(flood.back(), "member"));
    EXPECT_FALSE(greets(flood[56], "member")) << "past its room its oldest ends";
}

// The curl cookie jar's cookies as the browser sends them on one line.
std::string cookieLine(const std::string& jar)
{
    std::string line;
    std::istringstream in(readFile(jar));
    for (std::string row; std::getline(in, row);) {
        if (row.empty() || (row[0] == '#' && row.rfind("#HttpOnly_", 0) != 0))
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        if (fields.size() == 7)
            line += (line.empty() ? "" : "; ") + fields[5] + "=" + fields[6];
    }
    return line;
}

// A shared browser that 24 members sign in on, one after another: it holds one device cookie that
// knows the last few, so its Cookie line stays small however many sign in (108 of a cookie each
// once passed the host's 8,192 bytes) and every page opens;
// a sign-out takes that member out of it.
TEST_F(KnownBrowserTest, ABrowserWithManyAccountsKeepsItsCookieLineUnderTheLimit)
{
    start();
    sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 23) "
        "INSERT INTO member (name, password) SELECT 'shared' || i, (SELECT password FROM member WHERE name = 'member') "
        "FROM n");
    const std::string jar = folder.file("cookies.txt");
    const std::vector<std::string> browser = {"-b", jar, "-c", jar, "-H", "Host: www.example.com"};
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), browser.begin(), browser.end());
        return args;
    };
    for (int n = 0; n < 24; ++n) {
        const std::string t = token(request("/member/login.asp", with({})));
        const HttpReply in = request("/member/login.asp", with({"-d", "name=shared" + std::to_string(n), "-d",
                                                                std::string("password=") + MemberPassword, "-d",
                                                                "token=" + t}));
        ASSERT_EQ(in.status, 302) << n << in.body;
    }
    const std::string line = cookieLine(jar);
    EXPECT_LT(line.size(), 1024u) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '.'), 3) << "the device cookie knows four members";
    EXPECT_NE(request("/default.asp", with({})).body.find("欢迎您，shared23。"), std::string::npos);
    // The cookies an earlier version gave, one per account, are cleared at the browser's next post.
    const std::string former = "wjdev0123456789ab";
    const HttpReply cleared = request("/member/login.asp", with({"-b", former + "=0123", "-d", "name=shared0", "-d",
                                                                 "password=wrong", "-d", "token=0"}));
    const auto [from, to] = cleared.headers.equal_range("set-cookie");
    EXPECT_TRUE(std::any_of(from, to, [&](const auto& h) { return h.second.rfind(former + "=; Path=/; Max-Age=0", 0) == 0; }));
    EXPECT_EQ(request("/logout.asp?Logout=True", with({"-H", "Sec-Fetch-Site: same-origin"})).status, 302);
    const std::string after = cookieLine(jar);
    EXPECT_EQ(std::count(after.begin(), after.end(), '.'), 2) << after;
}

TEST_F(KnownBrowserTest, TheDeviceKeyIsRefusedWhereOthersCouldReadIt)
{
    writeFile(folder.file("device.key"), std::string(64, 'a') + "\n", 0644);
    writeConfig();
    RunResult r = runProgram({WJSITE_PROGRAM, "--config", configPath(), "--port", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the device key file " + folder.file("device.key") + " may be read or written by others"),
              std::string::npos)
        << r.err;
    writeFile(folder.file("device.key"), "not a key\n", 0600);
    r = runProgram({WJSITE_PROGRAM, "--config", configPath(), "--port", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("holds no key"), std::string::npos) << r.err;
    writeConfig("[session]\ndevice_key = missing/device.key\n");
    r = runProgram({WJSITE_PROGRAM, "--config", configPath(), "--port", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the device key file " + folder.file("missing/device.key") + " could not be made"),
              std::string::npos)
        << r.err;
    writeConfig("[session]\ndevice_key = www/device.key\n");
    r = runProgram({WJSITE_PROGRAM, "--config", configPath(), "--port", "0"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the device key file must lie outside the document root"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(www() + "/device.key"));
}

} // namespace
} // namespace wjweb::test
