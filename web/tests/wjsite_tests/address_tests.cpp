// How the per-address limits know a client: IPv4 as it is, IPv4-mapped IPv6 as IPv4, IPv6 by prefix.
#include "wjsite/addresskey.h"

#include <gtest/gtest.h>

namespace wjweb::host {
namespace {

TEST(AddressKey, AddressesOfOnePrefixShareOneKey)
{
    struct Case
    {
        const char* address;
        int prefix;
        const char* key;
    };
    // IPv4 and mapped addresses ignore the prefix here. For IPv6 the bits past the prefix become
    // zero: /56 keeps 8 bits of the fourth group, so 2ff becomes 200, and /60 keeps 12, giving
    // 2f0. Text that is no address, such as "-", is its own key.
    const Case cases[] = {
        {"192.0.2.7", 64, "192.0.2.7"},
        {"192.0.2.8", 64, "192.0.2.8"},
        {"::ffff:127.0.0.1", 64, "127.0.0.1"},
        {"::ffff:192.0.2.7", 48, "192.0.2.7"},
        {"2001:db8:1:2::a", 64, "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", 64, "2001:db8:1:2::/64"},
        {"2001:db8:1:3::a", 64, "2001:db8:1:3::/64"},
        {"2001:db8:1:2::a", 48, "2001:db8:1::/48"},
        {"2001:db8:1:2ff::a", 56, "2001:db8:1:200::/56"},
        {"2001:db8:1:2ff::a", 60, "2001:db8:1:2f0::/60"},
        {"2001:db8:1:2::a", 128, "2001:db8:1:2::a/128"},
        {"::1", 64, "::/64"},
        {"-", 64, "-"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.address) + "/" + std::to_string(k.prefix));
        EXPECT_EQ(addressKey(k.address, k.prefix), k.key);
    }
}

TEST(AddressKey, EachLimitCountsAVisitorAtItsOwnWidth)
{
    namespace ip = boost::asio::ip;
    struct Case
    {
        const char* address;
        AddressKeys keys;
    };
    // From address to group to network the key gets wider: /64, /56 and /48 for IPv6. IPv4 stays
    // whole for the first two and is cut to /24 for the last.
    const Case cases[] = {
        {"192.0.2.7", {"192.0.2.7", "192.0.2.7", "192.0.2.0/24"}},
        {"::ffff:192.0.2.200", {"192.0.2.200", "192.0.2.200", "192.0.2.0/24"}},
        {"2001:db8:1:2ff:1::a", {"2001:db8:1:2ff::/64", "2001:db8:1:200::/56", "2001:db8:1::/48"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.address);
        const AddressKeys keys = addressKeys(ip::make_address(k.address), AddressPrefixes{});
        EXPECT_EQ(keys.address, k.keys.address);
        EXPECT_EQ(keys.group, k.keys.group);
        EXPECT_EQ(keys.network, k.keys.network);
    }
    // The third argument is the IPv4 prefix: 16 bits keep 10.20 and clear the rest.
    EXPECT_EQ(addressKey("10.20.30.40", 64, 16), "10.20.0.0/16");
}

TEST(AddressKey, MappedAddressesAreShownAsIPv4)
{
    namespace ip = boost::asio::ip;
    // Unlike a key, the shown address is never cut to a prefix; only the mapped form changes.
    EXPECT_EQ(plainAddress(ip::make_address("::ffff:127.0.0.1")), "127.0.0.1");
    EXPECT_EQ(plainAddress(ip::make_address("127.0.0.1")), "127.0.0.1");
    EXPECT_EQ(plainAddress(ip::make_address("2001:db8::1")), "2001:db8::1");
}

} // namespace
} // namespace wjweb::host
