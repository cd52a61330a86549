#pragma once

#include <boost/asio/ip/address.hpp>

#include <string>
#include <string_view>

namespace wjweb::host {

// An address as the log and the pages show it: an IPv4-mapped IPv6 one (a dual-stack listener's
// IPv4 peer) is its IPv4 address, so that a trusted proxy named by it is recognised either way.
std::string plainAddress(const boost::asio::ip::address& address);

// The address as the per-address limits count it: IPv4 as it is, IPv6 by its first `ipv6Prefix`
// bits ("2001:db8:1:2::/64"). One holder gets a whole /64 at a time: counting its addresses one by
// one would hand him a room per address.
std::string addressKey(const boost::asio::ip::address& address, int ipv6Prefix);
// The same for an address in text; what is no address is its own key.
std::string addressKey(std::string_view address, int ipv6Prefix);

} // namespace wjweb::host
