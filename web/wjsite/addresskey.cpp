#include "addresskey.h"

namespace wjweb::host {

namespace ip = boost::asio::ip;

namespace {

ip::address unmapped(const ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address;
}

} // namespace

std::string plainAddress(const ip::address& address)
{
    return unmapped(address).to_string();
}

std::string addressKey(const ip::address& address, int ipv6Prefix)
{
    const ip::address plain = unmapped(address);
    if (plain.is_v4())
        return plain.to_string();
    ip::address_v6::bytes_type bytes = plain.to_v6().to_bytes();
    for (int bit = std::max(ipv6Prefix, 0); bit < 128; ++bit)
        bytes[static_cast<std::size_t>(bit / 8)] &= static_cast<unsigned char>(~(0x80u >> (bit % 8)));
    return ip::address_v6(bytes).to_string() + "/" + std::to_string(ipv6Prefix);
}

std::string addressKey(std::string_view address, int ipv6Prefix)
{
    boost::system::error_code ec;
    const ip::address parsed = ip::make_address(std::string(address), ec);
    return ec ? std::string(address) : addressKey(parsed, ipv6Prefix);
}

} // namespace wjweb::host
