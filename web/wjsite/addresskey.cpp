/*
 * Turns an address into the text under which it is shown or counted. A parsed address is first
 * unmapped, then the bits past the prefix are cleared and the prefix length is appended, so that
 * addresses of one network give one key.
 */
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

// The bytes with every bit from `prefix` on cleared.
template<class Bytes>
void clearFrom(Bytes& bytes, int prefix)
{
    // With prefix 20 the loop starts at byte 2, mask 0x08, so that byte keeps its upper four bits
    // and byte 3 becomes 0. A negative prefix clears everything, one past the width nothing.
    for (int bit = std::max(prefix, 0); bit < static_cast<int>(bytes.size()) * 8; ++bit)
        bytes[static_cast<std::size_t>(bit / 8)] &= static_cast<unsigned char>(~(0x80u >> (bit % 8)));
}

} // namespace

std::string plainAddress(const ip::address& address)
{
    return unmapped(address).to_string();
}

std::string addressKey(const ip::address& address, int ipv6Prefix, int ipv4Prefix)
{
    const ip::address plain = unmapped(address);
    if (plain.is_v4()) {
        // A full-width IPv4 key carries no "/32", so it equals what plainAddress gives.
        if (ipv4Prefix >= 32)
            return plain.to_string();
        ip::address_v4::bytes_type bytes = plain.to_v4().to_bytes();
        clearFrom(bytes, ipv4Prefix);
        return ip::address_v4(bytes).to_string() + "/" + std::to_string(ipv4Prefix);
    }
    ip::address_v6::bytes_type bytes = plain.to_v6().to_bytes();
    clearFrom(bytes, ipv6Prefix);
    return ip::address_v6(bytes).to_string() + "/" + std::to_string(ipv6Prefix);
}

std::string addressKey(std::string_view address, int ipv6Prefix, int ipv4Prefix)
{
    // With an error code passed in, make_address reports malformed text instead of throwing.
    boost::system::error_code ec;
    const ip::address parsed = ip::make_address(std::string(address), ec);
    return ec ? std::string(address) : addressKey(parsed, ipv6Prefix, ipv4Prefix);
}

AddressKeys addressKeys(const ip::address& address, const AddressPrefixes& prefixes)
{
    return {addressKey(address, prefixes.ipv6), addressKey(address, prefixes.ipv6Group),
            addressKey(address, prefixes.ipv6Network, prefixes.ipv4Network)};
}

} // namespace wjweb::host
