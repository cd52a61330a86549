// Browsers that signed in before, against floods of sign-ins from many addresses of one network or
// of many: their device cookies, the checks they keep, and what a refused post costs, over real
// sockets on 127.0.x.y (and IPv6 forwarded by a proxy on 127.0.0.1).
#include "hostfixture.h"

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
            const int status = c->readReply(20000).status;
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
    startHolding(hold);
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
        EXPECT_EQ(c->readReply(20000).status, 302);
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
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const auto asked = std::chrono::steady_clock::now();
        const HttpReply r = signIn("/member/login.asp", "member", MemberPassword, "127.0.3.1");
        EXPECT_EQ(r.status, 503) << r.body;
        EXPECT_NE(r.body.find("服务器繁忙，请稍后再试。"), std::string::npos) << r.body;
        EXPECT_GE(std::atoi(r.header("retry-after").c_str()), 5);
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(10));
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
    EXPECT_NE(deviceCookie(other).substr(0, deviceCookie(other).find('=')), device.substr(0, device.find('=')))
        << "each account of a browser has a cookie of its own";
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
