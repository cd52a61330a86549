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
    SessionStore store(20min, {100, 100, 100});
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
    SessionStore store(20min, {100, 100, 100}, t.clock());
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

TEST(SessionStoreTest, EachBudgetDropsItsOwnLeastRecentlyUsedOnly)
{
    FakeClock t;
    SessionStore store(20min, {3, 3, 2, 1}, t.clock());
    bool created = false;
    auto fresh = [&] {
        t.now += 1s;
        return store.acquire("", created);
    };
    auto returns = [&](const std::string& id) {
        t.now += 1s;
        store.acquire(id, created);
        return !created;
    };

    // Anonymous sessions push out each other, the least recently made first.
    std::vector<std::string> anonymous;
    for (int n = 0; n < 4; ++n)
        anonymous.push_back(fresh()->id);
    EXPECT_EQ(store.size(SessionStore::Tier::Anonymous), 3u);
    EXPECT_TRUE(returns(anonymous[3]));
    EXPECT_FALSE(returns(anonymous[0]));

    // Visitors who sent their cookie back and signed-in sessions outlast any flood of new ones.
    const std::string visitor = fresh()->id;
    ASSERT_TRUE(returns(visitor));
    auto admin = fresh();
    ASSERT_TRUE(returns(admin->id));
    ASSERT_TRUE(store.renew(admin, SessionStore::Tier::SignedIn, "member:a"));
    for (int n = 0; n < 10'000; ++n)
        store.acquire("", created);
    EXPECT_EQ(store.size(SessionStore::Tier::Anonymous), 3u);
    EXPECT_TRUE(returns(visitor));
    EXPECT_TRUE(returns(admin->id));

    // Visitors push out the least recently used visitor, never a signed-in session.
    std::vector<std::string> visitors;
    for (int n = 0; n < 3; ++n) {
        visitors.push_back(fresh()->id);
        ASSERT_TRUE(returns(visitors.back()));
    }
    EXPECT_EQ(store.size(SessionStore::Tier::Visitor), 3u);
    EXPECT_FALSE(returns(visitor)) << "the least recently used visitor";
    EXPECT_TRUE(returns(admin->id));

    // A full signed-in room makes room for the next login: of the accounts holding as many, the
    // least recently used session goes.
    auto member = fresh();
    ASSERT_TRUE(store.renew(member, SessionStore::Tier::SignedIn, "member:m"));
    EXPECT_TRUE(returns(admin->id));
    auto third = fresh();
    EXPECT_TRUE(store.renew(third, SessionStore::Tier::SignedIn, "member:t"));
    EXPECT_EQ(store.size(SessionStore::Tier::SignedIn), 2u);
    EXPECT_FALSE(returns(member->id)) << "the least recently used";
    EXPECT_TRUE(returns(admin->id));
    EXPECT_TRUE(returns(third->id));
    // Administrators have room of their own, which members' logins do not touch.
    auto administrator = fresh();
    EXPECT_TRUE(store.renew(administrator, SessionStore::Tier::Administrator, "admin:a"));
    EXPECT_EQ(store.size(SessionStore::Tier::Administrator), 1u);
    EXPECT_TRUE(store.renew(fresh(), SessionStore::Tier::SignedIn, "member:u"));
    EXPECT_TRUE(returns(administrator->id));
    store.remove(*administrator);

    // Logout and the idle timeout end signed-in sessions.
    store.remove(*third);
    EXPECT_EQ(store.size(SessionStore::Tier::SignedIn), 1u);
    t.now += 21min;
    EXPECT_FALSE(returns(admin->id));
    EXPECT_EQ(store.size(SessionStore::Tier::SignedIn), 0u);
}

// One account signing in a thousand times, in either room, while other accounts sign in and use
// their sessions: it holds its few sessions (its own oldest ending) and never pushes anyone else
// out; when the room is full of many accounts, the account holding most gives way.
TEST(SessionStoreTest, OneAccountSigningInAThousandTimesNeverKeepsAnotherOut)
{
    for (const SessionStore::Tier tier : {SessionStore::Tier::SignedIn, SessionStore::Tier::Administrator}) {
        SCOPED_TRACE(tier == SessionStore::Tier::SignedIn ? "members" : "administrators");
        FakeClock t;
        SessionStore::Budgets budgets{100, 100, 16, 16};
        budgets.perAccount = 4;
        SessionStore store(20min, budgets, t.clock());
        bool created = false;
        auto signIn = [&](const std::string& account) {
            t.now += 1s;
            auto e = store.acquire("", created);
            EXPECT_TRUE(store.renew(e, tier, account));
            return e;
        };
        auto returns = [&](const std::shared_ptr<SessionStore::Entry>& e) {
            t.now += 1s;
            return store.acquire(e->id, created) == e && !created;
        };

        // Eleven others, one session each; the flood's account signs in between them.
        std::vector<std::shared_ptr<SessionStore::Entry>> others;
        std::vector<std::shared_ptr<SessionStore::Entry>> flood;
        for (int n = 0; n < 1000; ++n) {
            flood.push_back(signIn("flood"));
            if (n % 90 == 0)
                others.push_back(signIn("other" + std::to_string(n)));
        }
        ASSERT_EQ(others.size(), 12u);
        EXPECT_EQ(store.size(tier, "flood"), 4u);
        EXPECT_EQ(store.size(tier), 16u);
        for (size_t n = 0; n < others.size(); ++n)
            EXPECT_TRUE(returns(others[n])) << "another account's session " << n;
        EXPECT_TRUE(returns(flood.back())) << "the account's newest";
        EXPECT_FALSE(returns(flood[995])) << "its oldest ended when it signed in past its room";

        // The room full of accounts holding one each but the flood's: a newcomer ends the flood's least
        // recently used, not another's.
        auto newcomer = signIn("newcomer");
        EXPECT_EQ(store.size(tier, "flood"), 3u);
        EXPECT_TRUE(returns(newcomer));
        for (size_t n = 0; n < others.size(); ++n)
            EXPECT_TRUE(returns(others[n])) << n;
        signIn("late1");
        signIn("late2");
        signIn("late3");
        EXPECT_EQ(store.size(tier, "flood"), 0u);
        // All holding one: the least recently used of them goes.
        signIn("late4");
        EXPECT_EQ(store.size(tier), 16u);
        EXPECT_FALSE(returns(newcomer)) << "used before the others were";
        EXPECT_TRUE(returns(others[0]));
    }
}

TEST(SessionStoreTest, RenewMovesTheValuesToANewIdAndRemoveForgetsThem)
{
    SessionStore store(20min, {10, 10, 10});
    bool created = false;
    auto e = store.acquire("", created);
    const std::string oldId = e->id;
    const std::string oldToken = e->token;
    e->session.set("Velnor_AdminUID", Variant(1));
    store.renew(e, SessionStore::Tier::Administrator, "admin:admin");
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

// A request that waited for its session's turn asks whether the session still stands: one signed out
// (removed), pushed out by its account's next sign-in or past its idle time has ended for it too; one
// that a login gave a new id has not.
TEST(SessionStoreTest, ASessionEndedWhileARequestWaitedIsNoLongerHeld)
{
    using Tier = SessionStore::Tier;
    FakeClock t;
    SessionStore::Budgets budgets{100, 100, 100, 100};
    budgets.perAccount = 1;
    SessionStore store(20min, budgets, t.clock());
    bool created = false;
    const auto signedOut = store.acquire("", created);
    const auto pushedOut = store.acquire("", created);
    ASSERT_TRUE(store.renew(pushedOut, Tier::Administrator, "admin:admin"));
    const auto idle = store.acquire("", created);
    t.now += 15min;
    const auto renewed = store.acquire("", created);
    EXPECT_TRUE(store.holds(*signedOut));
    EXPECT_TRUE(store.holds(*pushedOut));

    store.remove(*signedOut);
    ASSERT_TRUE(store.renew(renewed, Tier::Administrator, "admin:admin"));
    EXPECT_FALSE(store.holds(*signedOut));
    EXPECT_FALSE(store.holds(*pushedOut));
    EXPECT_TRUE(store.holds(*renewed));
    EXPECT_TRUE(store.holds(*idle)) << "idle for 15 minutes";
    t.now += 10min;
    EXPECT_FALSE(store.holds(*idle)) << "idle for 25 minutes";
    EXPECT_TRUE(store.holds(*renewed));
}

} // namespace
} // namespace wjweb::host
