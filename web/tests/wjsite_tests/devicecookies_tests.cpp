// The device cookies' key and what it signs: each account's entry in a browser's cookie, bound to the
// account's password as stored, until it expires or the account's newer entries end it; and the note
// that some administrator holds one, which outlives the host.
#include "wjsite/devicecookies.h"

#include "webtestsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace wjweb::host {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kHash = "$argon2id$v=19$m=65536,t=2,p=1$first";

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

// The browser's cookie after a sign-in of `account` on it.
std::string issue(DeviceCookies& devices, AccountKind kind, std::string_view account, std::string_view browser = {},
                  std::string_view hash = kHash)
{
    std::string failure;
    const std::string value = devices.issue(kind, account, hash, browser, failure);
    EXPECT_EQ(failure, "");
    return value;
}

std::string known(const DeviceCookies& devices, AccountKind kind, std::string_view account, std::string_view value,
                  std::string_view hash = kHash)
{
    return devices.verify(kind, account, hash, value).cookie;
}

TEST(DeviceCookies, ACookieCountsForItsOwnAccountUntilItExpires)
{
    Devices d;
    auto devices = d.open();
    const std::string member = issue(*devices, AccountKind::Member, "member");
    const DeviceCookies::Known id = devices->verify(AccountKind::Member, "member", kHash, member);
    EXPECT_EQ(id.cookie.size(), 16u);
    EXPECT_EQ(id.account, "member:member") << "what the account's known browsers share";
    EXPECT_NE(id.cookie, known(*devices, AccountKind::Member, "member", issue(*devices, AccountKind::Member, "member")))
        << "each cookie counts its wrong passwords apart";
    EXPECT_EQ(member.find("member"), std::string::npos) << "the cookie names its account";
    EXPECT_NE(DeviceCookies::cookieName(AccountKind::Member), DeviceCookies::cookieName(AccountKind::Administrator));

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
        EXPECT_EQ(known(*devices, c.kind, c.account, c.value), "");
    }
    // The key is the file's: a host started again knows the cookie; after its lifetime nobody does.
    devices.reset();
    devices = d.open();
    EXPECT_EQ(known(*devices, AccountKind::Member, "member", member), id.cookie);
    d.now += DeviceCookies::Lifetime + 1s;
    EXPECT_EQ(known(*devices, AccountKind::Member, "member", member), "");
}

