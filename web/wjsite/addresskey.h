#pragma once

#include <boost/asio/ip/address.hpp>

#include <string>
#include <string_view>

namespace wjweb::host {

// An address as the log and the pages show it: an IPv4-mapped IPv6 one (a dual-stack listener's
// IPv4 peer) is its IPv4 address, so that a trusted proxy named by it is recognised either way.
std::string plainAddress(const boost::asio::ip::address& address);

// The address as a limit counts it: IPv4 by its first `ipv4Prefix` bits (all of them: the address
// as it is), IPv6 by its first `ipv6Prefix` bits ("2001:db8:1:2::/64"). One holder gets a whole /64
// at a time: counting its addresses one by one would hand him a room per address.
std::string addressKey(const boost::asio::ip::address& address, int ipv6Prefix, int ipv4Prefix = 32);
// The same for an address in text; what is no address is its own key.
std::string addressKey(std::string_view address, int ipv6Prefix, int ipv4Prefix = 32);

// The prefixes by which the limits take a visitor's address (the configuration's).
struct AddressPrefixes
{
    int ipv6 = 64;        // one visitor
    int ipv6Group = 56;   // a subscriber's usual delegation
    int ipv6Network = 48; // a site's, or a provider's block of subscribers
    int ipv4Network = 24;
};

// A visitor's address at each width the limits count it by.
struct AddressKeys
{
    std::string address; // connections, password attempts, one check at a time: IPv6 by its /64
    std::string group;   // bodies and a part of the checks: IPv4 as it is, IPv6 by its /56
    std::string network; // a wider part of the checks: IPv4 by its /24, IPv6 by its /48
};
AddressKeys addressKeys(const boost::asio::ip::address& address, const AddressPrefixes& prefixes);

} // namespace wjweb::host
