// The bodies' budget: what a body costs it, and shares that no group of addresses fills.
#include "wjsite/bodybudget.h"

#include <gtest/gtest.h>
#include <string>

namespace wjweb::host {
namespace {

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

TEST(BodyBudget, ASmallBodyCostsNothing)
{
    struct Case
    {
        std::uint64_t reserved;
        std::uint64_t more;
        std::uint64_t counted;
    };
    const Case cases[] = {
        {0, 120, 0},           // a sign-in
        {0, 4 * KiB, 0},       // the buffer's first step
        {4 * KiB, 4 * KiB, 0}, // and its second: 8 KiB
        {8 * KiB, 8 * KiB, 8 * KiB},
        {4 * KiB, 12 * KiB, 8 * KiB},
        {0, 1 * MiB, 1 * MiB - 8 * KiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reserved) + " + " + std::to_string(c.more));
        EXPECT_EQ(BodyBudget::counted(c.reserved, c.more), c.counted);
    }
}

TEST(BodyBudget, AnAddressesShareIsAQuarterOfWhatTheOthersLeaveFree)
{
    BodyBudget budget(64 * MiB, 1 * MiB);
    EXPECT_EQ(budget.share(0), 16 * MiB);
    EXPECT_TRUE(budget.take("192.0.2.1", 16 * MiB));
    EXPECT_FALSE(budget.take("192.0.2.1", 1)) << "one address alone passed a quarter";
    // A second address's share is a quarter of the 48 MiB left, and the first cannot grow into it.
    EXPECT_FALSE(budget.take("192.0.2.2", 12 * MiB + 1));
    EXPECT_TRUE(budget.take("192.0.2.2", 12 * MiB));
    EXPECT_FALSE(budget.take("192.0.2.1", 1));
    // What an address gives back is room again, its own and the others'.
    budget.give("192.0.2.1", 16 * MiB);
    EXPECT_TRUE(budget.take("192.0.2.1", 13 * MiB));
    EXPECT_TRUE(budget.take("192.0.2.3", (64 - 25) * MiB / 4));
}

TEST(BodyBudget, ManySmallHoldersRefuseNoBodyWhileMostOfItIsFree)
{
    BodyBudget budget(64 * MiB, 1 * MiB);
    // 150 addresses hold what a few KiB past the free part of a body costs.
    for (int n = 0; n < 150; ++n)
        ASSERT_TRUE(budget.take("198.51.100." + std::to_string(n), 8 * KiB)) << n;
    EXPECT_TRUE(budget.take("203.0.113.1", 40 * KiB));
    EXPECT_TRUE(budget.take("203.0.113.2", 15 * MiB)) << "a quarter of what the others leave free";
}

TEST(BodyBudget, EveryAddressMayHoldOneLargeFormUntilTheWholeIsHeld)
{
    BodyBudget budget(8 * MiB, 1 * MiB);
    // Each address in turn takes all it may: a quarter of what is left, but never less than a form.
    std::uint64_t held = 0;
    int holders = 0;
    for (; holders < 100; ++holders) {
        const std::uint64_t share = budget.share(held);
        if (!budget.take("198.51.100." + std::to_string(holders), share))
            break;
        EXPECT_GE(share, 1 * MiB);
        held += share;
    }
    EXPECT_LE(held, 8 * MiB);
    EXPECT_GE(held, 7 * MiB) << "the last addresses were refused their form with room left";
    EXPECT_FALSE(budget.take("203.0.113.1", 1 * MiB)) << "past the ceiling";
    budget.give("198.51.100.0", budget.share(0));
    EXPECT_TRUE(budget.take("203.0.113.1", 1 * MiB));
}

} // namespace
} // namespace wjweb::host
