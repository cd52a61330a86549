// A session's requests take turns: one runs, a few wait without a thread, the rest are told to come
// back, and a page run again with its check's turn goes first.
#include "wjsite/sessionturns.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace wjweb::host {
namespace {

using Outcome = SessionTurns::Outcome;

// Requests entered by name; each that gets its turn is noted, in the order the turns came.
struct Requests
{
    SessionTurns turns;
    std::vector<std::string> ran;

    Outcome enter(const std::string& name, bool runAgain = false)
    {
        const Outcome outcome = turns.enter([this, name] { ran.push_back(name); }, runAgain);
        if (outcome == Outcome::Entered)
            ran.push_back(name);
        return outcome;
    }
};

TEST(SessionTurnsTest, OneRunsAFewWaitInTurnAndTheRunsAgainGoFirst)
{
    Requests r;
    EXPECT_EQ(r.enter("first"), Outcome::Entered);
    for (std::size_t n = 0; n < SessionTurns::Places; ++n)
        EXPECT_EQ(r.enter("waiting" + std::to_string(n)), Outcome::Waiting) << n;
    EXPECT_EQ(r.enter("past the places"), Outcome::Full);
    // A page run again is let in past them, before those that wait, after one run again before it.
    EXPECT_EQ(r.enter("again1", true), Outcome::Waiting);
    EXPECT_EQ(r.enter("again2", true), Outcome::Waiting);
    EXPECT_EQ(r.enter("still past the places"), Outcome::Full) << "a run again took a place";
    EXPECT_EQ(r.ran, std::vector<std::string>{"first"});

    // The turn passes on in order; a place is free again once its request has the turn.
    auto leave = [&r] {
        const std::size_t before = r.ran.size();
        r.turns.leave();
        EXPECT_EQ(r.ran.size(), before + 1) << "a turn passed on to none, or to more than one";
    };
    for (int n = 0; n < 3; ++n)
        leave();
    EXPECT_EQ(r.enter("late"), Outcome::Waiting);
    EXPECT_EQ(r.enter("too late"), Outcome::Full);
    for (std::size_t n = 1; n < SessionTurns::Places + 1; ++n)
        leave();
    std::vector<std::string> expected = {"first", "again1", "again2"};
    for (std::size_t n = 0; n < SessionTurns::Places; ++n)
        expected.push_back("waiting" + std::to_string(n));
    expected.push_back("late");
    EXPECT_EQ(r.ran, expected);
    // The last one gone, the session is free.
    r.turns.leave();
    EXPECT_EQ(r.enter("free"), Outcome::Entered);
    EXPECT_EQ(r.ran.back(), "free");
}

} // namespace
} // namespace wjweb::host
