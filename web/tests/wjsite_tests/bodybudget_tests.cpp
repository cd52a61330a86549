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

TEST(BodyBudget, AnAddressesShareShrinksAsMoreHoldBodies)
{
    BodyBudget budget(64 * MiB);
    EXPECT_EQ(budget.share(1), 16 * MiB);
    EXPECT_LT(budget.share(2), budget.share(1));
    EXPECT_TRUE(budget.take("192.0.2.1", 16 * MiB));
    EXPECT_FALSE(budget.take("192.0.2.1", 1)) << "one address alone passed a quarter";
    // A second address's share is smaller, and the first cannot grow into it.
    EXPECT_FALSE(budget.take("192.0.2.2", budget.share(2) + 1));
    EXPECT_TRUE(budget.take("192.0.2.2", budget.share(2)));
    // What an address gives back is room again, its own and the others'.
    budget.give("192.0.2.1", 16 * MiB);
    EXPECT_TRUE(budget.take("192.0.2.1", budget.share(2)));
    EXPECT_TRUE(budget.take("192.0.2.3", budget.share(3)));
}

TEST(BodyBudget, AddressesTakingTheirSharesInTurnNeverFillIt)
{
    struct Case
    {
        int holders;
        std::uint64_t nextBody; // what one more address still gets whole
    };
    const Case cases[] = {{4, 1 * MiB}, {8, 1 * MiB}, {100, 1 * KiB}, {1000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holders);
        BodyBudget budget(64 * MiB);
        // Each takes all it may: its share, as many hold with it.
        for (int n = 1; n <= c.holders; ++n)
            ASSERT_TRUE(
                budget.take("198.51.100." + std::to_string(n), budget.share(static_cast<std::size_t>(n))));
        EXPECT_TRUE(budget.take("203.0.113.1", c.nextBody)) << "the next address was refused";
    }
}

} // namespace
} // namespace wjweb::host
