// The password checks' turns: who runs, who waits, who is told to come back, and in which order.
#include "wjsite/addresskey.h"
#include "wjsite/checkqueue.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wjweb::host {
namespace {

using Kind = CheckQueue::Kind;
using Outcome = CheckQueue::Outcome;

// An IPv4 visitor: a group of its own, in its /24.
AddressKeys v4(const std::string& address)
{
    return {address, address, addressKey(address, 64, 24)};
}

// An IPv6 visitor's /64 `n` of the /56 `group` of the /48 `network`.
AddressKeys v6(const std::string& network, int group, int n)
{
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%s:%02x%02x::", network.c_str(), group, n);
    return {addressKey(prefix, 64), addressKey(prefix, 56), addressKey(prefix, 48)};
}

// Checks entered by name; a waiting one's turn is kept when it comes, in the order they came; one
// whose wait ran out is noted. The queue's clock is the test's.
struct Checks
{
    std::chrono::steady_clock::time_point now{};
    CheckQueue queue{CheckQueue::Limits{}, [this] { return now; }};
    std::map<std::string, CheckQueue::Turn> running;
    std::vector<std::string> resumed;
    std::vector<std::string> expired;

    ~Checks()
    {
        // The turns still held go before what their waiters would be resumed into.
        queue.dropWaiting();
        running.clear();
    }

