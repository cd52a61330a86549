// The password checks' turns: who runs, who waits, who is told to come back, and in which order.
#include "wjsite/checkqueue.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wjweb::host {
namespace {

using Kind = CheckQueue::Kind;
using Outcome = CheckQueue::Outcome;

// Checks entered by name; a waiting one's turn is kept when it comes, in the order they came.
struct Checks
{
    CheckQueue queue{CheckQueue::Limits{}};
    std::map<std::string, CheckQueue::Turn> running;
    std::vector<std::string> resumed;

    ~Checks()
    {
        // The turns still held go before what their waiters would be resumed into.
        queue.dropWaiting();
        running.clear();
    }

    Outcome enter(const std::string& name, const std::string& address, const std::string& group,
                  Kind kind = Kind::Common)
    {
        CheckQueue::Turn turn;
        const Outcome outcome = queue.enter(
            address, group, kind,
            [this, name](CheckQueue::Turn t) {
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
    EXPECT_EQ(c.enter("a1", "192.0.2.1", "192.0.2.1"), Outcome::Granted);
    // Three more from behind the same address wait instead of being refused; a fifth and sixth
    // wait too, a seventh is told to come back.
    for (const char* name : {"a2", "a3", "a4", "a5"})
        EXPECT_EQ(c.enter(name, "192.0.2.1", "192.0.2.1"), Outcome::Queued) << name;
    EXPECT_EQ(c.enter("a6", "192.0.2.1", "192.0.2.1"), Outcome::Full);
    for (const char* name : {"a1", "a2", "a3", "a4"})
        c.finish(name);
    EXPECT_EQ(c.resumed, (std::vector<std::string>{"a2", "a3", "a4", "a5"}));
    ASSERT_EQ(c.running.size(), 1u);
    EXPECT_TRUE(c.running.begin()->second);
    // Its queue has room again.
    EXPECT_EQ(c.enter("a7", "192.0.2.1", "192.0.2.1"), Outcome::Queued);
}

TEST(CheckQueue, OneAddressOrOneIPv6GroupCannotTakeEveryCheck)
{
    Checks c;
    EXPECT_EQ(c.enter("a1", "192.0.2.1", "192.0.2.1"), Outcome::Granted);
    EXPECT_EQ(c.enter("a2", "192.0.2.1", "192.0.2.1"), Outcome::Queued);
    // The other check is another address's, though the first address waits.
    EXPECT_EQ(c.enter("b1", "192.0.2.2", "192.0.2.2"), Outcome::Granted);
    EXPECT_EQ(c.enter("c1", "192.0.2.3", "192.0.2.3"), Outcome::Queued);
    c.finish("b1");
    EXPECT_EQ(c.resumed, std::vector<std::string>{"c1"}) << "the first address took a second check";
    c.finish("c1");
    c.finish("a1");
    EXPECT_EQ(c.resumed, (std::vector<std::string>{"c1", "a2"}));
    c.finish("a2");

    // The /64s of one /56: one check at a time between them, a bounded part of the queue.
    const std::string group = "2001:db8:1:200::/56";
    auto slash64 = [](int n) {
        return "2001:db8:1:2" + std::to_string(10 + n) + "::/64";
    };
    EXPECT_EQ(c.enter("g0", slash64(0), group), Outcome::Granted);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(c.enter("g" + std::to_string(n), slash64(n), group), Outcome::Queued) << n;
    EXPECT_EQ(c.enter("g9", slash64(9), group), Outcome::Full);
    EXPECT_EQ(c.enter("other", "2001:db8:2:100::/64", "2001:db8:2:100::/56"), Outcome::Granted)
        << "the group took the second check";
    EXPECT_EQ(c.enter("next", "2001:db8:3::/64", "2001:db8:3::/56"), Outcome::Queued);
    c.finish("g0");
    EXPECT_EQ(c.resumed.back(), "g1");
    c.finish("g1");
    c.finish("other");
    // The group's next waits for its own turn; the other group's passes it.
    EXPECT_EQ(c.resumed.back(), "next");
    EXPECT_TRUE(c.running.count("g2"));
}

TEST(CheckQueue, AdministratorsSignInBesideAFullQueue)
{
    Checks c;
    // Members and unknown names from many addresses take both checks and fill the queue.
    int full = 0;
    for (int n = 0; n < 40; ++n) {
        const std::string address = "198.51.100." + std::to_string(n / 4);
        if (c.enter("m" + std::to_string(n), address, address) == Outcome::Full)
            ++full;
    }
    EXPECT_EQ(full, 40 - 2 - 32);
    EXPECT_EQ(c.enter("admin", "203.0.113.1", "203.0.113.1", Kind::Administrator), Outcome::Granted);
    // A second administrator waits in the administrators' own queue, not refused with the others.
    EXPECT_EQ(c.enter("admin2", "203.0.113.2", "203.0.113.2", Kind::Administrator), Outcome::Queued);
    EXPECT_EQ(c.enter("member", "203.0.113.2", "203.0.113.2"), Outcome::Full);
    c.finish("admin");
    EXPECT_EQ(c.resumed, std::vector<std::string>{"admin2"});
    // A common check that ends hands its turn on to the first that waits.
    c.finish("m0");
    EXPECT_EQ(c.resumed.back(), "m1");
}

TEST(CheckQueue, WaitingChecksDroppedAreNeverRun)
{
    Checks c;
    EXPECT_EQ(c.enter("a1", "192.0.2.1", "192.0.2.1"), Outcome::Granted);
    EXPECT_EQ(c.enter("a2", "192.0.2.1", "192.0.2.1"), Outcome::Queued);
    c.queue.dropWaiting();
    c.finish("a1");
    EXPECT_TRUE(c.resumed.empty());
    EXPECT_EQ(c.enter("a3", "192.0.2.1", "192.0.2.1"), Outcome::Granted);
}

} // namespace
} // namespace wjweb::host
