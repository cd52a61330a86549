// The device cookies' key and what it signs: each account's own cookie, until it expires, and the
// note that some administrator holds one, which outlives the host.
#include "wjsite/devicecookies.h"

#include "webtestsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace wjweb::host {
namespace {

using namespace std::chrono_literals;

struct Devices
{
    test::TempFolder folder;
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

    std::unique_ptr<DeviceCookies> open()
    {
        std::string error;
        auto devices = DeviceCookies::open(folder.file("device.key"), error, [this] { return now; });
        EXPECT_TRUE(devices) << error;
        return devices;
    }
};

std::string issue(DeviceCookies& devices, AccountKind kind, std::string_view account)
{
    std::string failure;
    const DeviceCookies::Cookie cookie = devices.issue(kind, account, failure);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(cookie.name, devices.cookieName(kind, account));
    return cookie.value;
}

TEST(DeviceCookies, ACookieCountsForItsOwnAccountUntilItExpires)
{
    Devices d;
    auto devices = d.open();
    const std::string member = issue(*devices, AccountKind::Member, "member");
    const std::string id = devices->verify(AccountKind::Member, "member", member);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_NE(id, devices->verify(AccountKind::Member, "member", issue(*devices, AccountKind::Member, "member")))
        << "each cookie counts its wrong passwords apart";
    EXPECT_NE(devices->cookieName(AccountKind::Member, "member"), devices->cookieName(AccountKind::Member, "member2"));
    EXPECT_NE(devices->cookieName(AccountKind::Member, "admin"), devices->cookieName(AccountKind::Administrator, "admin"));

    std::string altered = member;
    altered[20] = altered[20] == 'a' ? 'b' : 'a';
    struct Case
    {
        const char* name;
        AccountKind kind;
        std::string account;
        std::string value;
    };
    const Case refused[] = {
        {"another account's", AccountKind::Member, "member2", member},
        {"another kind's", AccountKind::Administrator, "member", member},
        {"altered", AccountKind::Member, "member", altered},
        {"cut short", AccountKind::Member, "member", member.substr(1)},
        {"empty", AccountKind::Member, "member", ""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(devices->verify(c.kind, c.account, c.value), "");
    }
    // The key is the file's: a host started again knows the cookie; after its lifetime nobody does.
    devices.reset();
    devices = d.open();
    EXPECT_EQ(devices->verify(AccountKind::Member, "member", member), id);
    d.now += DeviceCookies::Lifetime + 1s;
    EXPECT_EQ(devices->verify(AccountKind::Member, "member", member), "");
}

TEST(DeviceCookies, TheKeyFileIsMadeForNobodyElseAndKeepsTheAdministratorsNote)
{
    Devices d;
    auto devices = d.open();
    struct stat st{};
    ASSERT_EQ(::stat(d.folder.file("device.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string key = test::readFile(d.folder.file("device.key"));
    EXPECT_EQ(key.size(), 2 * DeviceCookies::KeyBytes + 1);

    EXPECT_FALSE(devices->administratorsHold());
    issue(*devices, AccountKind::Member, "member");
    EXPECT_FALSE(devices->administratorsHold()) << "a member's cookie";
    issue(*devices, AccountKind::Administrator, "admin");
    EXPECT_TRUE(devices->administratorsHold());
    devices.reset();
    devices = d.open();
    EXPECT_TRUE(devices->administratorsHold()) << "forgotten by a host started again";
    EXPECT_EQ(test::readFile(d.folder.file("device.key")).substr(0, key.size()), key) << "the key changed";
    ::stat(d.folder.file("device.key").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    d.now += DeviceCookies::Lifetime + 1s;
    EXPECT_FALSE(devices->administratorsHold()) << "every administrator's cookie has expired";
}

} // namespace
} // namespace wjweb::host