    // A known sign-in's account is its name unless it is given.
    Outcome enter(const std::string& name, const AddressKeys& from, Kind kind = Kind::Common,
                  const std::string& account = {})
    {
        CheckQueue::Turn turn;
        const Outcome outcome = queue.enter(
            from, kind, account.empty() ? name : account,
            [this, name](CheckQueue::Turn t) {
                if (t.expired()) {
                    EXPECT_FALSE(t);
                    expired.push_back(name);
                    return;
                }
                resumed.push_back(name);
                running[name] = std::move(t);
            },
            turn);
        if (outcome == Outcome::Granted)
            running[name] = std::move(turn);
        return outcome;
    }
    // The check ends: its turn goes to whoever may take it.
    void finish(const std::string& name)
    {
        ASSERT_TRUE(running.count(name)) << name << " is not running";
        CheckQueue::Turn turn = std::move(running[name]);
        running.erase(name);
        turn.reset();
    }
};

TEST(CheckQueue, AnAddressesChecksWaitTheirTurnInOrder)
{
    Checks c;
    EXPECT_EQ(c.enter("a1", v4("192.0.2.1")), Outcome::Granted);
    // Three more from behind the same address wait instead of being refused; a fifth and sixth
    // wait too, a seventh is told to come back.
    for (const char* name : {"a2", "a3", "a4", "a5"})
        EXPECT_EQ(c.enter(name, v4("192.0.2.1")), Outcome::Queued) << name;
    EXPECT_EQ(c.enter("a6", v4("192.0.2.1")), Outcome::Full);
    for (const char* name : {"a1", "a2", "a3", "a4"})
        c.finish(name);
    EXPECT_EQ(c.resumed, (std::vector<std::string>{"a2", "a3", "a4", "a5"}));
    ASSERT_EQ(c.running.size(), 1u);
    EXPECT_TRUE(c.running.begin()->second);
    // Its queue has room again.
    EXPECT_EQ(c.enter("a7", v4("192.0.2.1")), Outcome::Queued);
}

TEST(CheckQueue, OneAddressOrOneIPv6GroupCannotTakeEveryCheck)
{
    Checks c;
    EXPECT_EQ(c.enter("a1", v4("192.0.2.1")), Outcome::Granted);
    EXPECT_EQ(c.enter("a2", v4("192.0.2.1")), Outcome::Queued);
    // The other check is another address's, though the first address waits.
    EXPECT_EQ(c.enter("b1", v4("198.51.100.2")), Outcome::Granted);
    EXPECT_EQ(c.enter("c1", v4("203.0.113.3")), Outcome::Queued);
    c.finish("b1");
    EXPECT_EQ(c.resumed, std::vector<std::string>{"c1"}) << "the first address took a second check";
    c.finish("c1");
    c.finish("a1");
    EXPECT_EQ(c.resumed, (std::vector<std::string>{"c1", "a2"}));
    c.finish("a2");

    // The /64s of one /56: one check at a time between them, a bounded part of the queue.
    EXPECT_EQ(c.enter("g0", v6("2001:db8:1", 2, 0)), Outcome::Granted);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(c.enter("g" + std::to_string(n), v6("2001:db8:1", 2, n)), Outcome::Queued) << n;
    EXPECT_EQ(c.enter("g9", v6("2001:db8:1", 2, 9)), Outcome::Full);
    EXPECT_EQ(c.enter("other", v6("2001:db8:2", 1, 0)), Outcome::Granted) << "the group took the second check";
    EXPECT_EQ(c.enter("next", v6("2001:db8:3", 0, 0)), Outcome::Queued);
    // The group's network has just had its turn: the freed check goes to the network that had none.
    c.finish("g0");
    EXPECT_EQ(c.resumed.back(), "next");
    c.finish("next");
    EXPECT_EQ(c.resumed.back(), "g1");
    // The group's next waits for its own turn, though a check is free.
    c.finish("other");
    EXPECT_FALSE(c.running.count("g2"));
    c.finish("g1");
    EXPECT_TRUE(c.running.count("g2"));
}

TEST(CheckQueue, NeitherAHundredAddressesOfOneIPv4NetworkNorFourGroupsOfOneIPv6NetworkTakeEveryPlace)
{
    struct Case
    {
        const char* name;
        std::function<AddressKeys(int)> attacker;
        AddressKeys elsewhere;
    };
    const Case cases[] = {
        {"a hundred addresses of one /24", [](int n) { return v4("192.0.2." + std::to_string(1 + n % 100)); },
         v4("198.51.100.7")},
        {"four /56s of one /48", [](int n) { return v6("2001:db8:1", n % 4, n / 4); }, v6("2001:db8:2", 0, 0)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Checks c;
        // Posted again and again: one common check runs for the network, half the places wait.
        int queued = 0;
        for (int n = 0; n < 200; ++n) {
            const Outcome o = c.enter("x" + std::to_string(n), k.attacker(n));
            queued += o == Outcome::Queued;
        }
        EXPECT_EQ(c.running.size(), 1u) << "the network took both common checks";
        EXPECT_EQ(queued, CheckQueue::Limits{}.waitingPerNetwork);
        // A visitor from elsewhere is checked at once, and those after him wait instead of being sent off.
        EXPECT_EQ(c.enter("visitor", k.elsewhere), Outcome::Granted);
        for (int n = 1; n <= 4; ++n) {
            const std::string address = "203.0.113." + std::to_string(n);
            EXPECT_EQ(c.enter(address, v4(address)), Outcome::Queued) << address;
        }
    }
}

TEST(CheckQueue, AdministratorsSignInBesideAFullQueue)
{
    Checks c;
    // Members and unknown names from many addresses take both checks and fill the queue.
    int full = 0;
    for (int n = 0; n < 60; ++n) {
        const std::string address = "198.51." + std::to_string(n / 4) + ".1";
        if (c.enter("m" + std::to_string(n), v4(address)) == Outcome::Full)
            ++full;
    }
    EXPECT_EQ(full, 60 - 2 - 32);
    EXPECT_EQ(c.enter("admin", v4("203.0.113.1"), Kind::Administrator), Outcome::Granted);
    // A second administrator waits in the administrators' own queue, not refused with the others.
    EXPECT_EQ(c.enter("admin2", v4("203.0.113.2"), Kind::Administrator), Outcome::Queued);
    EXPECT_EQ(c.enter("member", v4("203.0.113.2")), Outcome::Full);
    c.finish("admin");
    EXPECT_EQ(c.resumed, std::vector<std::string>{"admin2"});
    // A common check that ends hands its turn on to the first that waits of a network that has
    // had none (m0 and m4 had theirs).
    c.finish("m0");
    EXPECT_EQ(c.resumed.back(), "m8");
}

TEST(CheckQueue, KnownBrowsersHaveChecksNoOtherPostTakes)
{
    Checks c;
    // Posts without a device cookie hold every check they may: the common ones and, while no
    // administrator holds a device cookie, the administrators' own; and fill both queues.
    for (int n = 0; n < 60; ++n) {
        const AddressKeys from = v4("198.51." + std::to_string(n / 4) + ".1");
        c.enter("m" + std::to_string(n), from);
        c.enter("a" + std::to_string(n), from, Kind::Administrator);
    }
    EXPECT_EQ(c.enter("late", v4("203.0.113.9")), Outcome::Full);
    EXPECT_EQ(c.enter("late admin", v4("203.0.113.9"), Kind::Administrator), Outcome::Full);
    // A member's browser with its device cookie takes the known browsers' check; the next one
    // waits in a queue of their own, and an administrator's takes that check when his own is held.
    EXPECT_EQ(c.enter("known", v4("203.0.113.1"), Kind::Known), Outcome::Granted);
    EXPECT_EQ(c.enter("known 2", v4("203.0.113.2"), Kind::Known), Outcome::Queued);
    EXPECT_EQ(c.enter("known admin", v4("203.0.113.3"), Kind::KnownAdministrator), Outcome::Queued);
    c.finish("known");
    EXPECT_EQ(c.resumed, std::vector<std::string>{"known 2"}) << "in their order of arrival";
    c.finish("known 2");
    EXPECT_EQ(c.resumed.back(), "known admin");
    c.finish("known admin");
    // The administrators' check ending goes to a known administrator before anyone else waiting;
    // a known member never takes it.
    EXPECT_EQ(c.enter("known 3", v4("203.0.113.4"), Kind::Known), Outcome::Granted);
    EXPECT_EQ(c.enter("known 4", v4("203.0.113.5"), Kind::Known), Outcome::Queued);
    EXPECT_EQ(c.enter("known admin 2", v4("203.0.113.6"), Kind::KnownAdministrator), Outcome::Queued);
    std::string holder;
    for (const auto& [name, turn] : c.running) {
        if (name[0] == 'a')
            holder = name;
    }
    ASSERT_FALSE(holder.empty());
    c.finish(holder);
    EXPECT_EQ(c.resumed.back(), "known admin 2");
    // With the checks free, a known sign-in takes a common one too.
    Checks free;
    EXPECT_EQ(free.enter("k1", v4("192.0.2.1"), Kind::Known), Outcome::Granted);
    EXPECT_EQ(free.enter("k2", v4("198.51.100.1"), Kind::Known), Outcome::Granted);
}

TEST(CheckQueue, OneAccountsKnownSignInsHoldOneCheckAndLeaveTheCommonOnesToPostsWithoutACookie)
{
    Checks c;
    // One member posts his right password with his device cookie from three addresses, again as
    // soon as answered: one check runs for him, the others wait for it.
    EXPECT_EQ(c.enter("k1", v4("192.0.2.1"), Kind::Known, "member:m"), Outcome::Granted);
    EXPECT_EQ(c.enter("k2", v4("198.51.100.1"), Kind::Known, "member:m"), Outcome::Queued);
    EXPECT_EQ(c.enter("k3", v4("203.0.113.1"), Kind::Known, "member:m"), Outcome::Queued);
    // A sign-in without a cookie and the download are checked at once.
    EXPECT_EQ(c.enter("sign-in", v4("100.64.0.1")), Outcome::Granted) << "the member took a common check";
    EXPECT_EQ(c.enter("download", v4("100.65.0.1")), Outcome::Granted) << "the member took a common check";
    // The account's posts have a few places, however many addresses they come from.
    EXPECT_EQ(c.enter("k4", v4("100.67.0.1"), Kind::Known, "member:m"), Outcome::Queued);
    EXPECT_EQ(c.enter("k5", v4("100.68.0.1"), Kind::Known, "member:m"), Outcome::Queued);
    EXPECT_EQ(c.enter("k6", v4("100.69.0.1"), Kind::Known, "member:m"), Outcome::Full);

    // A freed common check goes to a post without a cookie that waits, not to a known one.
    EXPECT_EQ(c.enter("late", v4("100.66.0.1")), Outcome::Queued);
    EXPECT_EQ(c.enter("other member", v4("100.70.0.1"), Kind::Known, "member:o"), Outcome::Queued);
    c.finish("sign-in");
    EXPECT_EQ(c.resumed, std::vector<std::string>{"late"});
    // With nobody without a cookie waiting, another account's known sign-in takes a common check
    // the member's next may not (his account runs one).
    c.finish("download");
    EXPECT_EQ(c.resumed, (std::vector<std::string>{"late", "other member"}));
    c.finish("k1");
    EXPECT_EQ(c.resumed.back(), "k2");
    EXPECT_EQ(c.running.count("k3"), 0u);
    c.finish("late");
    EXPECT_EQ(c.running.count("k3"), 0u) << "the account ran two checks";
    c.finish("k2");
    EXPECT_EQ(c.resumed.back(), "k3");
}

TEST(CheckQueue, NetworksThatKeepPostingLeaveAPlaceAndTakeTurnsWithAVisitorWhoPostsOnce)
{
    struct Case
    {
        int networks;
        std::vector<int> waiting;         // by network, in the order they came
        std::vector<std::string> resumed; // as the checks end, oldest first, until the visitor's turn
    };
    const Case cases[] = {
        {2, {16, 8}, {"visitor"}},
        {4, {16, 8, 4, 2}, {"n2-0", "n3-0", "visitor"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.networks);
        Checks c;
        // Each network posts new names from 64 addresses of its /24, one network after another.
        std::vector<int> waiting(k.networks, 0);
        std::vector<std::string> order;
        for (int net = 0; net < k.networks; ++net) {
            for (int n = 0; n < 64; ++n) {
                const std::string name = "n" + std::to_string(net) + "-" + std::to_string(n);
                const Outcome o =
                    c.enter(name, v4("10." + std::to_string(net) + ".0." + std::to_string(1 + n)));
                waiting[net] += o == Outcome::Queued;
                if (o == Outcome::Granted)
                    order.push_back(name);
            }
        }
        EXPECT_EQ(waiting, k.waiting) << "a second network took the rest of the queue whole";
        ASSERT_EQ(order.size(), 2u);
        EXPECT_EQ(c.enter("visitor", v4("203.0.113.7")), Outcome::Queued);
        // Each check that ends goes to a network that has had no turn yet: the visitor's comes
        // after one of each.
        for (size_t n = 0; n < k.resumed.size(); ++n) {
            c.finish(order[n]);
            order.push_back(c.resumed.back());
        }
        EXPECT_EQ(c.resumed, k.resumed);
        EXPECT_TRUE(c.running.count("visitor"));
    }
}

TEST(CheckQueue, AWaitThatRunsOutEndsWithoutATurnAndFreesItsPlace)
{
    Checks c;
    const CheckQueue::Limits limits;
    EXPECT_EQ(c.enter("a1", v4("192.0.2.1")), Outcome::Granted);
    EXPECT_EQ(c.enter("known", v4("198.51.100.1"), Kind::Known, "member:m"), Outcome::Granted);
    for (const char* name : {"a2", "a3", "a4", "a5"})
        EXPECT_EQ(c.enter(name, v4("192.0.2.1")), Outcome::Queued) << name;
    EXPECT_EQ(c.enter("known 2", v4("198.51.100.2"), Kind::Known, "member:m"), Outcome::Queued);
    c.now += limits.wait / 2;
    EXPECT_EQ(c.enter("b", v4("192.0.2.2")), Outcome::Queued);
    c.queue.expire();
    EXPECT_TRUE(c.expired.empty());
    // The first ones' wait runs out: they are answered, their places free; the later one waits on.
    c.now += limits.wait / 2;
    c.queue.expire();
    EXPECT_EQ(c.expired, (std::vector<std::string>{"a2", "a3", "a4", "a5", "known 2"}));
    EXPECT_EQ(c.enter("a6", v4("192.0.2.1")), Outcome::Queued) << "an expired wait kept its place";
    c.finish("a1");
    EXPECT_EQ(c.resumed, std::vector<std::string>{"b"}) << "an expired wait was run";
    c.finish("known");
    EXPECT_EQ(c.resumed, std::vector<std::string>{"b"});
    EXPECT_EQ(c.enter("known 3", v4("198.51.100.3"), Kind::Known, "member:m"), Outcome::Granted);
}

TEST(CheckQueue, WaitingChecksDroppedAreNeverRun)
{
    Checks c;
    EXPECT_EQ(c.enter("a1", v4("192.0.2.1")), Outcome::Granted);
    EXPECT_EQ(c.enter("a2", v4("192.0.2.1")), Outcome::Queued);
    c.queue.dropWaiting();
    c.finish("a1");
    EXPECT_TRUE(c.resumed.empty());
    EXPECT_EQ(c.enter("a3", v4("192.0.2.1")), Outcome::Granted);
}

} // namespace
} // namespace wjweb::host