// Whatever ends a cookie ends it for a host started again too; what does not, keeps it.
TEST(DeviceCookies, CookiesGivenBeforeAPasswordChangeCountForNothingAfterIt)
{
    struct Case
    {
        const char* name;
        bool passwordChanged;
        bool keyChanged;
        bool counts;
    };
    const Case cases[] = {
        {"the password changed", true, false, false},
        {"the key file changed", false, true, false},
        {"neither", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Devices d;
        auto devices = d.open();
        const std::string value = issue(*devices, AccountKind::Administrator, "admin");
        // Set again, even to the same password, the hash has a new salt.
        const std::string_view hash = c.passwordChanged ? "$argon2id$v=19$m=65536,t=2,p=1$second" : kHash;
        EXPECT_EQ(known(*devices, AccountKind::Administrator, "admin", value, hash) != "", !c.passwordChanged);
        devices.reset();
        if (c.keyChanged) {
            std::filesystem::remove(d.folder.file("device.key"));
            test::writeFile(d.folder.file("device.key"), std::string(64, 'b') + "\n", 0600);
        }
        devices = d.open();
        EXPECT_EQ(known(*devices, AccountKind::Administrator, "admin", value, hash) != "", c.counts);
        // A sign-in after the change gives a cookie that counts.
        EXPECT_NE(known(*devices, AccountKind::Administrator, "admin",
                        issue(*devices, AccountKind::Administrator, "admin", value, hash), hash),
                  "");
    }
}

// However often an account signs in, only its last few cookies count (also after a restart, and
// not at all once the file of their numbers is gone); a browser's cookie holds its last few accounts.
TEST(DeviceCookies, AnAccountHoldsItsLastFewCookiesAndABrowserItsLastFewAccounts)
{
    Devices d;
    auto devices = d.open();
    std::vector<std::string> given;
    for (int n = 0; n < 400; ++n)
        given.push_back(issue(*devices, AccountKind::Member, "member"));
    int counting = 0;
    for (const std::string& value : given)
        counting += known(*devices, AccountKind::Member, "member", value) != "";
    EXPECT_EQ(counting, DeviceCookies::PerAccount);
    EXPECT_EQ(known(*devices, AccountKind::Member, "member", given[400 - DeviceCookies::PerAccount - 1]), "");
    EXPECT_NE(known(*devices, AccountKind::Member, "member", given[400 - DeviceCookies::PerAccount]), "");
    EXPECT_NE(known(*devices, AccountKind::Member, "other", issue(*devices, AccountKind::Member, "other")), "")
        << "another account's numbers are its own";
    devices.reset();
    devices = d.open();
    EXPECT_NE(known(*devices, AccountKind::Member, "member", given.back()), "") << "after a restart";
    EXPECT_EQ(known(*devices, AccountKind::Member, "member", given[400 - DeviceCookies::PerAccount - 1]), "");
    struct stat st{};
    ASSERT_EQ(::stat(d.folder.file("device.key.issued").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    devices.reset();
    std::filesystem::remove(d.folder.file("device.key.issued"));
    devices = d.open();
    EXPECT_EQ(known(*devices, AccountKind::Member, "member", given.back()), "") << "without the numbers";

    // One browser, a hundred members signing in on it: its cookie keeps the last few, in a few
    // hundred bytes; a sign-out takes its account out.
    std::string browser;
    for (int n = 0; n < 100; ++n)
        browser = issue(*devices, AccountKind::Member, "member" + std::to_string(n), browser);
    EXPECT_LT(browser.size(), 80 * DeviceCookies::PerBrowser);
    for (int n = 0; n < 100; ++n) {
        const bool kept = n >= 100 - static_cast<int>(DeviceCookies::PerBrowser);
        EXPECT_EQ(known(*devices, AccountKind::Member, "member" + std::to_string(n), browser) != "", kept) << n;
    }
    const std::string out = devices->without(AccountKind::Member, "member99", browser);
    EXPECT_EQ(known(*devices, AccountKind::Member, "member99", out), "");
    EXPECT_NE(known(*devices, AccountKind::Member, "member98", out), "");
    EXPECT_LT(out.size(), browser.size());
    // Signing in again moves the account to the front, with one entry of its own.
    const std::string again = issue(*devices, AccountKind::Member, "member97", out);
    EXPECT_EQ(again.size(), out.size());
    EXPECT_NE(known(*devices, AccountKind::Member, "member96", again), "");
    EXPECT_EQ(devices->without(AccountKind::Member, "member96",
                               devices->without(AccountKind::Member, "member97",
                                                devices->without(AccountKind::Member, "member98", again))),
              "");
}

// The file of numbers lost, an account's numbers start again: however far they come round, no cookie
// given before counts again, while each new one does, also for a host started again.
TEST(DeviceCookies, CookiesGivenBeforeTheFileOfNumbersWasLostNeverCountAgain)
{
    Devices d;
    auto devices = d.open();
    const int signIns = 3 * DeviceCookies::PerAccount;
    std::vector<std::string> before;
    for (int n = 0; n < signIns; ++n)
        before.push_back(issue(*devices, AccountKind::Administrator, "admin"));
    devices.reset();
    std::filesystem::remove(d.folder.file("device.key.issued"));
    devices = d.open();
    const auto noneBeforeCounts = [&](const std::string& when) {
        for (std::size_t k = 0; k < before.size(); ++k)
            EXPECT_EQ(known(*devices, AccountKind::Administrator, "admin", before[k]), "")
                << "the cookie numbered " << k + 1 << ", " << when;
    };
    std::string last;
    for (int n = 1; n <= signIns; ++n) {
        last = issue(*devices, AccountKind::Administrator, "admin");
        EXPECT_NE(known(*devices, AccountKind::Administrator, "admin", last), "") << n;
        noneBeforeCounts("after " + std::to_string(n) + " sign-ins");
    }
    devices.reset();
    devices = d.open();
    EXPECT_NE(known(*devices, AccountKind::Administrator, "admin", last), "") << "after a restart";
    noneBeforeCounts("after a restart");
}

// The file of numbers is the host's own, but a number in it that no entry can hold counts nothing,
// as a line of an earlier version: the account's entries given before count no more, and its numbers
// start anew in a new epoch, the next sign-in's counting (and nothing overflowing on the way).
TEST(DeviceCookies, ANumberPastItsBoundInTheFileOfNumbersCountsNothing)
{
    struct Case
    {
        const char* name;
        std::string number;
    };
    const Case cases[] = {
        {"the largest a long long holds", "9223372036854775807"},
        {"more than a long long holds", "99999999999999999999"},
        // 0x100000008: its last eight hex digits are those of the last entry given.
        {"past an entry's digits", "4294967304"},
        {"below nought", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Devices d;
        auto devices = d.open();
        std::string last;
        for (int n = 0; n < DeviceCookies::PerAccount; ++n)
            last = issue(*devices, AccountKind::Member, "member");
        devices.reset();
        const std::string file = d.folder.file("device.key.issued");
        const std::string counted = std::to_string(DeviceCookies::PerAccount) + " ";
        const std::string line = test::readFile(file);
        ASSERT_EQ(line.rfind(counted, 0), 0u) << line;
        const std::string epoch = line.substr(counted.size(), 16);
        test::writeFile(file, c.number + line.substr(counted.size() - 1), 0600);

        devices = d.open();
        EXPECT_EQ(known(*devices, AccountKind::Member, "member", last), "") << "an entry given before";
        const std::string next = issue(*devices, AccountKind::Member, "member");
        EXPECT_NE(known(*devices, AccountKind::Member, "member", next), "");
        const std::string numbers = test::readFile(file);
        EXPECT_EQ(numbers.rfind("1 ", 0), 0u) << numbers;
        EXPECT_EQ(numbers.find(epoch), std::string::npos) << "the same epoch: " << numbers;
        devices.reset();
        devices = d.open();
        EXPECT_NE(known(*devices, AccountKind::Member, "member", next), "") << "after a restart";
    }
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
