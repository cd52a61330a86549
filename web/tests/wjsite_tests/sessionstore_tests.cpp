#include "wjsite/sessionstore.h"

#include <gtest/gtest.h>

#include <set>

namespace wjweb::host {
namespace {

using namespace std::chrono_literals;

struct FakeClock
{
    std::chrono::steady_clock::time_point now{};
    SessionStore::Clock clock()
    {
        return [this] { return now; };
    }
};

TEST(SessionStoreTest, IdsAreFreshRandomHexAndAnUnknownIdGetsANewSession)
{
    SessionStore store(20min, 100);
    std::set<std::string> ids;
    for (int n = 0; n < 50; ++n) {
        bool created = false;
        auto e = store.acquire("", created);
        EXPECT_TRUE(created);
        ASSERT_EQ(e->id.size(), 32u);
        EXPECT_EQ(e->id.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_NE(e->token, e->id);
        ids.insert(e->id);
    }
    EXPECT_EQ(ids.size(), 50u);

    bool created = false;
    auto known = store.acquire("", created);
    known->session.set("k", Variant("v"));
    const auto again = store.acquire(known->id, created);
    EXPECT_FALSE(created);
    EXPECT_EQ(again, known);

    // A visitor cannot choose his id: one the store never gave out is replaced.
    const std::string chosen(32, 'a');
    const auto fresh = store.acquire(chosen, created);
    EXPECT_TRUE(created);
    EXPECT_NE(fresh->id, chosen);
    EXPECT_EQ(fresh->session.size(), 0u);
}

TEST(SessionStoreTest, AnIdleSessionExpiresAndAUsedOneStays)
{
    FakeClock t;
    SessionStore store(20min, 100, t.clock());
    bool created = false;
    const std::string used = store.acquire("", created)->id;
    const std::string idle = store.acquire("", created)->id;
    t.now += 15min;
    store.acquire(used, created);
    EXPECT_FALSE(created);
    t.now += 10min;
    store.acquire(used, created);
    EXPECT_FALSE(created) << "used 10 minutes ago";
    store.acquire(idle, created);
    EXPECT_TRUE(created) << "idle for 25 minutes";
    EXPECT_EQ(store.size(), 2u); // the used one and the new one
}

TEST(SessionStoreTest, TheCapDropsTheLeastRecentlyUsed)
{
    FakeClock t;
    SessionStore store(20min, 3, t.clock());
    bool created = false;
    std::vector<std::string> ids;
    for (int n = 0; n < 3; ++n) {
        ids.push_back(store.acquire("", created)->id);
        t.now += 1s;
    }
    store.acquire(ids[0], created); // the first is the most recent now
    t.now += 1s;
    for (int n = 0; n < 500; ++n)
        store.acquire("", created);
    EXPECT_EQ(store.size(), 3u);

    SessionStore small(20min, 3, t.clock());
    ids.clear();
    for (int n = 0; n < 3; ++n) {
        ids.push_back(small.acquire("", created)->id);
        t.now += 1s;
    }
    small.acquire(ids[0], created);
    small.acquire("", created); // a fourth: ids[1] is the least recently used
    small.acquire(ids[0], created);
    EXPECT_FALSE(created);
    small.acquire(ids[2], created);
    EXPECT_FALSE(created);
    small.acquire(ids[1], created);
    EXPECT_TRUE(created);
}

TEST(SessionStoreTest, RenewMovesTheValuesToANewIdAndRemoveForgetsThem)
{
    SessionStore store(20min, 10);
    bool created = false;
    auto e = store.acquire("", created);
    const std::string oldId = e->id;
    const std::string oldToken = e->token;
    e->session.set("Velnor_AdminUID", Variant(1));
    store.renew(e);
    EXPECT_NE(e->id, oldId);
    EXPECT_NE(e->token, oldToken);
    EXPECT_EQ(store.acquire(e->id, created), e);
    EXPECT_FALSE(created);
    EXPECT_TRUE(store.acquire(oldId, created)->session.size() == 0);
    EXPECT_TRUE(created);

    store.remove(*e);
    store.acquire(e->id, created);
    EXPECT_TRUE(created);
}

} // namespace
} // namespace wjweb::host
